/*
 * Computes repeatable test noise: the same seed and shift give the same samples on every call.
 */
#include "tests/support/signals.h"

namespace testsignals {

std::vector<std::int16_t> Noise(std::size_t frames, std::uint32_t seed, int shift) {
    std::vector<std::int16_t> s(frames * 2);
    // A seed of 0 would stay 0 and make every sample 1.
    std::uint32_t x = seed;
    for (auto& v : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::int16_t>(x >> shift);
        if (v == 0) v = 1;
    }
    return s;
}

}  // namespace testsignals
