// The encoder library on the real libmp3lame: the record read byte by byte, the streams it gives,
// and the records and calls it refuses.
#include "platform/lame_enc/lame_enc.h"

#include <cpuid.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/mp3.h"

namespace {

// The record as the program fills it, written as raw bytes at the offsets of the layout.
struct Record {
    // Bytes start at zero, so a field that no helper writes reads as 0: flags off, output rate
    // unset, VBR method 0.
    std::array<std::uint8_t, 331> bytes{};

    // Stores the value lowest byte first whatever the host's byte order: 44100 is 0xAC44, so
    // offset 12 gets 44 AC 00 00. The offset is not checked; the last one that fits is 327.
    void Put32(std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Same byte order as Put32: 0xFD02 at offset 92 puts 02 at 92 and FD at 93.
    void Put16(std::size_t offset, std::uint16_t v) {
        bytes[offset] = static_cast<std::uint8_t>(v);
        bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // The pointer looks into this object's own array, so the Record must outlive the call it is
    // passed to. The array has byte alignment, which suffices because a BE_CONFIG of 331 bytes, an
    // odd prime size, can only be packed to alignment 1.
    BE_CONFIG* Config() { return reinterpret_cast<BE_CONFIG*>(bytes.data()); }
};

// A constant bit rate record: 44100 Hz stereo, 128 kbit/s, quality 2, reservoir off.
Record Cbr(std::uint32_t rate = 44100, std::int32_t mode = 0, std::uint32_t kbps = 128) {
    // These first three fields decide whether the record is accepted as a form at all: form 256,
    // version 1, and a size of exactly 331. The BadRecord cases change them one at a time and
    // expect BE_ERR_INVALID_FORMAT.
    Record r;
    r.Put32(0, 256);
    r.Put32(4, 1);
    r.Put32(8, 331);
    r.Put32(12, rate);
    // Output rate 0 asks for no particular rate; the header cases then expect frames at the input
    // rate. The Resampled case puts 22050 here instead.
    r.Put32(16, 0);
    // A negative mode wraps, so -1 is stored as 0xFFFFFFFF and reads back as -1 through a signed
    // field.
    r.Put32(20, static_cast<std::uint32_t>(mode));
    r.Put32(24, kbps);
    // The maximum bit rate. It stays at 320 in a constant rate record, whose frames are still
    // expected at kbps alone; Vbr overwrites it.
    r.Put32(28, 320);
    r.Put32(32, 0xFFFFFFFF);  // no preset
    r.Put32(36, 1);
    r.Put32(84, 0xFFFFFFFF);  // bit reservoir off
    // The low byte is the quality, 2, and the high byte its bitwise complement, 0xFD. Without a
    // matching pair the quality is ignored, as QualityNeedsItsComplement shows.
    r.Put16(92, 0xFD02);
    return r;
}

// Builds on Cbr, whose bit rate field at offset 24 now serves as the minimum. The maximum goes to
// 28, the VBR flag to 68 and the VBR quality to 72; the method at 80 stays 0 unless a caller such
// as Abr sets it. A quality of -1 is stored as 0xFFFFFFFF, so a refused negative value can be
// tested too.
Record Vbr(std::uint32_t minKbps, std::uint32_t maxKbps, std::int32_t quality,
           std::int32_t mode = 0) {
    Record r = Cbr(44100, mode, minKbps);
    r.Put32(28, maxKbps);
    r.Put32(68, 0xFFFFFFFF);
    r.Put32(72, static_cast<std::uint32_t>(quality));
    return r;
}

// Interleaved sines: 440 Hz on the left, 660 Hz on the right (mono: 440 Hz).
std::vector<std::int16_t> Sines(std::uint32_t rate, int channels, double seconds) {
    // The fraction is cut off: 11025 Hz for 0.5 seconds gives 5512 frames, not 5512.5. A frame
    // here is one sample per channel, so the vector holds frames times channels values.
    std::size_t frames = static_cast<std::size_t>(rate * seconds);
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double f = c == 0 ? 440.0 : 660.0;
            // An amplitude of 16000 is about half of the 16-bit range, which leaves headroom
            // against clipping. RoundTrip relies on the same number when it checks the decoded
            // loudness.
            s[i * channels + c] = static_cast<std::int16_t>(
                std::nearbyint(16000.0 * std::sin(2 * std::numbers::pi * f * i / rate)));
        }
    }
    return s;
}

// What one run of Encode gives back. When init is not BE_ERR_SUCCESSFUL the mp3 stays empty, so
// tests check init first. largestOutput covers the chunk calls and leaves out the bytes of the
// final flush.
struct Encoded {
    BE_ERR init = 0;
    std::uint32_t chunk = 0;
    std::uint32_t bufferSize = 0;
    std::uint32_t largestOutput = 0;
    std::vector<std::uint8_t> mp3;
};

// Opens a stream, feeds the samples one chunk at a time, flushes and closes.
Encoded Encode(Record r, const std::vector<std::int16_t>& samples) {
    // The record is taken by value because Config needs a non-const object, and so the test
    // parameters stay untouched.
    Encoded e;
    HBE_STREAM stream = 0;
    e.init = beInitStream(r.Config(), &e.chunk, &e.bufferSize, &stream);
    if (e.init != BE_ERR_SUCCESSFUL) return e;
    std::vector<std::uint8_t> out(e.bufferSize);
    // The chunk size counts samples over all channels together: 2304 for 44100 Hz stereo is 1152
    // per channel.
    std::vector<std::int16_t> chunk(e.chunk);
    for (std::size_t at = 0; at < samples.size(); at += e.chunk) {
        // The last chunk may be short. Half a second of 44100 Hz stereo is 44100 samples: 19 full
        // chunks of 2304 make 43776, and the last call passes 324. Older samples remain behind
        // those in the buffer, but n keeps them out of the call.
        std::size_t n = std::min<std::size_t>(e.chunk, samples.size() - at);
        std::copy_n(samples.begin() + static_cast<long>(at), n, chunk.begin());
        std::uint32_t bytes = 0;
        BE_ERR err =
            beEncodeChunk(stream, static_cast<std::uint32_t>(n), chunk.data(), out.data(), &bytes);
        EXPECT_EQ(err, BE_ERR_SUCCESSFUL);
        // Leaves the loop rather than the function, so a stream that failed in mid-run is still
        // flushed and closed and does not keep its place in the stream table.
        if (err != BE_ERR_SUCCESSFUL) break;
        e.largestOutput = std::max(e.largestOutput, bytes);
        e.mp3.insert(e.mp3.end(), out.begin(), out.begin() + bytes);
    }
    std::uint32_t bytes = 0;
    // The flush gives the frames the encoder still holds back. It has to come before the close,
    // and its bytes belong at the end of the stream.
    EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    e.mp3.insert(e.mp3.end(), out.begin(), out.begin() + bytes);
    EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
    return e;
}

// main_data_begin of a layer III frame: 0 when the frame uses no bytes of earlier frames.
unsigned MainDataBegin(const std::vector<std::uint8_t>& mp3, const testmp3::FrameHeader& f) {
    // The side information follows the 4-byte frame header and, when the frame is protected, a
    // 2-byte CRC.
    std::size_t side = f.offset + 4 + (f.crc ? 2 : 0);
    unsigned v = (mp3[side] << 8) | mp3[side + 1];
    // The field sits at the top of the side information, 9 bits wide in MPEG-1 (version 10) and 8
    // bits in the lower versions. Bytes 01 80 give 0x0180: shifted by 7 that is 3, shifted by 8 it
    // is 1.
    return f.version == 10 ? v >> 7 : v >> 8;
}

// --- The tests ---

TEST(BeConfigLayout, FieldsSitAtTheirOffsets) {
    // The other tests write fields by bare numbers, so a field that moves in the struct shows up
    // here by name rather than as a puzzling encoder result elsewhere. Offsets such as 16, 44 and
    // 84 are covered by the behaviour tests instead.
    EXPECT_EQ(offsetof(BE_CONFIG, dwConfig), 0u);
    EXPECT_EQ(offsetof(BE_CONFIG, dwStructSize), 8u);
    EXPECT_EQ(offsetof(BE_CONFIG, dwSampleRate), 12u);
    EXPECT_EQ(offsetof(BE_CONFIG, dwBitrate), 24u);
    EXPECT_EQ(offsetof(BE_CONFIG, dwMaxBitrate), 28u);
    EXPECT_EQ(offsetof(BE_CONFIG, bPrivate), 48u);
    EXPECT_EQ(offsetof(BE_CONFIG, bCRC), 52u);
    EXPECT_EQ(offsetof(BE_CONFIG, bCopyright), 56u);
    EXPECT_EQ(offsetof(BE_CONFIG, bOriginal), 60u);
    EXPECT_EQ(offsetof(BE_CONFIG, bEnableVBR), 68u);
    EXPECT_EQ(offsetof(BE_CONFIG, nVBRQuality), 72u);
    EXPECT_EQ(offsetof(BE_CONFIG, nVbrMethod), 80u);
    EXPECT_EQ(offsetof(BE_CONFIG, bStrictIso), 88u);
    // An odd size is possible only without padding, neither between the fields nor at the end.
    EXPECT_EQ(sizeof(BE_CONFIG), 331u);
}

// Settings written as bytes at their offsets show up in every frame header the stream gives.
struct HeaderCase {
    // Becomes the last part of the test's name, so it must consist of letters and digits and be
    // unique within the list.
    const char* name;
    Record record;
    int channels;  // of the samples fed
    // The chunk size expected from beInitStream: 1152 samples per channel for MPEG-1, 576 for the
    // lower versions, times the channels. The output rate counts, not the input rate: Resampled
    // takes 44100 Hz stereo but gives 22050 Hz, hence 2 * 576 = 1152.
    std::uint32_t chunk;
    // The version is ten times the MPEG number: 10, 20 or 25. The mode is the header's channel
    // mode, 0 stereo, 1 joint stereo, 2 dual channel and 3 mono.
    int version, sampleRate, bitrate, mode;
    bool crc, privateBit, copyright, original;
    int emphasis;
};

class RecordReadByOffset : public testing::TestWithParam<HeaderCase> {};

TEST_P(RecordReadByOffset, FrameHeadersCarryTheSettings) {
    const HeaderCase& c = GetParam();
    // Reads the input rate back from the raw record, so the samples match whatever the case wrote
    // there: 0x44 | 0xAC << 8 is 44100. Three bytes are enough for rates up to 16777215.
    std::uint32_t inRate =
        c.record.bytes[12] | (c.record.bytes[13] << 8) | (c.record.bytes[14] << 16);
    Encoded e = Encode(c.record, Sines(inRate, c.channels, 0.5));
    ASSERT_EQ(e.init, BE_ERR_SUCCESSFUL);
    EXPECT_EQ(e.chunk, c.chunk);
    testmp3::FrameWalk w = testmp3::WalkFrames(e.mp3);
    ASSERT_TRUE(w.complete);
    // Without this check an empty stream would pass, since the loop below would have nothing to
    // compare.
    ASSERT_FALSE(w.frames.empty());
    for (const auto& f : w.frames) {
        // The assertions end the test at the first frame that differs; a wrong setting would
        // otherwise be reported again for frame after frame.
        ASSERT_EQ(f.version, c.version) << "at " << f.offset;
        ASSERT_EQ(f.sampleRate, c.sampleRate);
        ASSERT_EQ(f.bitrate, c.bitrate);
        ASSERT_EQ(f.mode, c.mode);
        ASSERT_EQ(f.crc, c.crc);
        ASSERT_EQ(f.privateBit, c.privateBit);
        ASSERT_EQ(f.copyright, c.copyright);
        ASSERT_EQ(f.original, c.original);
        ASSERT_EQ(f.emphasis, c.emphasis);
    }
}

// Works on its own copy, so calls can be nested to change several fields, and the later write wins
// where two touch the same offset.
Record With(Record r, std::size_t offset, std::uint32_t v) {
    r.Put32(offset, v);
    return r;
}

// Each case departs from the plain Cbr record in few fields, so a failure points to the field
// concerned. Flags are written as 0xFFFFFFFF, a true value with all bits set, and must still come
// out as the single header bit. Mode 3 goes with one channel of samples, the other modes with two.
INSTANTIATE_TEST_SUITE_P(
    Settings, RecordReadByOffset,
    testing::Values(HeaderCase{"Stereo128", Cbr(), 2, 2304, 10, 44100, 128, 0, false, false, false,
                               false, 0},
                    HeaderCase{"Joint192", Cbr(44100, 1, 192), 2, 2304, 10, 44100, 192, 1, false,
                               false, false, false, 0},
                    HeaderCase{"DualChannel", Cbr(44100, 2, 160), 2, 2304, 10, 44100, 160, 2, false,
                               false, false, false, 0},
                    HeaderCase{"Mono64", Cbr(44100, 3, 64), 1, 1152, 10, 44100, 64, 3, false, false,
                               false, false, 0},
                    HeaderCase{"Crc", With(Cbr(), 52, 0xFFFFFFFF), 2, 2304, 10, 44100, 128, 0, true,
                               false, false, false, 0},
                    HeaderCase{"PrivateAsStored", With(Cbr(), 48, 0xFFFFFFFF), 2, 2304, 10, 44100,
                               128, 0, false, true, false, false, 0},
                    HeaderCase{"Copyright", With(Cbr(), 56, 0xFFFFFFFF), 2, 2304, 10, 44100, 128, 0,
                               false, false, true, false, 0},
                    HeaderCase{"Original", With(Cbr(), 60, 0xFFFFFFFF), 2, 2304, 10, 44100, 128, 0,
                               false, false, false, true, 0},
                    HeaderCase{"Emphasis", With(Cbr(), 44, 1), 2, 2304, 10, 44100, 128, 0, false,
                               false, false, false, 1},
                    HeaderCase{"Rate48000", Cbr(48000), 2, 2304, 10, 48000, 128, 0, false, false,
                               false, false, 0},
                    // The rate decides the MPEG version, whatever dwMpegVersion says.
                    HeaderCase{"Rate22050IsMpeg2", Cbr(22050, 0, 64), 2, 1152, 20, 22050, 64, 0,
                               false, false, false, false, 0},
                    HeaderCase{"Rate11025IsMpeg25", Cbr(11025, 3, 32), 1, 576, 25, 11025, 32, 3,
                               false, false, false, false, 0},
                    HeaderCase{"Resampled", With(Cbr(44100, 0, 64), 16, 22050), 2, 1152, 20, 22050,
                               64, 0, false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two seconds of sines through the encoder and back through libmpg123.
struct RoundTripCase {
    const char* name;
    Record record;
    int channels;
    bool vbr;
    // The range the frames must keep to. For constant rate cases both numbers are equal and the
    // minimum is the one compared.
    int minKbps, maxKbps;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToTheSameLengthAndPitch) {
    const RoundTripCase& c = GetParam();
    std::vector<std::int16_t> pcm = Sines(44100, c.channels, 2.0);
    Encoded e = Encode(c.record, pcm);
    ASSERT_EQ(e.init, BE_ERR_SUCCESSFUL);

    // Nothing but frames: a frame sync at byte 0, no information frame, no tag.
    ASSERT_GE(e.mp3.size(), 4u);
    EXPECT_EQ(e.mp3[0], 0xFF);
    // A frame sync is 11 set bits: the whole first byte and the top three bits of the second.
    EXPECT_EQ(e.mp3[1] & 0xE0, 0xE0);
    EXPECT_FALSE(testmp3::HasInfoFrame(e.mp3));
    EXPECT_FALSE(testmp3::HasTag(e.mp3));
    testmp3::FrameWalk w = testmp3::WalkFrames(e.mp3);
    ASSERT_TRUE(w.complete);

    std::set<int> rates;
    for (const auto& f : w.frames) {
        rates.insert(f.bitrate);
        // Cbr switches the reservoir off at offset 84 and Vbr inherits that, so every frame must
        // carry its own audio data completely.
        EXPECT_EQ(MainDataBegin(e.mp3, f), 0u) << "frame at " << f.offset << " uses the reservoir";
    }
    if (c.vbr) {
        // More than one bit rate shows that the rate really varies; a constant stream inside the
        // range would pass the two checks that follow.
        EXPECT_GT(rates.size(), 1u);
        EXPECT_GE(*rates.begin(), c.minKbps);
        EXPECT_LE(*rates.rbegin(), c.maxKbps);
    } else {
        EXPECT_EQ(rates, std::set<int>{c.minKbps});
    }

    testmp3::Decoded d = testmp3::Decode(e.mp3);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, c.channels);
    // The decoder gives whole frames: the input behind the codec's delay, then padding.
    EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), pcm.size() / c.channels)) << d.Frames();

    std::vector<std::int16_t> left = d.Channel(0);
    // Takes one second of audio starting 0.1 second in, past the codec's delay and the onset of
    // the tone. This needs 48510 decoded frames; the input has 88200.
    std::vector<std::int16_t> middle(left.begin() + 4410, left.begin() + 4410 + 44100);
    EXPECT_NEAR(testmp3::ToneFrequency(middle, 44100), 440.0, 2.0);
    // The RMS of a sine is its peak over the square root of 2, here about 11314, so values from
    // roughly 9814 to 12814 pass. A lost or doubled level would fall outside.
    EXPECT_NEAR(testmp3::Rms(middle), 16000 / std::numbers::sqrt2, 1500);
    if (c.channels == 2) {
        std::vector<std::int16_t> right = d.Channel(1);
        std::vector<std::int16_t> r(right.begin() + 4410, right.begin() + 4410 + 44100);
        // The right channel has its own pitch, so channels that were swapped or mixed down to one
        // would be noticed.
        EXPECT_NEAR(testmp3::ToneFrequency(r, 44100), 660.0, 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RoundTrip,
    testing::Values(RoundTripCase{"StereoCbr", Cbr(44100, 0, 128), 2, false, 128, 128},
                    RoundTripCase{"JointStereoCbr", Cbr(44100, 1, 192), 2, false, 192, 192},
                    RoundTripCase{"MonoCbr", Cbr(44100, 3, 96), 1, false, 96, 96},
                    RoundTripCase{"StereoVbr", Vbr(32, 320, 2), 2, true, 32, 320},
                    RoundTripCase{"StereoVbrNarrow", Vbr(112, 192, 4), 2, true, 112, 192},
                    RoundTripCase{"MonoVbr", Vbr(32, 160, 5, 3), 1, true, 32, 160}),
    [](const auto& info) { return std::string(info.param.name); });

// Silence would be coded below the minimum if the encoder were left to itself, and so would
// everything if it chose an output rate that cannot carry the minimum (as it does for quality 9):
// every frame keeps within the range asked for, the silent ones included. A low input rate still
// caps the maximum at what its MPEG version allows.
TEST(EncoderOptions, VariableRateKeepsItsMinimumOnSilence) {
    struct Case {
        const char* name;
        Record record;
        std::uint32_t rate;
        int channels;
        // The limits expected in the frames, which need not be those in the record: the 22050 Hz
        // case asks for 320 but may reach no more than 160, the highest layer III rate of MPEG-2.
        int minKbps, maxKbps;
        bool toneFirst;
    };
    for (const Case& c : {
             Case{"stereo 128-320", Vbr(128, 320, 2), 44100, 2, 128, 320, false},
             Case{"stereo 128-320 after a tone", Vbr(128, 320, 2), 44100, 2, 128, 320, true},
             Case{"mono 96-192", Vbr(96, 192, 4, 3), 44100, 1, 96, 192, false},
             Case{"stereo 224-256, quality 9", Vbr(224, 256, 9), 44100, 2, 224, 256, true},
             Case{"mono 22050 Hz, 128-320", With(Vbr(128, 320, 2, 3), 12, 22050), 22050, 1, 128,
                  160, true},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> pcm;
        if (c.toneFirst) pcm = Sines(c.rate, c.channels, 0.5);
        // Appends two seconds of silence behind the tone, if there is one; resize keeps the
        // samples already present. For 44100 Hz stereo that is 176400 zeros.
        pcm.resize(pcm.size() + c.rate * 2 * c.channels, 0);
        Encoded e = Encode(c.record, pcm);
        ASSERT_EQ(e.init, BE_ERR_SUCCESSFUL);
        testmp3::FrameWalk w = testmp3::WalkFrames(e.mp3);
        ASSERT_TRUE(w.complete);
        // Two seconds make about 76 frames, both at 44100 Hz with 1152 samples a frame and at
        // 22050 Hz with 576. The lower bound merely ensures that enough silent frames are
        // examined.
        ASSERT_GT(w.frames.size(), 30u);
        // The output must stay at the input rate; a lowered rate could change the MPEG version and
        // with it the bit rates available.
        EXPECT_EQ(w.frames[0].sampleRate, static_cast<int>(c.rate));
        for (const auto& f : w.frames) {
            ASSERT_GE(f.bitrate, c.minKbps) << "frame at " << f.offset;
            ASSERT_LE(f.bitrate, c.maxKbps) << "frame at " << f.offset;
        }
    }
}

TEST(EncoderOptions, ReservoirIsUsedWhenNotSwitchedOff) {
    // Zero at offset 84 leaves the reservoir on, the opposite of what Cbr sets.
    Record r = With(Cbr(), 84, 0);
    Encoded e = Encode(r, Sines(44100, 2, 1.0));
    ASSERT_EQ(e.init, BE_ERR_SUCCESSFUL);
    testmp3::FrameWalk w = testmp3::WalkFrames(e.mp3);
    bool borrowed = false;
    // One borrowing frame is enough. The first frame has nothing before it to borrow from, so not
    // every frame can be required to do so.
    for (const auto& f : w.frames) borrowed = borrowed || MainDataBegin(e.mp3, f) != 0;
    EXPECT_TRUE(borrowed);
}

// With bWriteVBRHeader set the encoder keeps its first frame free for an information frame (a
// blank frame); with 0 the first frame already carries audio.
TEST(EncoderOptions, InformationFrameSpaceOnlyWhenAskedFor) {
    auto firstFrameBlank = [](const std::vector<std::uint8_t>& mp3) {
        testmp3::FrameHeader f;
        if (!testmp3::ParseHeader(mp3, 0, f)) return false;
        // The 4 header bytes are skipped because the sync bits in them are never zero; the frame
        // length includes them.
        return std::all_of(mp3.begin() + 4, mp3.begin() + static_cast<long>(f.length),
                           [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_FALSE(firstFrameBlank(Encode(Cbr(), Sines(44100, 2, 0.5)).mp3));
    EXPECT_TRUE(firstFrameBlank(Encode(With(Cbr(), 64, 1), Sines(44100, 2, 0.5)).mp3));
}

// The quality counts only with its complement in the high byte; otherwise the encoder's own
// default applies (quality 3).
TEST(EncoderOptions, QualityNeedsItsComplement) {
    std::vector<std::int16_t> pcm = Sines(44100, 2, 1.0);
    // Encodes the same samples with nothing but the quality word changed, so any difference
    // between two results comes from that word.
    auto withQuality = [&](std::uint16_t q) {
        Record r = Cbr();
        r.Put16(92, q);
        Encoded e = Encode(r, pcm);
        EXPECT_EQ(e.init, BE_ERR_SUCCESSFUL);
        return e.mp3;
    };
    // Both words are valid pairs: the complement of 0x02 is 0xFD and that of 0x09 is 0xF6.
    std::vector<std::uint8_t> q2 = withQuality(0xFD02), q9 = withQuality(0xF609);
    std::vector<std::uint8_t> q3 = withQuality(0xFC03);
    // Shows first that the quality affects the bytes at all. If all qualities gave the same
    // stream, the comparisons with q3 below would prove nothing.
    EXPECT_NE(q2, q9);
    EXPECT_NE(q2, q3);
    EXPECT_EQ(withQuality(0x0002), q3);  // no complement
    // Quality 0 is not taken from a zeroed field either; its valid form would be 0xFF00.
    EXPECT_EQ(withQuality(0x0000), q3);
    EXPECT_EQ(withQuality(0xFF02), q3);  // wrong complement
}

// The buffer the stream asks for holds what one chunk can give, even for noise at the highest
// rate and when the encoder resamples upwards.
TEST(EncoderOptions, OutputBufferHoldsTheWorstChunk) {
    // A fixed seed makes the noise the same on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    struct Case {
        Record record;
        std::uint32_t rate;
    };
    // The cases cover the highest layer III bit rate, input resampled from 8000 up to 48000 Hz,
    // where six output samples arise from each input sample, and input resampled down to 8000 Hz.
    for (Case c : {Case{Cbr(44100, 0, 320), 44100}, Case{Cbr(48000, 2, 320), 48000},
                   Case{With(Cbr(8000, 0, 320), 16, 48000), 8000},
                   Case{With(Cbr(44100, 0, 8), 16, 8000), 44100}}) {
        std::vector<std::int16_t> noise(c.rate * 2);
        for (auto& s : noise) s = static_cast<std::int16_t>(any(rng));
        Encoded e = Encode(c.record, noise);
        ASSERT_EQ(e.init, BE_ERR_SUCCESSFUL);
        EXPECT_GT(e.largestOutput, 0u);
        EXPECT_LE(e.largestOutput, e.bufferSize);
        EXPECT_GE(e.bufferSize, 7200u);  // what the flush may need
    }
}

TEST(EncoderOptions, ShortAndOddChunksAreTaken) {
    HBE_STREAM stream = 0;
    std::uint32_t chunk = 0, size = 0;
    Record r = Cbr();
    ASSERT_EQ(beInitStream(r.Config(), &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
    std::vector<std::int16_t> pcm = Sines(44100, 2, 0.1);
    std::vector<std::uint8_t> out(size);
    // Starts at a value other than 0, so the check below proves that the call with no samples
    // really wrote the count.
    std::uint32_t bytes = 99;
    // With a count of 0 there is nothing to read, so a null sample pointer is accepted; with
    // samples announced it is refused, as NullPointersGiveCodes shows.
    EXPECT_EQ(beEncodeChunk(stream, 0, nullptr, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(bytes, 0u);
    // One sample is half a stereo pair, and 777 is odd as well: the count need not be a multiple
    // of the channels.
    EXPECT_EQ(beEncodeChunk(stream, 1, pcm.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beEncodeChunk(stream, 777, pcm.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
}

#if defined(__x86_64__)
// Whether the upper halves of the AVX registers are in use (state component 2 of XINUSE);
// nothing where the processor cannot say.
std::optional<bool> UpperHalvesInUse() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The OSXSAVE bit has to be checked first, since xgetbv is an invalid instruction where the
    // system has not enabled it.
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return std::nullopt;
    }
    // Bit 2 of EAX in this leaf says that xgetbv accepts ECX = 1, the form that reports which
    // state components are in use.
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || (a & (1u << 2)) == 0) return std::nullopt;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & (1u << 2)) != 0;
}

// What Qt's start-up leaves behind in some processes: a 256-bit register with its upper half set.
void FillAnUpperHalf() {
    // Comparing a register with itself for equality sets all 256 bits and needs no input. The
    // clobber entry tells the compiler that the register's contents are gone.
    asm volatile("vpcmpeqd %%ymm2, %%ymm2, %%ymm2" ::: "xmm2");
}

// LAME's SSE code runs at a fraction of its speed while the upper halves are in use, so the
// library clears them before each call into the encoder.
TEST(EncoderCalls, LeaveTheUpperHalvesOfTheAvxRegistersUnused) {
    FillAnUpperHalf();
    // A true reading here proves that the probe can see a filled upper half. Otherwise the false
    // expected after each call would say nothing about the library, and the test is skipped.
    const std::optional<bool> before = UpperHalvesInUse();
    if (!before || !*before) GTEST_SKIP() << "the processor does not report its AVX state";
    HBE_STREAM stream = 0;
    std::uint32_t chunk = 0, size = 0;
    for (Record r : {Cbr(), Vbr(32, 320, 2)}) {
        ASSERT_EQ(beInitStream(r.Config(), &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
        std::vector<std::int16_t> pcm = Sines(44100, 2, 0.1);
        std::vector<std::uint8_t> out(size);
        std::uint32_t bytes = 0;
        // Filled again right before the call, because the setup in between may already have
        // cleared the state.
        FillAnUpperHalf();
        EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
        // An empty optional does not equal false either, so a probe that stopped answering would
        // fail the test.
        EXPECT_EQ(UpperHalvesInUse(), false) << "after a chunk";
        FillAnUpperHalf();
        EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
        EXPECT_EQ(UpperHalvesInUse(), false) << "after the flush";
        EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
    }
}
#endif

// Records the library cannot serve give an error code and open nothing.
struct BadRecordCase {
    const char* name;
    Record record;
    BE_ERR expected;
};

class BadRecord : public testing::TestWithParam<BadRecordCase> {};

TEST_P(BadRecord, IsRefusedWithACode) {
    Record r = GetParam().record;
    // The 7s are markers: a refused call must leave the handle as it was, so a caller cannot
    // mistake it for a new stream.
    std::uint32_t chunk = 7, size = 7;
    HBE_STREAM stream = 7;
    EXPECT_EQ(beInitStream(r.Config(), &chunk, &size, &stream), GetParam().expected);
    EXPECT_EQ(stream, 7u);
}

Record WithQuality(std::uint16_t q) {
    Record r = Cbr();
    r.Put16(92, q);
    return r;
}

// Average bit rate is VBR with method 4 and the average at offset 76, so the record starts from
// Vbr to have the VBR flag set.
Record Abr(std::uint32_t bps) {
    Record r = Vbr(32, 320, 2);
    r.Put32(80, 4);
    r.Put32(76, bps);
    return r;
}

// Each case spoils one aspect of a record that is otherwise accepted. A wrong form, version or
// size gives BE_ERR_INVALID_FORMAT; a value out of range within the right form gives
// BE_ERR_INVALID_FORMAT_PARAMETERS. QualityTen uses 0xF50A, whose bytes are true complements, so
// it is refused for the 10 and not passed over as a missing quality.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecord,
    testing::Values(
        BadRecordCase{"NotTheLameForm", With(Cbr(), 0, 0), BE_ERR_INVALID_FORMAT},
        BadRecordCase{"OtherVersion", With(Cbr(), 4, 2), BE_ERR_INVALID_FORMAT},
        BadRecordCase{"ShortSize", With(Cbr(), 8, 330), BE_ERR_INVALID_FORMAT},
        BadRecordCase{"LongSize", With(Cbr(), 8, 332), BE_ERR_INVALID_FORMAT},
        BadRecordCase{"NoRate", Cbr(0), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"OddOutputRate", With(Cbr(), 16, 12345), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"ModeFour", Cbr(44100, 4), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"NegativeMode", Cbr(44100, -1), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"NoBitrate", Cbr(44100, 0, 0), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"OffTableBitrate", Cbr(44100, 0, 100), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"TooHighBitrate", Cbr(44100, 0, 384), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"VbrMinAboveMax", Vbr(256, 128, 2), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"VbrQualityTen", Vbr(32, 320, 10), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"VbrNegativeQuality", Vbr(32, 320, -1), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"VbrOffTableMax", Vbr(32, 330, 2), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"VbrUnknownMethod", With(Vbr(32, 320, 2), 80, 9),
                      BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"AbrWithoutRate", Abr(0), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"Preset", With(Cbr(), 32, 5), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"MpegVersionTwo", With(Cbr(), 36, 2), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"EmphasisFour", With(Cbr(), 44, 4), BE_ERR_INVALID_FORMAT_PARAMETERS},
        BadRecordCase{"QualityTen", WithQuality(0xF50A), BE_ERR_INVALID_FORMAT_PARAMETERS}),
    [](const auto& info) { return std::string(info.param.name); });

// A record shorter than ours, in memory of exactly its own length: refused by its first fields,
// without a byte read past its end (the address sanitizer sees any).
TEST(ShortRecord, IsReadOnlyAsFarAsItsFieldsSayItGoes) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> fields;  // the record's first 32-bit fields, nothing more
    };
    // The cases end after form, version or size, so each of these must be judged before the next
    // is read. The last holds ten fields, which really are the 40 bytes it declares, and is
    // refused because 40 is not 331.
    for (const Case& c :
         {Case{"another form, dwConfig alone", {0}}, Case{"another form with its rate", {0, 44100}},
          Case{"another version", {256, 2}}, Case{"version 1 of 12 bytes", {256, 1, 12}},
          Case{"version 1 of 40 bytes", {256, 1, 40, 44100, 0, 0, 128, 320, 0, 1}}}) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.fields.size() * 4;
        // A block of exactly this length lets the address sanitizer catch a read directly behind
        // the last field.
        auto* bytes = static_cast<std::uint8_t*>(std::malloc(size));
        ASSERT_NE(bytes, nullptr);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<std::uint8_t>(c.fields[i] >> (8 * b));
        }
        std::uint32_t chunk = 7, bufferSize = 7;
        HBE_STREAM stream = 7;
        EXPECT_EQ(beInitStream(reinterpret_cast<BE_CONFIG*>(bytes), &chunk, &bufferSize, &stream),
                  BE_ERR_INVALID_FORMAT);
        EXPECT_EQ(stream, 7u);
        std::free(bytes);
    }
}

TEST(BadCalls, NullPointersGiveCodes) {
    Record r = Cbr();
    std::uint32_t chunk = 0, size = 0;
    HBE_STREAM stream = 0;
    // A missing record counts as a wrong form, while missing output pointers count as wrong
    // parameters.
    EXPECT_EQ(beInitStream(nullptr, &chunk, &size, &stream), BE_ERR_INVALID_FORMAT);
    EXPECT_EQ(beInitStream(r.Config(), nullptr, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(beInitStream(r.Config(), &chunk, nullptr, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(beInitStream(r.Config(), &chunk, &size, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);

    ASSERT_EQ(beInitStream(r.Config(), &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
    // Twice the chunk size, so the oversized count tried below still lies within the vector.
    std::vector<std::int16_t> pcm(chunk * 2);
    std::vector<std::uint8_t> out(size);
    std::uint32_t bytes = 0;
    EXPECT_EQ(beEncodeChunk(stream, chunk, nullptr, out.data(), &bytes),
              BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), nullptr, &bytes),
              BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), nullptr),
              BE_ERR_INVALID_FORMAT_PARAMETERS);
    // More than one chunk would not fit the output buffer the stream asked for.
    EXPECT_EQ(beEncodeChunk(stream, chunk + 2, pcm.data(), out.data(), &bytes),
              BE_ERR_INVALID_FORMAT_PARAMETERS);
    // A refused flush must not end the stream: the chunk encoded afterwards has to succeed.
    EXPECT_EQ(beDeinitStream(stream, nullptr, &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(beDeinitStream(stream, out.data(), nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    // The stream is still good after the refused calls.
    EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
    // There is no result to compare; the test passes when the call returns without a crash.
    beVersion(nullptr);
}

TEST(BadCalls, StreamsOutOfOrderOrGoneGiveInvalidHandle) {
    Record r = Cbr();
    std::uint32_t chunk = 0, size = 0;
    HBE_STREAM stream = 0;
    std::vector<std::uint8_t> out(16384);
    std::vector<std::int16_t> pcm(4608);
    std::uint32_t bytes = 0;
    for (HBE_STREAM made_up : {0u, 1u, 0x12345u, 0xFFFFFFFFu}) {
        EXPECT_EQ(beEncodeChunk(made_up, 2, pcm.data(), out.data(), &bytes), BE_ERR_INVALID_HANDLE);
        EXPECT_EQ(beDeinitStream(made_up, out.data(), &bytes), BE_ERR_INVALID_HANDLE);
        EXPECT_EQ(beCloseStream(made_up), BE_ERR_INVALID_HANDLE);
    }
    ASSERT_EQ(beInitStream(r.Config(), &chunk, &size, &stream), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    // After the flush the stream takes neither samples nor another flush, but it keeps its handle
    // until it is closed.
    EXPECT_EQ(beEncodeChunk(stream, 2, pcm.data(), out.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(beDeinitStream(stream, out.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beCloseStream(stream), BE_ERR_INVALID_HANDLE);

    // A new stream in the same slot does not answer to the old handle.
    HBE_STREAM next = 0;
    ASSERT_EQ(beInitStream(r.Config(), &chunk, &size, &next), BE_ERR_SUCCESSFUL);
    EXPECT_NE(next, stream);
    // The stale handle must not close the new stream; that the close of next succeeds afterwards
    // confirms it.
    EXPECT_EQ(beCloseStream(stream), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(beCloseStream(next), BE_ERR_SUCCESSFUL);
}

TEST(BadCalls, StreamTableRunsOutCleanly) {
    Record r = Cbr();
    std::uint32_t chunk = 0, size = 0;
    std::vector<HBE_STREAM> open;
    for (;;) {
        HBE_STREAM s = 0;
        BE_ERR err = beInitStream(r.Config(), &chunk, &size, &s);
        if (err != BE_ERR_SUCCESSFUL) {
            EXPECT_EQ(err, BE_ERR_NO_MORE_HANDLES);
            break;
        }
        open.push_back(s);
        // Ends the loop should the table never fill up.
        ASSERT_LT(open.size(), 10000u);
    }
    EXPECT_GE(open.size(), 8u);
    for (HBE_STREAM s : open) EXPECT_EQ(beCloseStream(s), BE_ERR_SUCCESSFUL);
    HBE_STREAM again = 0;
    // Closing must give the places back, so a new stream can be opened after the table was full.
    EXPECT_EQ(beInitStream(r.Config(), &chunk, &size, &again), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(beCloseStream(again), BE_ERR_SUCCESSFUL);
}

TEST(Version, ReportsTheLibraryAndTheEngine) {
    BE_VERSION v;
    // Filling with 0xAA, 170 per byte, exposes fields that the call leaves unwritten: the major
    // versions, the month's upper limit and the reserved byte would then fail.
    std::memset(&v, 0xAA, sizeof v);
    beVersion(&v);
    EXPECT_EQ(v.byDLLMajorVersion, 1);
    EXPECT_EQ(v.byMajorVersion, 3);
    EXPECT_GE(v.byMinorVersion, 99);
    EXPECT_GE(v.wYear, 2024);
    EXPECT_GE(v.byMonth, 1);
    EXPECT_LE(v.byMonth, 12);
    EXPECT_NE(std::string(v.zHomepage).find("http"), std::string::npos);
    EXPECT_EQ(v.btReserved[0], 0);
}

}  // namespace
