// Block analysis: one block of PCM frames becomes the sample arrays the waveform chart plots,
// the peak and clip flag of each channel, the meter levels of the stream chart and the four
// drawing scales. Nothing is drawn here.
#pragma once

#include <cstdint>
#include <span>

// Analyses ring buffer CurrentBuffer of CaptureRing. Frames that would lie outside the ring
// (no buffer designated, or a block longer than the ring holds) are not decoded.
void ProcessBlock(std::int32_t frames, std::int32_t bits, std::int32_t channels);

// Analyses a block held in memory of its own (the playing file's PlaybackBlock); frames beyond
// the end of block are not decoded.
void ProcessBlock(std::span<const std::uint8_t> block, std::int32_t frames, std::int32_t bits,
                  std::int32_t channels);

// Round to the nearest integer, ties to even: the rounding of every measurement.
std::int32_t RoundEven(double value);
