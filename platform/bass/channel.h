// One stream of the library: a file's decoder, the ring of decoded samples that the output
// pulls from, and the play, pause, stop and seek logic. Internal to this folder.
//
// Threads: the window thread calls everything but Feed, Pull and Finished; the feeder thread
// calls Feed; the output's audio thread calls Pull and Finished. The ring has one writer at a
// time (whoever holds the decoder lock) and one reader (the output); it keeps the samples
// already pulled for a while, so that what is being heard can be read back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bass/backend.h"
#include "platform/bass/decoder.h"

namespace bass {

class Channel : public Source {
  public:
    enum class State { kStopped, kPlaying, kPaused };

    explicit Channel(std::unique_ptr<Decoder> decoder);
    ~Channel() override;

    const Format& format() const { return format_; }
    std::uint32_t Type() const { return type_; }
    std::uint64_t Length() const { return length_; }

    // restart: from the start; else on from the current position (a paused playback resumes).
    bool Play(Backend& backend, std::uint32_t label, bool restart, std::uint32_t volume);
    bool Pause();
    void Stop();
    // Ends any playback at once (before the stream is freed).
    void Release();
    // The state now; a playback that has been heard to its end becomes stopped here.
    State Poll();
    // The byte now being heard (while playing or paused), else where playback would go on.
    std::uint64_t Position();
    bool SetPosition(Backend& backend, std::uint32_t label, std::uint64_t bytes,
                     std::uint32_t volume);
    // The bytes heard last, up to the one being heard now, in whole frames; the number given,
    // or nothing when the stream is not playing or paused.
    bool GetData(std::uint8_t* out, std::size_t& bytes);
    void SetVolume(std::uint32_t volume);

    // Feeder thread: tops the ring up while an output plays from it.
    void Feed();

    // Output's audio thread.
    std::size_t Pull(std::uint8_t* out, std::size_t max) override;
    bool Finished() const override;

  private:
    // With the decoder lock held and no output: the ring restarts empty at this byte.
    void ResetLocked(std::uint64_t bytes);
    void FillLocked();
    // A new output from the ring's start; false (and stopped) when the device refuses it.
    bool StartOutput(Backend& backend, std::uint32_t label, std::uint32_t volume);
    void DropOutput();
    std::uint64_t HeardInRing();

    const Format format_;
    const std::uint32_t type_;
    const std::uint64_t length_;
    const std::uint32_t align_;

    // Window thread only.
    State state_ = State::kStopped;
    std::unique_ptr<Output> output_;
    std::uint64_t segment_start_ = 0;  // the file byte at ring position 0

    // The decoder and the ring's writing side.
    std::mutex decoder_lock_;
    std::unique_ptr<Decoder> decoder_;
    std::vector<std::uint8_t> ring_;  // allocated on the first playback
    std::size_t ahead_ = 0;           // bytes decoded ahead of the output at most
    std::size_t keep_ = 0;            // bytes kept behind the output

    // Positions in the ring's byte count since the last reset.
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> ended_{false};    // the decoder has given its last sample
    std::atomic<bool> feeding_{false};  // an output pulls from the ring
};

}  // namespace bass
