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

}  // namespace testsignals
