// The PCM wave format record the capture tests and benchmarks open devices with, and the format
// bits of a virtual device that can open every standard format.
#pragma once

#include "platform/winmm/mmsystem.h"

namespace testwinmm {

constexpr DWORD kAllFormats = 0xFFFFF;

inline WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

}  // namespace testwinmm
