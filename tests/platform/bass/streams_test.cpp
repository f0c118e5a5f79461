// Opening files as streams: the lengths, seconds and formats of WAV files in every recording
// format and of MP3 files without an information frame, files that are no stream or a broken
// one, and handles that are unknown or freed.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "tests/platform/bass/fixture.h"
#include "tests/support/bass.h"
#include "tests/support/mp3.h"

namespace {

using testbass::VirtualOutputTest;

// All 64 bits set: the value BASS_ChannelGetLength and BASS_ChannelGetPosition are expected to
// give for a handle that names no stream. A stream that did open must never report it as its
// length.
constexpr QWORD kNoLength = ~QWORD{0};

// --- WAV files in the recording formats ---

struct WavFormat {
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
};

// Every combination of five rates, two sample widths and two channel counts, 20 in all, with the
// channel count changing fastest.
std::vector<WavFormat> RecordingFormats() {
    std::vector<WavFormat> all;
    for (std::uint32_t rate : {11025u, 22050u, 44100u, 48000u, 96000u}) {
        for (std::uint16_t bits : {8, 16}) {
            for (std::uint16_t channels : {1, 2}) all.push_back({rate, bits, channels});
        }
    }
    return all;
}

// Joins the virtual output fixture with a format parameter, so each format runs as a test of its
// own with its own name.
class WavLength : public VirtualOutputTest, public ::testing::WithParamInterface<WavFormat> {};

TEST_P(WavLength, LengthSecondsAndFormatComeFromTheSamples) {
    const WavFormat f = GetParam();
    // At 44100 Hz this is 44100 + 14700 + 7 = 58807 frames, about 1.33 seconds, so a length
    // rounded to whole seconds would show.
    const std::size_t frames = f.rate + f.rate / 3 + 7;  // not a whole number of seconds
    // Bytes in one frame: 2 channels of 16 bits give 4, one channel of 8 bits gives 1. Lengths and
    // positions are counted in bytes, so frame counts are multiplied by this before they are
    // compared.
    const std::uint32_t align = f.channels * f.bits / 8u;
    std::string path =
        Write("f.wav", testbass::WavFile(f.rate, f.channels, f.bits,
                                         testbass::Pattern(f.channels, f.bits, frames)));
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h);
    // With 58807 stereo 16-bit frames this is 235228 bytes; the header's own bytes do not count.
    EXPECT_EQ(length, QWORD{frames} * align);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, length), static_cast<double>(frames) / f.rate);
    // Three seconds lie beyond the end of this file, so the conversion must work from the format
    // alone and not stop at the stream's length.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, QWORD{f.rate} * align * 3), 3.0);
    EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);

    BASS_CHANNELINFO info{};
    ASSERT_EQ(BASS_ChannelGetInfo(h, &info), -1);
    EXPECT_EQ(info.freq, f.rate);
    EXPECT_EQ(info.chans, f.channels);
    EXPECT_EQ(info.flags & BASS_SAMPLE_8BITS, f.bits == 8 ? BASS_SAMPLE_8BITS : 0u);
    // 1 is the type expected for WAV content; the MP3 tests below expect 2.
    EXPECT_EQ(info.ctype, 1u);
    DWORD freq = 0, volume = 0;
    int pan = 7;
    ASSERT_EQ(BASS_ChannelGetAttributes(h, &freq, &volume, &pan), -1);
    EXPECT_EQ(freq, f.rate);
    EXPECT_EQ(BASS_ChannelGetAttributes(h, &freq, nullptr, nullptr), -1);  // only the rate asked

    EXPECT_EQ(BASS_StreamFree(h), -1);
}

INSTANTIATE_TEST_SUITE_P(RecordingFormats, WavLength, ::testing::ValuesIn(RecordingFormats()),
                         [](const ::testing::TestParamInfo<WavFormat>& p) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique in the suite. Rate, width and channels
                             // together make it so, as in 44100Hz_16bit_stereo.
                             return std::to_string(p.param.rate) + "Hz_" +
                                    std::to_string(p.param.bits) + "bit_" +
                                    (p.param.channels == 1 ? "mono" : "stereo");
                         });

// A recording cut off before its first size update: the header says 0 data bytes (RIFF size 36)
// while its samples follow. It is as long as its samples and plays them, from the start and
// from a position, as the conversion reads it; a frame cut short at the end is left out.
struct UnfinishedCase {
    WavFormat format;
    // Must stay below the size of one frame, or the extra bytes would count as sound. The two
    // cases that use 1 have frames of 2 bytes; in 8-bit mono a single byte would already be a
    // whole frame.
    std::size_t extraBytes;  // bytes of a frame cut short behind the whole frames
};

class UnfinishedWav : public VirtualOutputTest,
                      public ::testing::WithParamInterface<UnfinishedCase> {};

TEST_P(UnfinishedWav, RunsToTheEndOfTheFile) {
    const WavFormat f = GetParam().format;
    const std::size_t frames = f.rate * 2 + 13;
    const std::uint32_t align = f.channels * f.bits / 8u;
    const std::vector<std::uint8_t> pcm = testbass::Pattern(f.channels, f.bits, frames);
    // The file gets a copy with the extra bytes added, while pcm stays as the whole frames that
    // must be heard. A stray 0x55 at the end of the playback would make the comparisons below
    // fail.
    std::vector<std::uint8_t> stored = pcm;
    stored.insert(stored.end(), GetParam().extraBytes, 0x55);
    const std::string path =
        Write("unfinished.wav", testbass::WavFile(f.rate, f.channels, f.bits, stored, 0));

    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h);
    // The expected length comes from the frames written, since the size in the header is 0 and the
    // cut frame must not be counted.
    EXPECT_EQ(length, QWORD{frames} * align);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, length), static_cast<double>(frames) / f.rate);
    BASS_CHANNELINFO info{};
    ASSERT_EQ(BASS_ChannelGetInfo(h, &info), -1);
    EXPECT_EQ(info.freq, f.rate);
    EXPECT_EQ(info.chans, f.channels);
    EXPECT_EQ(info.flags & BASS_SAMPLE_8BITS, f.bits == 8 ? BASS_SAMPLE_8BITS : 0u);

    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    ASSERT_TRUE(PlayOut(h, 10000));
    EXPECT_EQ(bass_virtual::Heard(h), pcm);

    // From a frame in the middle: the samples behind it, not the header's bytes.
    const std::size_t from = frames / 2;
    // What was heard so far is dropped, so that the next comparison sees only what is played after
    // the seek.
    bass_virtual::ClearHeard(h);
    // The position is in bytes and falls on a whole frame: for 44100 Hz stereo, 88213 frames / 2 =
    // 44106, times 4 is byte 176424.
    ASSERT_EQ(BASS_ChannelSetPosition(h, QWORD{from} * align), -1);
    // 0 goes on from the position just set, where -1 above played from the start. With -1 here the
    // whole file would be heard again and the comparison would fail.
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    ASSERT_TRUE(PlayOut(h, 10000));
    EXPECT_EQ(bass_virtual::Heard(h),
              std::vector<std::uint8_t>(pcm.begin() + from * align, pcm.end()));
    EXPECT_EQ(BASS_StreamFree(h), -1);
}

INSTANTIATE_TEST_SUITE_P(Recordings, UnfinishedWav,
                         ::testing::Values(UnfinishedCase{{44100, 16, 2}, 0},
                                           UnfinishedCase{{11025, 8, 1}, 0},
                                           UnfinishedCase{{48000, 16, 1}, 1},
                                           UnfinishedCase{{22050, 8, 2}, 1}),
                         [](const ::testing::TestParamInfo<UnfinishedCase>& p) {
                             // The format is named as in the suite above, with _cut added for a
                             // file that ends inside a frame, as in 48000Hz_16bit_mono_cut.
                             const WavFormat& f = p.param.format;
                             return std::to_string(f.rate) + "Hz_" + std::to_string(f.bits) +
                                    "bit_" + (f.channels == 1 ? "mono" : "stereo") +
                                    (p.param.extraBytes != 0 ? "_cut" : "");
                         });

// Sample kinds the recorder never writes play as 16-bit.
TEST_F(VirtualOutputTest, WiderAndFloatWavFilesBecome16Bit) {
    const struct {
        const char* name;
        // A libsndfile format: the container combined with the sample encoding. The last entry
        // holds plain 16-bit samples, but under the extensible WAV header, so there it is the
        // header that is tested.
        int format;
    } kinds[] = {{"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                 {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
                 {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                 {"adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
                 {"ext.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16}};
    constexpr int kFrames = 44100;
    std::vector<float> tone(kFrames * 2);
    // A sine at half of full scale, the same in both channels. One cycle takes about 209 frames,
    // so even a short stretch of playback contains its peak.
    for (int i = 0; i < kFrames; ++i) tone[i * 2] = tone[i * 2 + 1] = 0.5f * std::sin(i * 0.03f);
    for (const auto& k : kinds) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = k.format;
        std::string path = dir / k.name;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr) << k.name;
        // This call counts frames, not single values: 44100 frames of two channels take all 88200
        // floats.
        sf_writef_float(out, tone.data(), kFrames);
        // Closing completes the header and flushes the file, so it has to come before the file is
        // opened as a stream.
        sf_close(out);

        HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u) << k.name;
        SF_INFO written{};
        // The frame count is read back instead of taken from kFrames, because ADPCM is stored in
        // whole blocks and the file may hold more frames than were written. SF_INFO has to be
        // zeroed before a file is opened for reading.
        SNDFILE* in = sf_open(path.c_str(), SFM_READ, &written);
        sf_close(in);
        // Each frame becomes 4 bytes, two channels of 16 bits, whatever its width in the file.
        EXPECT_EQ(BASS_ChannelGetLength(h), QWORD(written.frames) * 4) << k.name;
        BASS_CHANNELINFO ci{};
        BASS_ChannelGetInfo(h, &ci);
        EXPECT_EQ(ci.flags & BASS_SAMPLE_8BITS, 0u) << k.name;
        EXPECT_EQ(ci.chans, 2u) << k.name;

        // Half scale stays half scale.
        ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
        bass_virtual::Advance(200);
        std::vector<std::uint8_t> heard = bass_virtual::Heard(h);
        int peak = 0;
        // Joins two bytes, low one first, and restores the sign: 0x00 and 0xC0 give 0xC000, which
        // is -16384 and counts as 16384. The bound i + 1 keeps an odd last byte from being read as
        // half of a pair.
        for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
            peak = std::max(peak, std::abs(static_cast<int>(
                                      static_cast<std::int16_t>(heard[i] | heard[i + 1] << 8))));
        }
        // Half of 32768 is 16384. The margin of 600 leaves room for rounding and for the loss in
        // ADPCM, yet a wrong scale, such as double or half the level, falls far outside it.
        EXPECT_NEAR(peak, 16384, 600) << k.name;
        BASS_StreamFree(h);
    }
}

// --- MP3 files without an information frame ---

struct Mp3Case {
    // Serves as both the file name and the test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    testbass::Mp3Spec spec;
};

class Mp3Length : public VirtualOutputTest, public ::testing::WithParamInterface<Mp3Case> {};

// The exact length is every frame's samples: what a full decode gives, not an estimate from the
// first frame's bit rate.
TEST_P(Mp3Length, LengthIsEveryFramesSamples) {
    const Mp3Case& c = GetParam();
    std::vector<std::uint8_t> mp3 = testbass::EncodeMp3(c.spec);
    // A condition of the test: an information frame can carry the frame count, and the length
    // could then be right without the frames being counted.
    ASSERT_FALSE(testmp3::HasInfoFrame(mp3));
    ASSERT_FALSE(testmp3::HasTag(mp3));
    testmp3::FrameWalk walk = testmp3::WalkFrames(mp3);
    ASSERT_TRUE(walk.complete);
    ASSERT_FALSE(walk.frames.empty());
    std::set<int> rates;
    for (const auto& frame : walk.frames) rates.insert(frame.bitrate);
    // With more than two bit rates in the file, a length estimated from the first frame's rate
    // would be wrong, which is what this test has to tell apart.
    if (c.spec.vbr) {
        ASSERT_GT(rates.size(), 2u) << "the bit rate should vary";
    }
    // The expected length comes from the frames in the file, not from the seconds asked for,
    // because an encoder writes whole frames: 3.3 seconds at 44100 Hz are 145530 samples, which is
    // no multiple of 1152. Reading frames[0] relies on the check above that the walk found any.
    const std::uint64_t frames = walk.frames.size() * walk.frames[0].samplesPerFrame;
    testmp3::Decoded decoded = testmp3::Decode(mp3);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // A full decode has to agree with the frame walk first, so that the expected number rests on
    // two separate counts.
    ASSERT_EQ(decoded.Frames(), frames);

    std::string path = Write(std::string(c.name) + ".mp3", mp3);
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h);
    // Decoded sound is 16-bit, so each sample takes 2 bytes per channel: 100 frames of 1152
    // samples in stereo would be 460800 bytes.
    EXPECT_EQ(length, frames * c.spec.channels * 2);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, length),
                     static_cast<double>(frames) / c.spec.rate);
    BASS_CHANNELINFO info{};
    ASSERT_EQ(BASS_ChannelGetInfo(h, &info), -1);
    EXPECT_EQ(info.freq, static_cast<DWORD>(c.spec.rate));
    EXPECT_EQ(info.chans, static_cast<DWORD>(c.spec.channels));
    EXPECT_EQ(info.flags & BASS_SAMPLE_8BITS, 0u);
    EXPECT_EQ(info.ctype, 2u);
    BASS_StreamFree(h);
}

// Lets each case below stand on one line. The variable bit rate cases pass 0 for kbps.
testbass::Mp3Spec Spec(int rate, int channels, bool vbr, int kbps, double seconds) {
    testbass::Mp3Spec s;
    s.rate = rate;
    s.channels = channels;
    s.vbr = vbr;
    s.kbps = kbps;
    s.seconds = seconds;
    return s;
}

// The rates cover both frame sizes of MP3: 1152 samples at 44100 and 48000 Hz, 576 at 22050 and
// 11025 Hz. A length that assumed 1152 throughout would be double for the low rates.
INSTANTIATE_TEST_SUITE_P(
    NoInformationFrame, Mp3Length,
    ::testing::Values(Mp3Case{"cbr_44100_stereo", Spec(44100, 2, false, 128, 3.3)},
                      Mp3Case{"vbr_44100_stereo", Spec(44100, 2, true, 0, 4.1)},
                      Mp3Case{"vbr_44100_mono", Spec(44100, 1, true, 0, 2.2)},
                      Mp3Case{"cbr_48000_stereo", Spec(48000, 2, false, 192, 1.7)},
                      Mp3Case{"cbr_22050_mono", Spec(22050, 1, false, 32, 2.5)},
                      Mp3Case{"vbr_11025_mono", Spec(11025, 1, true, 0, 3.0)}),
    [](const ::testing::TestParamInfo<Mp3Case>& p) { return std::string(p.param.name); });

// The content decides, not the name.
TEST_F(VirtualOutputTest, AnMp3NamedWavIsStillAnMp3) {
    std::string path = Write("really-mp3.wav", testbass::EncodeMp3(Spec(44100, 2, false, 128, 1)));
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    // A type chosen by the file's extension would be 1 here.
    EXPECT_EQ(info.ctype, 2u);
    BASS_StreamFree(h);
}

// --- Files that are no stream, or a broken one ---

struct BadFile {
    // The extension is part of the case: the empty and random files come once as .wav and once as
    // .mp3, and the test name keeps the two apart.
    const char* name;
    std::function<void(const std::string& path)> make;
    // kNone: opening must give 0. kNoneOrShort: either 0 or a stream of less than two seconds.
    // kStream: a stream must open.
    enum { kNone, kNoneOrShort, kStream } expect;
    QWORD length;  // for kStream: the length, or 0 for "no more than the intact part"
};

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The multiplication
// wraps at 32 bits, and the byte is taken from bit 16 up because the lowest bits of such a
// generator repeat quickly. Seed 7 first becomes 3429651764 and yields 108.
std::vector<std::uint8_t> Random(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

// 22050 frames of 4 bytes, 88200 bytes in all, built on the first call and shared by the cases
// that use it.
const std::vector<std::uint8_t>& HalfSecondStereo() {
    static const auto pcm = testbass::Pattern(2, 16, 22050);
    return pcm;
}

std::vector<BadFile> AllBadFiles() {
    using testbass::WavFile;
    using testbass::WriteBytes;
    return {
        {"truncated.wav",  // the header says two seconds, half a second is there
         [](const std::string& p) {
             // The header claims 352800 bytes and 88200 follow; the length has to be what is
             // there.
             WriteBytes(p, WavFile(44100, 2, 16, HalfSecondStereo(), 44100 * 4 * 2));
         },
         BadFile::kStream, 22050 * 4},
        {"half-frame.wav",  // cut inside a frame
         [](const std::string& p) {
             // Behind the 44 header bytes stay 4001 bytes of sound: 1000 whole frames and one
             // byte, which must not count. The header still claims the full 88200.
             WriteBytes(p, WavFile(44100, 2, 16, HalfSecondStereo()).substr(0, 44 + 4001));
         },
         BadFile::kStream, 1000 * 4},
        {"claims-4GiB.wav",
         [](const std::string& p) {
             // The largest multiple of the 4-byte frame that a 32-bit size can hold. Adding the 44
             // header bytes to it in 32 bits would wrap round to 40.
             WriteBytes(p, WavFile(44100, 2, 16, HalfSecondStereo(), 0xFFFFFFFCll));
         },
         BadFile::kStream, 22050 * 4},
        {"header-only.wav", [](const std::string& p) { WriteBytes(p, WavFile(44100, 2, 16, {})); },
         BadFile::kNoneOrShort, 0},
        {"cut-header.wav",
         [](const std::string& p) {
             // 30 bytes end inside the format fields, which take up bytes 20 to 35, so neither a
             // whole format nor any samples can be read.
             WriteBytes(p, WavFile(44100, 2, 16, HalfSecondStereo()).substr(0, 30));
         },
         BadFile::kNone, 0},
        {"riff-text.wav",
         [](const std::string& p) { WriteBytes(p, std::string("RIFF\x10\0\0\0hello, world", 20)); },
         BadFile::kNone, 0},
        {"empty.wav", [](const std::string& p) { WriteBytes(p, std::string()); }, BadFile::kNone,
         0},
        {"empty.mp3", [](const std::string& p) { WriteBytes(p, std::string()); }, BadFile::kNone,
         0},
        {"three-bytes.mp3",
         [](const std::string& p) { WriteBytes(p, std::string("\xFF\xFB\x90")); }, BadFile::kNone,
         0},
        {"random.mp3", [](const std::string& p) { WriteBytes(p, Random(65536, 7)); },
         BadFile::kNoneOrShort, 0},
        {"random.wav", [](const std::string& p) { WriteBytes(p, Random(65536, 8)); },
         BadFile::kNoneOrShort, 0},
        {"text.mp3", [](const std::string& p) { WriteBytes(p, std::string(5000, 'a')); },
         BadFile::kNone, 0},
        {"broken-frame.mp3",  // a stretch of the middle overwritten
         [](const std::string& p) {
             auto mp3 = testbass::EncodeMp3(Spec(44100, 2, false, 128, 3.0));
             auto junk = Random(700, 9);
             // A frame at 128 kbit/s and 44100 Hz is about 418 bytes, so 700 bytes of junk damage
             // at least two in a row, and the decoder has to find the next intact one by itself.
             std::copy(junk.begin(), junk.end(), mp3.begin() + mp3.size() / 2);
             WriteBytes(p, mp3);
         },
         BadFile::kStream, 0},
        {"cut-frame.mp3",  // the last frame cut short
         [](const std::string& p) {
             auto mp3 = testbass::EncodeMp3(Spec(44100, 2, false, 128, 1.0));
             // 200 bytes are less than one frame of about 418, so only the last one is hurt.
             mp3.resize(mp3.size() - 200);
             WriteBytes(p, mp3);
         },
         BadFile::kStream, 0},
        {"sparse-5TiB.mp3",  // zeros all the way
         [](const std::string& p) {
             WriteBytes(p, std::string());
             // The file is extended without writing its zeros. The 5 is widened before the shift,
             // since 5 << 40 does not fit an int. Reading it all could not finish within the
             // test's two seconds, so the search for a first frame has to give up early.
             ASSERT_EQ(::truncate(p.c_str(), off_t{5} << 40), 0);
         },
         BadFile::kNone, 0},
        {"missing.wav", [](const std::string&) {}, BadFile::kNone, 0},
    };
}

class BadFiles : public VirtualOutputTest, public ::testing::WithParamInterface<BadFile> {};

// Each opens quickly to no stream or a valid one, and a valid one plays to its end.
TEST_P(BadFiles, GiveNoStreamOrOneThatPlaysToItsEnd) {
    const BadFile& c = GetParam();
    const std::string path = dir / c.name;
    c.make(path);
    // The clock starts after the file has been made, so only the opening is timed.
    auto start = std::chrono::steady_clock::now();
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    if (c.expect == BadFile::kNone) {
        EXPECT_EQ(h, 0u);
        return;
    }
    if (c.expect == BadFile::kStream) {
        ASSERT_NE(h, 0u);
    }
    // Only kNoneOrShort can get here without a stream, and for it a refusal is a valid result.
    if (h == 0) return;
    const QWORD length = BASS_ChannelGetLength(h);
    ASSERT_NE(length, kNoLength);
    // A length of 0 in the table skips the exact checks, here and after the playback; what remains
    // is that no more is heard than the stream reported.
    if (c.length != 0) {
        EXPECT_EQ(length, c.length);
    }
    // Random bytes can look like a few frames by chance, so a short stream is accepted, but not
    // one with a length estimated from the file's size.
    if (c.expect == BadFile::kNoneOrShort) {
        EXPECT_LT(BASS_ChannelBytes2Seconds(h, length), 2.0);
    }
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    ASSERT_TRUE(PlayOut(h, 20000));
    EXPECT_LE(bass_virtual::Heard(h).size(), length);
    if (c.length != 0) {
        EXPECT_EQ(bass_virtual::Heard(h).size(), length);
    }
    EXPECT_EQ(BASS_StreamFree(h), -1);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFiles, ::testing::ValuesIn(AllBadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& p) {
                             // Turns the file name into a valid test name: claims-4GiB.wav becomes
                             // claims_4GiB_wav. The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string n = p.param.name;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

TEST_F(VirtualOutputTest, FoldersAndNoPathGiveNoStream) {
    EXPECT_EQ(BASS_StreamCreateFile(0, dir.path().c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(0, nullptr, 0, 0, 0), 0u);
    // Memory streams and parts of files are not offered.
    std::string path = Write("a.wav", testbass::WavFile(8000, 1, 8, testbass::Pattern(1, 8, 80)));
    EXPECT_EQ(BASS_StreamCreateFile(-1, path.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(0, path.c_str(), 4, 0, 0), 0u);
    // The same file opens with plain arguments, which shows that the two refusals above came from
    // the arguments and not from the file.
    EXPECT_NE(BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0), 0u);
}

// --- Handles ---

TEST_F(VirtualOutputTest, UnknownAndFreedHandlesAreRefusedWithoutHarm) {
    std::string path =
        Write("a.wav", testbass::WavFile(22050, 1, 16, testbass::Pattern(1, 16, 22050)));
    HSTREAM freed = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(freed, 0u);
    // The stream is freed while it plays, so freeing has to take down its output too, as checked
    // below.
    ASSERT_EQ(BASS_ChannelPlay(freed, -1), -1);
    ASSERT_EQ(BASS_StreamFree(freed), -1);
    EXPECT_FALSE(bass_virtual::HasOutput(freed));

    // The value a failed open returns, a handle already freed, a number not handed out, and all
    // bits set.
    for (DWORD h : {0u, freed, freed + 1000, 0xFFFFFFFFu}) {
        SCOPED_TRACE(h);
        std::uint8_t buffer[16] = {};
        BASS_CHANNELINFO info{};
        DWORD freq = 0;
        // Each call has its own way to refuse: all bits set for length, position and data, a
        // negative number of seconds, 0 for the commands, and "stopped" for the state, so that a
        // loop waiting for the end also finishes.
        EXPECT_EQ(BASS_ChannelGetLength(h), kNoLength);
        EXPECT_EQ(BASS_ChannelGetPosition(h), kNoLength);
        EXPECT_LT(BASS_ChannelBytes2Seconds(h, 1000), 0);
        EXPECT_EQ(BASS_ChannelSetPosition(h, 0), 0);
        EXPECT_EQ(BASS_ChannelGetInfo(h, &info), 0);
        EXPECT_EQ(BASS_ChannelGetAttributes(h, &freq, nullptr, nullptr), 0);
        EXPECT_EQ(BASS_ChannelPlay(h, -1), 0);
        EXPECT_EQ(BASS_ChannelPause(h), 0);
        EXPECT_EQ(BASS_ChannelStop(h), 0);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetData(h, buffer, sizeof buffer), 0xFFFFFFFFu);
        EXPECT_EQ(BASS_StreamFree(h), 0);
    }

    // A freed handle's number is never given out again.
    std::set<HSTREAM> seen{freed};
    // Every second stream is freed and the others stay open, so a new handle is compared with both
    // freed and living ones. The insert reports false when the number was seen before.
    for (int i = 0; i < 20; ++i) {
        HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(seen.insert(h).second) << h;
        if (i % 2 == 0) BASS_StreamFree(h);
    }
}

}  // namespace
