// In-process output and capture devices for tests. Once Use() is called, the audio-library
// calls play into a virtual output whose clock only the test moves, and the recording-input
// calls act on virtual capture devices that the test sets up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bass/bass.h"

namespace bass_virtual {

// Routes the calls to the virtual devices and resets them: an output device, no capture device,
// no latency, nothing heard.
void Use();
// Routes the calls back to the sound server.
void UseSoundServer();

// Whether BASS_Init finds an output device and playbacks can start (true after Use()).
void SetOutputAvailable(bool available);
// How far ahead of what is heard each playback takes samples from its stream, as a real
// device's buffer does.
void SetLatency(std::uint32_t ms);
// Moves the clock: every running playback is heard ms further, in its own sample rate. Waits
// for the library's decoding to keep up (a playback that has heard its stream to the end stops).
void Advance(std::uint32_t ms);

// Everything heard of the stream so far, in its own format, over all its playbacks.
std::vector<std::uint8_t> Heard(HSTREAM stream);
void ClearHeard(HSTREAM stream);
// Whether the stream has a playback on the output now, and whether it runs (not paused).
bool HasOutput(HSTREAM stream);
bool Running(HSTREAM stream);
// The volume (0..100) the stream's playback has on the output now; 0 without a playback.
std::uint32_t OutputVolume(HSTREAM stream);

// A capture device's recording inputs. master stands for the device as a whole (input -1).
struct InputState {
    std::string name;
    bool off = false;
    std::uint32_t level = 0;
};
struct CaptureDevice {
    std::string name;
    InputState master;
    std::vector<InputState> inputs;
};
// The capture devices, device 0 first (the wave-input layer's order).
void SetCaptureDevices(const std::vector<CaptureDevice>& devices);
// A device as the calls left it; an empty device when there is no such device.
CaptureDevice GetCaptureDevice(int device);

}  // namespace bass_virtual
