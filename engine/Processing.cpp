#include "engine/Processing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/global.h"

std::int32_t RoundEven(double value) {
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

namespace {

// Lengthens both sample arrays to hold frames entries; never shortens them.
void EnsureSampleLength(std::size_t frames) {
    if (Meter.LeftSamples.size() < frames) Meter.LeftSamples.resize(frames);
    if (Meter.RightSamples.size() < frames) Meter.RightSamples.resize(frames);
}

// Decodes the first `frames` frames of block; returns false for a width or channel count that
// is not decoded, leaving the arrays alone.
bool Decode(const std::uint8_t* block, std::size_t frames, std::int32_t bits,
            std::int32_t channels) {
    std::int16_t* left = Meter.LeftSamples.data();
    std::int16_t* right = Meter.RightSamples.data();
    auto word = [](const std::uint8_t* p) {
        // Low byte first: the bytes 0x00 0x80 make 0x8000, which is -32768 as a signed sample.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    };
    if (bits == 16 && channels == 2) {
        for (std::size_t i = 0; i < frames; ++i, block += 4) {
            left[i] = word(block);
            right[i] = word(block + 2);
        }
    } else if (bits == 16 && channels == 1) {
        for (std::size_t i = 0; i < frames; ++i, block += 2) left[i] = right[i] = word(block);
    } else if (bits == 8 && channels == 2) {
        // 8-bit samples read as the byte minus 127: -127 to 128, silence (128) as +1.
        for (std::size_t i = 0; i < frames; ++i, block += 2) {
            left[i] = static_cast<std::int16_t>(block[0] - 127);
            right[i] = static_cast<std::int16_t>(block[1] - 127);
        }
    } else if (bits == 8 && channels == 1) {
        for (std::size_t i = 0; i < frames; ++i, ++block) {
            left[i] = right[i] = static_cast<std::int16_t>(block[0] - 127);
        }
    } else {
        return false;
    }
    return true;
}

std::int16_t PeakOf(const std::vector<std::int16_t>& samples, std::size_t frames) {
    int peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Widened to int before abs because -32768 has no positive 16-bit counterpart; its 32768
        // is then capped to 32767 so that the result fits.
        peak = std::max(peak, std::min(std::abs(static_cast<int>(samples[i])), 32767));
    }
    return static_cast<std::int16_t>(peak);
}

// The fall by a fifth, then the hold of the new peak.
std::int32_t NextLevel(std::int32_t level, std::int16_t peak, float scale) {
    // With silence a level of 100 falls to 80, 64, then 51; a louder peak replaces the fallen
    // value at once.
    level -= RoundEven(level * 0.2);
    if (level < 0) level = 0;
    return std::max(level, RoundEven(static_cast<double>(peak) * static_cast<double>(scale)));
}

void Analyse(const std::uint8_t* block, std::size_t available, std::int32_t frames,
             std::int32_t bits, std::int32_t channels) {
    const std::size_t count = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    const bool decodedWidth = bits == 16 || bits == 8;
    const bool decoded = decodedWidth && (channels == 1 || channels == 2);

    std::size_t analysed = count;
    if (decoded) {
        EnsureSampleLength(count);
        const auto stride = static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(channels);
        const std::size_t present = block ? std::min(count, available / stride) : 0;
        Decode(block, present, bits, channels);
    } else {
        // Nothing decoded: the peaks come from the arrays as they stand, within their length.
        analysed = std::min({count, Meter.LeftSamples.size(), Meter.RightSamples.size()});
    }

    if (decodedWidth) {
        const double height = Meter.StreamChartHeight;
        const double waveHeight = Meter.WaveChartHeight;
        const double full = bits == 16 ? 65534.0 : 256.0;
        const double half = bits == 16 ? 32767.0 : 128.0;
        Meter.BarScale = static_cast<float>(height / full);
        Meter.LineScale = static_cast<float>(height / half);
        Meter.WaveYScale = static_cast<float>(waveHeight / full);
        if (frames > 0) {
            Meter.WaveXScale =
                static_cast<float>(static_cast<double>(Meter.WaveChartWidth) / frames);
        }
    }

    Meter.PeakLeft = PeakOf(Meter.LeftSamples, analysed);
    Meter.PeakRight = PeakOf(Meter.RightSamples, analysed);

    if (decodedWidth) {
        const int threshold = bits == 16 ? 32767 : 127;
        Meter.ClipLeft = Meter.PeakLeft >= threshold ? 1 : 0;
        Meter.ClipRight = Meter.PeakRight >= threshold ? 1 : 0;
    }

    const float scale = View.Envelope ? Meter.LineScale : Meter.BarScale;
    Meter.LevelLeft = NextLevel(Meter.LevelLeft, Meter.PeakLeft, scale);
    Meter.LevelRight = NextLevel(Meter.LevelRight, Meter.PeakRight, scale);
}

}  // namespace

void ProcessBlock(std::int32_t frames, std::int32_t bits, std::int32_t channels) {
    const auto& ring = Capture.CaptureRing;
    // Multiplied in 64 bits so that a large index cannot overflow before the range check.
    const std::int64_t start =
        static_cast<std::int64_t>(Capture.CurrentBuffer) * Capture.BufferBytes;
    if (Capture.CurrentBuffer < 0 || Capture.BufferBytes < 0 ||
        start >= static_cast<std::int64_t>(ring.size())) {
        // Without a readable buffer the analysis still runs, so scales and levels are renewed from
        // the samples already held.
        Analyse(nullptr, 0, frames, bits, channels);
        return;
    }
    Analyse(ring.data() + start, ring.size() - static_cast<std::size_t>(start), frames, bits,
            channels);
}

void ProcessBlock(std::span<const std::uint8_t> block, std::int32_t frames, std::int32_t bits,
                  std::int32_t channels) {
    Analyse(block.data(), block.size(), frames, bits, channels);
}
