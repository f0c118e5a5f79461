// The WAV header both writers and the conversion share: the bytes it builds, read back by
// libsndfile and by the conversion's own reader, and the little-endian helpers under it.
#include "engine/WavHeader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// One PCM format and a length in frames; the test derives block alignment and data size from them.
struct HeaderCase {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint32_t frames;
};

class WavHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// Two independent readers check the header, so a mistake shared by the writer and the program's
// own reader would still show in libsndfile.
TEST_P(WavHeaderTest, BuiltHeaderReadsBackAsItsFormatInLibsndfileAndTheConversion) {
    const HeaderCase c = GetParam();
    const auto align = static_cast<std::uint16_t>(c.channels * (c.bits / 8));
    // Three frames of 16-bit stereo make 3 x 4 = 12 bytes.
    const std::uint32_t data = c.frames * align;
    std::array<std::uint8_t, kWavHeaderBytes> header{};
    FillWavHeader(header.data(),
                  {.channels = c.channels,
                   .samplesPerSecond = c.rate,
                   .bitsPerSample = c.bits,
                   .blockAlign = align},
                  data);
    // The RIFF size counts what follows its own first 8 bytes: 36 more header bytes plus the data,
    // so 48 for 12 bytes of data.
    EXPECT_EQ(Le32(header.data() + kWavRiffSizeAt), data + 36);
    EXPECT_EQ(Le32(header.data() + kWavDataSizeAt), data);
    EXPECT_EQ(Le32(header.data() + 28), std::uint32_t{align} * c.rate);  // bytes per second

    testfiles::TempDir dir;
    const std::string path = dir / "three.wav";
    std::string contents(reinterpret_cast<const char*>(header.data()), header.size());
    // The file must really hold the announced bytes for the frame counts to agree; with zero
    // frames it is the header alone.
    contents.append(data, '\x01');
    testfiles::WriteFile(path, contents);

    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.samplerate, static_cast<int>(c.rate));
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(c.frames));
    // 8-bit WAV samples are unsigned, so libsndfile reports them as PCM_U8.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | (c.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16));
    sf_close(sf);

    TFileStream file(path, fmOpenRead);
    WavSourceFormat format;
    EXPECT_EQ(ReadWavSourceFormat(file, format), "");
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.sampleRate, c.rate);
    EXPECT_EQ(format.bitsPerSample, c.bits);
    EXPECT_EQ(format.dataOffset, kWavHeaderBytes);
    EXPECT_EQ(format.dataBytes, data);
}

// The mono 8-bit case has an odd data size of 3, and its RIFF size is 39 with no padding byte
// counted. The case of zero frames checks a header with nothing after it.
INSTANTIATE_TEST_SUITE_P(Formats, WavHeaderTest,
                         ::testing::Values(HeaderCase{2, 44100, 16, 3}, HeaderCase{1, 8000, 8, 3},
                                           HeaderCase{1, 22050, 16, 0},
                                           HeaderCase{2, 96000, 8, 5}));

TEST(WavHeaderBytes, LittleEndianHelpersPutTheLowByteFirstAndReadBackWhatTheyPut) {
    struct Case {
        std::uint32_t value;
        std::array<std::uint8_t, 4> bytes;
    };
    // 0x12345678 has four different bytes, so any swap shows; 0xFFFFFFFF fills the top byte, where
    // a signed shift could go wrong.
    const Case cases[] = {{0x12345678u, {0x78, 0x56, 0x34, 0x12}},
                          {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
                          {0x00000100u, {0x00, 0x01, 0x00, 0x00}},
                          {0u, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        std::array<std::uint8_t, 4> out{};
        PutLe32(out.data(), c.value);
        EXPECT_EQ(out, c.bytes) << std::hex << c.value;
        EXPECT_EQ(Le32(c.bytes.data()), c.value);

        // The low half of the value shares its first two bytes with the whole, so 0x5678 must give
        // 78 56.
        const auto low = static_cast<std::uint16_t>(c.value);
        std::array<std::uint8_t, 2> out16{};
        PutLe16(out16.data(), low);
        EXPECT_EQ(out16[0], c.bytes[0]);
        EXPECT_EQ(out16[1], c.bytes[1]);
        EXPECT_EQ(Le16(c.bytes.data()), low);
    }
}

}  // namespace
