// Test signals shared by the real-stack capture and recording tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsignals {

// Pseudo-random interleaved stereo samples from a xorshift generator started at seed: every
// stretch of a few frames occurs once, so a stretch of a capture tells where in the signal it
// comes from. Each sample is the generator's state shifted right by shift bits (16 for full
// scale, 17 for half); no sample is 0.
std::vector<std::int16_t> Noise(std::size_t frames, std::uint32_t seed, int shift = 16);

// Where a recorded sine of this frequency is spliced: the sound's phase measured against one
// clock from the first sample, every 10 ms (windows of 20 ms), must stay the same wherever the
// sine is loud; each place where it moves by more than tolerance radians is a splice (audio lost
// or repeated there), given in seconds from the start. Quiet stretches are passed over (the
// phase after one is compared with the phase before). Losses of whole periods cannot show, so
// the frequency should not divide the rates involved.
std::vector<double> SineSplices(const std::vector<std::int16_t>& mono, double rate,
                                double frequency, double tolerance = 0.15);

}  // namespace testsignals
