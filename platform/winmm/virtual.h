// In-process capture devices for tests. Once Use() is called, the wave-input calls talk to these
// devices instead of the sound server. Nothing is captured until the test delivers frames: each
// delivery fills the queued buffers of every handle open on the device, in queue order, exactly
// as the real backend does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/winmm/mmsystem.h"

namespace winmm_virtual {

// Routes the wave-input calls to the virtual devices and removes them all (no device).
void Use();
// Routes the wave-input calls back to the sound server.
void UseSoundServer();

// Appends a device; returns its number. formats: WAVE_FORMAT_* bits.
UINT AddDevice(const std::string& name, DWORD formats);
// Removes a device: its open handles stop receiving frames and report the device gone
// (waveInGetPosition); reset and close still work.
void RemoveDevice(UINT device);
void RenameDevice(UINT device, const std::string& name);
void SetFormats(UINT device, DWORD formats);
// Makes every following waveInOpen on the device fail with this code (0: succeed again).
void SetOpenError(UINT device, MMRESULT error);

// A sample of the signal: frame number (counted per handle from its open) and channel → a 16-bit
// value. 8-bit handles receive (value >> 8) + 128.
using Signal = std::function<std::int16_t(std::uint64_t frame, int channel)>;

// Delivers frames to every handle open on the device (frames counted in each handle's own rate).
void Deliver(UINT device, std::size_t frames, const Signal& signal);
// Delivers the given duration, in milliseconds, to every open handle in its own rate.
void DeliverMs(UINT device, std::uint32_t ms, const Signal& signal);

// Number of handles open on the device now.
int OpenHandles(UINT device);

}  // namespace winmm_virtual
