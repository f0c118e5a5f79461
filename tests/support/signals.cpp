/*
 * Makes a repeatable noise signal and finds breaks in the phase of a recorded sine. The two
 * functions are independent and keep no state between calls.
 */
#include "tests/support/signals.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace testsignals {

// The seed must not be 0: zero stays zero through each shift and xor, and every sample would then
// be 1.
std::vector<std::int16_t> Noise(std::size_t frames, std::uint32_t seed, int shift) {
    std::vector<std::int16_t> s(frames * 2);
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

std::vector<double> SineSplices(const std::vector<std::int16_t>& mono, double rate,
                                double frequency, double tolerance) {
    const auto window = static_cast<std::size_t>(rate / 50);
    const std::size_t hop = window / 2;
    const double w = 2 * std::numbers::pi * frequency / rate;
    std::vector<double> splices;
    bool have = false;
    bool inSplice = false;
    double last = 0;
    for (std::size_t at = 0; at + window <= mono.size(); at += hop) {
        std::complex<double> sum;
        double power = 0;
        for (std::size_t n = at; n < at + window; ++n) {
            // A Hann window keeps the sine's mirror image out of the phase.
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (n - at) / window);
            sum += hann * mono[n] * std::polar(1.0, -w * static_cast<double>(n));
            power += static_cast<double>(mono[n]) * mono[n];
        }
        const double rms = std::sqrt(power / window);
        // Quiet, or not (only) the sine: no phase to take; the next is compared with the last.
        if (rms < 300 || std::abs(sum) < 0.2 * rms * window) continue;
        const double phase = std::arg(sum);
        if (have) {
            // The remainder folds the difference into -pi to pi, so going from 3.1 to -3.1 counts
            // as a step of about 0.08, not 6.2.
            const double step = std::remainder(phase - last, 2 * std::numbers::pi);
            const bool jump = std::abs(step) > tolerance;
            // Windows overlap by half, so one break can move the phase in two successive steps. A
            // run of jumps is reported once, at the start of its first window.
            if (jump && !inSplice) splices.push_back(static_cast<double>(at) / rate);
            inSplice = jump;
        }
        last = phase;
        have = true;
    }
    return splices;
}

}  // namespace testsignals
