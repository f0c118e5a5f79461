// Test helpers for the audio library: PCM patterns in which every stretch of a few frames is
// unique (so a block found again tells its place), WAV files written byte by byte, and MP3
// files made with LAME without an information frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testbass {

// frames of pseudo-random PCM: unsigned 8-bit or signed 16-bit little-endian, interleaved.
// Every sample differs from silence.
std::vector<std::uint8_t> Pattern(std::uint16_t channels, std::uint16_t bits, std::size_t frames,
                                  std::uint32_t seed = 1);

// A canonical 44-byte PCM header and the data; data_size (when given) is what the header says.
std::string WavFile(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                    const std::vector<std::uint8_t>& pcm, std::int64_t data_size = -1);

void WriteBytes(const std::string& path, const std::string& bytes);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct Mp3Spec {
    int rate = 44100;
    int channels = 2;
    bool vbr = false;
    int kbps = 128;   // constant bit rate
    int quality = 4;  // VBR quality, 0 best .. 9
    double seconds = 1.0;
};
// A tone sweep encoded by LAME, with neither an information frame nor tags.
std::vector<std::uint8_t> EncodeMp3(const Mp3Spec& spec);

}  // namespace testbass
