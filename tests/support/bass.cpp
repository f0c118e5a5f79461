/*
 * Builds the sound the tests feed in, all of it in memory until WriteBytes puts it on disk.
 * Pattern yields raw PCM bytes that WavFile can wrap in a header, while EncodeMp3 synthesises its
 * own sweep and passes it through LAME. The functions keep no state between calls, so the same
 * arguments give the same PCM and WAV bytes on each run. Failures to write or encode are thrown as
 * std::runtime_error.
 */
#include "tests/support/bass.h"

#include <lame/lame.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace testbass {

std::vector<std::uint8_t> Pattern(std::uint16_t channels, std::uint16_t bits, std::size_t frames,
                                  std::uint32_t seed) {
    const std::size_t samples = frames * channels;
    std::vector<std::uint8_t> out;
    out.reserve(samples * (bits / 8));
    // Xorshift started at zero would yield only zeros; seed 0 leaves the nonzero constant here.
    std::uint32_t x = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
    for (std::size_t i = 0; i < samples; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (bits == 8) {
            std::uint8_t v = static_cast<std::uint8_t>(x >> 24);
            // 0x80 is the midpoint, and so silence, in unsigned 8-bit PCM.
            out.push_back(v == 0x80 ? 0x81 : v);
        } else {
            std::uint16_t v = static_cast<std::uint16_t>(x >> 16);
            if (v == 0) v = 1;
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return out;
}

namespace {

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string WavFile(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                    const std::vector<std::uint8_t>& pcm, std::int64_t data_size) {
    // Bytes per frame: 2 channels of 16 bits give 4, hence 176400 bytes a second at 44100 Hz.
    const std::uint32_t align = channels * bits / 8u;
    // A negative data_size means the real length; any other value goes into the header alone, and
    // pcm is still appended whole.
    const auto size = static_cast<std::uint32_t>(data_size >= 0 ? data_size : pcm.size());
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36.
    Put32(out, 36 + size);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * align);
    Put16(out, align);
    Put16(out, bits);
    out += "data";
    Put32(out, size);
    out.append(pcm.begin(), pcm.end());
    return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends up here too, as it leaves the stream in a failed state.
    if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> EncodeMp3(const Mp3Spec& spec) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, spec.rate);
    // Fixed to the input rate, as LAME may otherwise choose a lower one and resample.
    lame_set_out_samplerate(lame, spec.rate);
    lame_set_num_channels(lame, spec.channels);
    lame_set_mode(lame, spec.channels == 1 ? MONO : JOINT_STEREO);
    if (spec.vbr) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, static_cast<float>(spec.quality));
    } else {
        lame_set_brate(lame, spec.kbps);
    }
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_quality(lame, 7);  // fast
    // Has to follow all the setters, because it settles the encoder's configuration from them.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("LAME refused the settings");
    }
    const auto frames = static_cast<int>(spec.seconds * spec.rate);
    std::vector<short> left(static_cast<std::size_t>(frames)), right(left.size());
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        // A sweep from 200 Hz to 4 kHz and back, loud and quiet in turn, so that a variable
        // bit rate really varies.
        double t = static_cast<double>(i) / spec.rate;
        double f = 200 + 3800 * (0.5 - 0.5 * std::cos(t * 1.3));
        // Adding up the phase step by step keeps the wave continuous while f changes; sin(2 * pi *
        // f * t) would give the wrong pitch.
        phase += 2 * M_PI * f / spec.rate;
        // Stays between 1000 and 11000, well inside the range of a short.
        double level = 6000 + 5000 * std::sin(t * 7.0);
        left[static_cast<std::size_t>(i)] = static_cast<short>(level * std::sin(phase));
        right[static_cast<std::size_t>(i)] = static_cast<short>(level * std::sin(phase * 1.5));
    }
    // LAME's worst case of 1.25 bytes per sample plus 7200: 44100 frames reserve 62325 bytes.
    std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
    int n = spec.channels == 1 ? lame_encode_buffer(lame, left.data(), nullptr, frames, out.data(),
                                                    static_cast<int>(out.size()))
                               : lame_encode_buffer(lame, left.data(), right.data(), frames,
                                                    out.data(), static_cast<int>(out.size()));
    // Flushing appends the frames LAME still holds, straight after the first n bytes.
    int m = n < 0 ? -1 : lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    if (n < 0 || m < 0) throw std::runtime_error("LAME failed");
    out.resize(static_cast<std::size_t>(n + m));
    return {out.begin(), out.end()};
}

}  // namespace testbass
