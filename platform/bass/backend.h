// What the audio-library front asks of an output backend: playback outputs that pull decoded
// samples from a stream, and the recording side's inputs (mute and level of a capture source).
// Internal to this folder.
//
// Threads: the front calls the backend and its outputs from the window thread. Pull and
// Finished run on the backend's audio thread: for the sound server, the thread of the process's
// one connection (platform/pulse), which runs the capture backend's callbacks too. What that
// thread runs for an output takes no lock, and the calls lock the connection's loop while
// holding none of the front's locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bass {

// Decoded PCM: unsigned 8-bit or signed 16-bit little-endian samples, interleaved.
struct Format {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t Align() const { return channels * (bits / 8u); }
};

// The stream side of an output. Pull and Finished run on the backend's audio thread: they
// allocate nothing, take no lock and do no I/O.
class Source {
  public:
    virtual ~Source() = default;
    // Copies up to max bytes of the next samples (whole frames); fewer or none when the decoder
    // has not caught up.
    virtual std::size_t Pull(std::uint8_t* out, std::size_t max) = 0;
    // True once every sample of the stream has been pulled.
    virtual bool Finished() const = 0;
};

// One playback of a stream on the output device, from the source's first byte on. Destroying it
// stops every pull at once.
class Output {
  public:
    virtual ~Output() = default;
    virtual void Start() = 0;  // plays (also after Pause)
    virtual void Pause() = 0;
    // How many of the pulled bytes have been heard so far.
    virtual std::uint64_t Heard() = 0;
    // True when the finished source has been heard to its end, or the output failed.
    virtual bool Done() = 0;
    // volume: 0..100.
    virtual void SetVolume(std::uint32_t volume) = 0;
};

// One recording input: the on/off switch and the level, 0..100.
struct Input {
    std::string name;
    bool off = false;
    std::uint32_t level = 0;
};

// A capture device's inputs; master stands for the device as a whole.
struct Inputs {
    Input master;
    std::vector<Input> inputs;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Output side: whether the output device can be reached now (may wait a bounded time).
    virtual bool Init() = 0;
    // A new output for the source, paused; null when the device cannot take it. label names the
    // stream (its handle) for tests.
    virtual std::unique_ptr<Output> Open(std::uint32_t label, const Format& format, Source& source,
                                         std::uint32_t volume) = 0;

    // Recording side. A device number (0 the default capture device, then the others, as the
    // wave-input layer counts them) to the backend's own lasting name of the device; nothing
    // when it does not exist.
    virtual std::optional<std::string> RecordDevice(int device) = 0;
    // The device's inputs now; false when the device is gone or cannot be asked.
    virtual bool GetInputs(const std::string& device, Inputs& out) = 0;
    // Changes input (-1 the master): switches it on or off and/or sets its level (0..100).
    virtual bool SetInput(const std::string& device, int input, std::optional<bool> on,
                          std::optional<std::uint32_t> level) = 0;
};

// The sound server, created on first use.
Backend& PulseBackend();
// The in-process output and capture devices of the tests.
Backend& VirtualBackend();
// The backend the calls use from now on (the sound server unless a test says otherwise).
void SelectBackend(Backend* backend);

}  // namespace bass
