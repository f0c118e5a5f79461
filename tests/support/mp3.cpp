/*
 * Examines MP3 data in two independent ways. Decode hands the bytes to libmpg123 and collects
 * 16-bit samples, which Channel splits up for measurements such as ToneFrequency and Rms.
 * ParseHeader decodes the header bits with its own tables, and WalkFrames and HasInfoFrame build
 * on it, so the frame structure is checked without the decoder. Bad data is reported through
 * return values and the error field.
 */
#include "tests/support/mp3.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testmp3 {

std::vector<std::int16_t> Decoded::Channel(int c) const {
    std::vector<std::int16_t> out;
    if (channels <= 0) return out;
    out.reserve(Frames());
    // Expects c from 0 to channels - 1; with two channels, c = 1 picks samples 1, 3, 5 and so on.
    for (std::size_t i = static_cast<std::size_t>(c); i < samples.size(); i += channels) {
        out.push_back(samples[i]);
    }
    return out;
}

Decoded Decode(const std::vector<std::uint8_t>& mp3) {
    Decoded d;
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (h == nullptr) {
        d.error = mpg123_plain_strerror(err);
        return d;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats so that the loop below can allow signed 16-bit alone, at each
    // rate the library supports. The cast of the output buffer further down depends on that.
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    mpg123_open_feed(h);
    mpg123_feed(h, mp3.data(), mp3.size());
    std::vector<unsigned char> out(1 << 16);
    for (;;) {
        std::size_t done = 0;
        int r = mpg123_read(h, out.data(), out.size(), &done);
        // Reported ahead of the first samples, so this is where rate and channels are filled in.
        if (r == MPG123_NEW_FORMAT) {
            int enc = 0;
            mpg123_getformat(h, &d.rate, &d.channels, &enc);
        }
        const auto* s = reinterpret_cast<const std::int16_t*>(out.data());
        // done counts bytes, two per sample. Appending comes before the result is tested, so
        // samples delivered with the final result are kept.
        d.samples.insert(d.samples.end(), s, s + done / 2);
        // The whole input was fed at once, so a request for more is the normal end of the stream.
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            // The message must be fetched while the handle still exists. Samples decoded so far
            // stay in d, with ok left false.
            d.error = mpg123_strerror(h);
            mpg123_delete(h);
            return d;
        }
    }
    mpg123_delete(h);
    d.ok = d.channels > 0;
    if (!d.ok) d.error = "no audio decoded";
    return d;
}

bool ParseHeader(const std::vector<std::uint8_t>& data, std::size_t offset, FrameHeader& f) {
    if (offset + 4 > data.size()) return false;
    // The header is big-endian. FF FB 90 64, for example, gives version bits 3, layer bits 1,
    // bitrate index 9 and rate index 0: MPEG-1 layer III, 128 kbit/s, 44100 Hz.
    std::uint32_t h = (std::uint32_t{data[offset]} << 24) |
                      (std::uint32_t{data[offset + 1]} << 16) |
                      (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    int versionBits = (h >> 19) & 3;
    int layerBits = (h >> 17) & 3;
    int bitrateIndex = (h >> 12) & 15;
    int rateIndex = (h >> 10) & 3;
    // Version 1 and rate 3 are reserved, layer bits 1 mean layer III, and bitrate 15 is invalid.
    // Bitrate 0 is free format, whose frame length can't be computed from the header.
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3) {
        return false;
    }
    static const int kBitratesV1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                      112, 128, 160, 192, 224, 256, 320};
    static const int kBitratesV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[] = {44100, 48000, 32000};
    f = FrameHeader{};
    f.offset = offset;
    f.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    f.layer = 3;
    // The bit is inverted: 0 means that a checksum follows the header.
    f.crc = ((h >> 16) & 1) == 0;
    f.bitrate = f.version == 10 ? kBitratesV1[bitrateIndex] : kBitratesV2[bitrateIndex];
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100, 22050, 11025.
    f.sampleRate = kRates[rateIndex] / (f.version == 10 ? 1 : f.version == 20 ? 2 : 4);
    f.padding = ((h >> 9) & 1) != 0;
    f.privateBit = ((h >> 8) & 1) != 0;
    f.mode = (h >> 6) & 3;
    f.copyright = ((h >> 3) & 1) != 0;
    f.original = ((h >> 2) & 1) != 0;
    f.emphasis = h & 3;
    f.samplesPerFrame = f.version == 10 ? 1152 : 576;
    // The division rounds down and padding adds a byte: 144 * 128 * 1000 / 44100 gives 417, or 418
    // with padding.
    f.length = static_cast<std::size_t>(f.samplesPerFrame / 8 * f.bitrate * 1000 / f.sampleRate) +
               (f.padding ? 1 : 0);
    return true;
}

FrameWalk WalkFrames(const std::vector<std::uint8_t>& data) {
    FrameWalk w;
    std::size_t at = 0;
    FrameHeader f;
    while (ParseHeader(data, at, f)) {
        w.frames.push_back(f);
        // An accepted header has a positive length, so the walk moves forward each time. A cut
        // last frame carries it past the end, which leaves complete false.
        at += f.length;
    }
    w.complete = at == data.size();
    return w;
}

bool HasInfoFrame(const std::vector<std::uint8_t>& data) {
    FrameHeader f;
    if (!ParseHeader(data, 0, f)) return false;
    std::size_t end = std::min(data.size(), f.length);
    for (std::size_t i = 4; i + 4 <= end; ++i) {
        if (std::memcmp(&data[i], "Xing", 4) == 0 || std::memcmp(&data[i], "Info", 4) == 0) {
            return true;
        }
    }
    return false;
}

bool HasTag(const std::vector<std::uint8_t>& data) {
    // The size is tested before each comparison; below 128 bytes the unsigned subtraction in the
    // next line would wrap.
    if (data.size() >= 3 && std::memcmp(data.data(), "ID3", 3) == 0) return true;
    return data.size() >= 128 && std::memcmp(&data[data.size() - 128], "TAG", 3) == 0;
}

bool DecodedLengthFits(std::size_t decoded, std::size_t input) {
    // For 44100 input frames the bounds are 45205 and 46980, and the one multiple of 1152 between
    // them is 46080.
    return decoded % 1152 == 0 && decoded >= input + 576 + 529 && decoded < input + 576 + 2 * 1152;
}

double ToneFrequency(const std::vector<std::int16_t>& samples, long rate) {
    if (samples.size() < 2 || rate <= 0) return 0;
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // Crossings enclose one period fewer than their number: 11 of them over 441 samples at 44100
    // Hz make 10 * 44100 / 441 = 1000 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

double Rms(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    // Summed as double because two full-scale squares of 2^30 already exceed a 32-bit int.
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testmp3
