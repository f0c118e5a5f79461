/*
 * Feeds small PCM blocks to ProcessBlock and checks what it leaves in the shared Meter state:
 * decoded samples, peaks, clip flags, meter levels and chart scales. Blocks come straight from a
 * byte vector through Run or, in the last two tests, from the ring in Capture, where CurrentBuffer
 * picks the place. Chart sizes and View.Envelope decide how a peak turns into pixels. Levels carry
 * over from one call to the next, so the fixture resets the shared state around each test, and
 * tests that loop over cases zero the levels where an old one could win.
 */
#include "engine/Processing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/global.h"

namespace {

// Monitoring as the device open leaves it: arrays of 8820 entries, a 249 x 140 stream chart
// and a 251 x 141 waveform chart.
class ProcessBlockTest : public ::testing::Test {
  protected:
    // The reset comes first, since it would otherwise wipe the sizes set below it. The chart
    // height is the factor in the level and stream scales; the waveform chart's own width and
    // height go into the wave scales.
    void SetUp() override {
        ResetSharedState();
        Meter.LeftSamples.assign(8820, 0);
        Meter.RightSamples.assign(8820, 0);
        Meter.StreamChartHeight = 140;
        Meter.WaveChartWidth = 251;
        Meter.WaveChartHeight = 141;
    }
    void TearDown() override { ResetSharedState(); }

    // A 16-bit block from (left, right) frame values.
    static std::vector<std::uint8_t> Stereo16(const std::vector<std::pair<int, int>>& frames) {
        // Low byte first, in two's complement: -300 is 0xFED4 and is stored as D4 FE. Values
        // outside 16 bits would lose their upper bits here without notice.
        std::vector<std::uint8_t> bytes;
        for (auto [l, r] : frames) {
            for (int v : {l, r}) {
                bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
            }
        }
        return bytes;
    }
    // Picks the overload that takes the bytes as an argument; the one without a span reads Capture
    // instead. The frame count is passed apart from the block, so the undecoded formats can be
    // tried with any bytes.
    static void Run(const std::vector<std::uint8_t>& block, int frames, int bits, int channels) {
        ProcessBlock(std::span<const std::uint8_t>(block), frames, bits, channels);
    }
};

TEST_F(ProcessBlockTest, DecodesEachWidthAndChannelCount) {
    struct Case {
        int bits, channels;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int16_t> left, right;
    };
    // A 16-bit sample is taken as it stands, -32768 included. An 8-bit sample is the byte less
    // 127, so 127 is zero, 0 gives -127 and 255 gives 128. Mono fills both sides with the same
    // value.
    const Case cases[] = {
        {16, 2, {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, {0x1234, -32768}, {-1, 32767}},
        {16, 1, {0x01, 0x00, 0xFE, 0xFF}, {1, -2}, {1, -2}},
        {8, 2, {0, 255, 128, 127}, {-127, 1}, {128, 0}},
        {8, 1, {1, 254, 128}, {-126, 127, 1}, {-126, 127, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        // 999 appears in no case, so an entry that the decoder did not write can be told from one
        // it did, and nothing from the case before can pass for a result.
        Meter.LeftSamples.assign(8820, 999);
        Meter.RightSamples.assign(8820, 999);
        const int frames = static_cast<int>(c.left.size());
        Run(c.bytes, frames, c.bits, c.channels);
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(Meter.LeftSamples[i], c.left[i]) << "frame " << i;
            EXPECT_EQ(Meter.RightSamples[i], c.right[i]) << "frame " << i;
        }
        // Entries beyond the block keep what they held.
        EXPECT_EQ(Meter.LeftSamples[frames], 999);
        EXPECT_EQ(Meter.LeftSamples.size(), 8820u);
    }
}

// Clipping at this width starts at a magnitude of 127: byte 1 decodes to -126 and stays clear,
// while bytes 0 and 254 both reach 127 and set the flag.
TEST_F(ProcessBlockTest, EightBitBytesGivePeaksAndClipFlags) {
    struct Case {
        std::uint8_t byte;
        int sample, peak, clip;
    };
    const Case cases[] = {{0, -127, 127, 1},
                          {1, -126, 126, 0},
                          {128, 1, 1, 0},
                          {254, 127, 127, 1},
                          {255, 128, 128, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.byte));
        for (int channels : {1, 2}) {
            // The filler byte 128 decodes to 1, not 0, so the rest of the block already has a peak
            // of 1. That is why the case for byte 128 expects a peak of 1.
            std::vector<std::uint8_t> block(100 * channels, 128);
            // Frame 50 lies at byte 50 in mono and at bytes 100 and 101 in stereo, in the middle
            // of the block, so the peak must be found by a scan.
            block[50 * channels] = c.byte;
            if (channels == 2) block[50 * 2 + 1] = c.byte;
            Run(block, 100, 8, channels);
            EXPECT_EQ(Meter.LeftSamples[50], c.sample);
            EXPECT_EQ(Meter.RightSamples[50], c.sample);
            EXPECT_EQ(Meter.PeakLeft, c.peak);
            EXPECT_EQ(Meter.PeakRight, c.peak);
            EXPECT_EQ(Meter.ClipLeft, c.clip);
            EXPECT_EQ(Meter.ClipRight, c.clip);
        }
    }
}

// The peak is a magnitude limited to 32767, which -32768 and -32767 both reach; 32766 does not
// clip.
TEST_F(ProcessBlockTest, FullScaleSixteenBitPeaksClipAndHoldTheLevel) {
    struct Case {
        int left, right;
        bool lines;
        int peak_left, clip_left, level_left, peak_right, clip_right, level_right;
    };
    // The level is the peak times the chart height of 140 over 65534 for bars or 32767 for lines.
    // Thus 32767 gives 70 or 140, and 16384 gives 35.001 or 70.002, rounded to 35 or 70. 32766 in
    // lines mode comes to 139.996 and still rounds to the full 140.
    const Case cases[] = {
        {32767, 0, false, 32767, 1, 70, 0, 0, 0},
        {32767, 0, true, 32767, 1, 140, 0, 0, 0},
        {-32768, 16384, false, 32767, 1, 70, 16384, 0, 35},
        {-32768, -32767, true, 32767, 1, 140, 32767, 1, 140},
        {32766, -16384, true, 32766, 0, 140, 16384, 0, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right << (c.lines ? " lines" : ""));
        // Without this the 140 of the second case would fall only to 112 in the third, which
        // expects 70.
        Meter.LevelLeft = Meter.LevelRight = 0;
        View.Envelope = c.lines;
        Run(Stereo16({{0, 0}, {c.left, c.right}, {0, 0}}), 3, 16, 2);
        EXPECT_EQ(Meter.PeakLeft, c.peak_left);
        EXPECT_EQ(Meter.ClipLeft, c.clip_left);
        EXPECT_EQ(Meter.LevelLeft, c.level_left);
        EXPECT_EQ(Meter.PeakRight, c.peak_right);
        EXPECT_EQ(Meter.ClipRight, c.clip_right);
        EXPECT_EQ(Meter.LevelRight, c.level_right);
    }
}

TEST_F(ProcessBlockTest, SilenceLetsTheLevelFallByAFifthDownToTwo) {
    Meter.LevelLeft = 10;
    Meter.LevelRight = 1;
    const auto silence = Stereo16(std::vector<std::pair<int, int>>(4410, {0, 0}));
    const int expected[] = {8, 6, 5, 4, 3, 2, 2, 2};
    for (int want : expected) {
        Run(silence, 4410, 16, 2);
        EXPECT_EQ(Meter.PeakLeft, 0);
        EXPECT_EQ(Meter.ClipLeft, 0);
        EXPECT_EQ(Meter.LevelLeft, want);
        EXPECT_EQ(Meter.LevelRight, 1);
    }
}

TEST_F(ProcessBlockTest, LevelFallsFromAFullScaleHoldAndKeepsItAcrossAModeSwitch) {
    View.Envelope = true;
    Run(Stereo16({{32767, 32767}}), 1, 16, 2);
    EXPECT_EQ(Meter.LevelLeft, 140);
    // In bars mode the lines level stands above the bars' maximum of 70 and falls from there.
    View.Envelope = false;
    const auto quiet = Stereo16({{100, 100}});
    // Each step starts from the rounded level kept in Meter: 112 gives 89.6, so 90, then 72, then
    // 57.6, so 58. Carrying the fraction along would give 57.3 and so 57 at the fourth step. The
    // quiet peak of 100 is worth 0.2 pixels and never holds the level up.
    const int expected[] = {112, 90, 72, 58, 46};
    for (int want : expected) {
        Run(quiet, 1, 16, 2);
        EXPECT_EQ(Meter.LevelLeft, want);
    }
}

TEST_F(ProcessBlockTest, RoundsTheHoldToEven) {
    // An 8-bit peak of 128 on a 5-pixel chart: 128 x 5/256 = 2.5 rounds to 2; on 7 pixels 3.5
    // rounds to 4.
    const std::vector<std::uint8_t> block = {255, 255};
    for (auto [height, want] : {std::pair{5, 2}, std::pair{7, 4}}) {
        Meter.StreamChartHeight = height;
        Meter.LevelLeft = Meter.LevelRight = 0;
        Run(block, 1, 8, 2);
        EXPECT_EQ(Meter.LevelLeft, want) << "height " << height;
    }
}

// The comparisons are exact: the quotient must end up rounded to float. The bar and wave divisors
// are twice the line divisor, 65534 to 32767 and 256 to 128. The horizontal scale divides by the
// frames of the block, not by the 8820 entries of the arrays.
TEST_F(ProcessBlockTest, SetsTheScalesAsSinglePrecisionQuotients) {
    Run(Stereo16(std::vector<std::pair<int, int>>(4410, {0, 0})), 4410, 16, 2);
    EXPECT_EQ(Meter.BarScale, static_cast<float>(140.0 / 65534));
    EXPECT_EQ(Meter.LineScale, static_cast<float>(140.0 / 32767));
    EXPECT_EQ(Meter.WaveYScale, static_cast<float>(141.0 / 65534));
    EXPECT_EQ(Meter.WaveXScale, static_cast<float>(251.0 / 4410));

    Run(std::vector<std::uint8_t>(1102, 128), 1102, 8, 1);
    EXPECT_EQ(Meter.BarScale, static_cast<float>(140.0 / 256));
    EXPECT_EQ(Meter.LineScale, static_cast<float>(140.0 / 128));
    EXPECT_EQ(Meter.WaveYScale, static_cast<float>(141.0 / 256));
    EXPECT_EQ(Meter.WaveXScale, static_cast<float>(251.0 / 1102));
}

TEST_F(ProcessBlockTest, UndecodedWidthLeavesArraysScalesAndFlags) {
    // Leaves a set clip flag, a left peak of 32767 and scales for two frames, all of which the
    // blocks below must not disturb.
    Run(Stereo16({{32767, 5}, {0, 0}}), 2, 16, 2);
    const auto left = Meter.LeftSamples;
    const float bar = Meter.BarScale, wave_x = Meter.WaveXScale;
    // Zero bytes would change the arrays if they were decoded, to 0 at 16 bits or to -127 at 8
    // bits. At 300 bytes the block holds 50 frames of 24-bit stereo or of three 16-bit channels.
    const std::vector<std::uint8_t> block(3 * 2 * 50, 0);
    Run(block, 50, 24, 2);
    EXPECT_EQ(Meter.BarScale, bar);
    EXPECT_EQ(Meter.WaveXScale, wave_x);
    // Either number alone is enough to stop decoding: 24 bits with two channels, or a known width
    // with three channels or none.
    for (auto [bits, channels] : {std::pair{24, 2}, std::pair{16, 3}, std::pair{8, 0}}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
        Run(block, 50, bits, channels);
        EXPECT_EQ(Meter.LeftSamples, left);
        EXPECT_EQ(Meter.ClipLeft, 1);
        // The peaks come from the arrays as they stand.
        EXPECT_EQ(Meter.PeakLeft, 32767);
        EXPECT_EQ(Meter.PeakRight, 5);
    }
}

TEST_F(ProcessBlockTest, LongerBlockLengthensTheArraysAndAShorterOneKeepsThem) {
    std::vector<std::pair<int, int>> frames(9600, {0, 0});
    // The only sound is in the last frame, beyond the 8820 entries the arrays start with, so the
    // peaks are right only if the arrays grew before decoding.
    frames[9599] = {1000, -2000};
    Run(Stereo16(frames), 9600, 16, 2);
    EXPECT_EQ(Meter.LeftSamples.size(), 9600u);
    EXPECT_EQ(Meter.RightSamples.size(), 9600u);
    EXPECT_EQ(Meter.PeakLeft, 1000);
    EXPECT_EQ(Meter.PeakRight, 2000);
    EXPECT_EQ(Meter.WaveXScale, static_cast<float>(251.0 / 9600));

    // The peak covers just the one frame of this block, so the 1000 still standing at entry 9599
    // does not count.
    Run(Stereo16({{7, 7}}), 1, 16, 2);
    EXPECT_EQ(Meter.LeftSamples.size(), 9600u);
    EXPECT_EQ(Meter.LeftSamples[0], 7);
    EXPECT_EQ(Meter.LeftSamples[9599], 1000);
    EXPECT_EQ(Meter.PeakLeft, 7);
}

TEST_F(ProcessBlockTest, ReadsTheCurrentRingBuffer) {
    Capture.BufferBytes = 16;
    // Forty buffers of 16 bytes, each holding four 16-bit stereo frames. Buffer 39 starts at byte
    // 624, and the zeros elsewhere would show up as a wrong offset.
    Capture.CaptureRing.assign(40 * 16, 0);
    Capture.CurrentBuffer = 39;
    const auto frames = Stereo16({{1, 2}, {3, 4}, {5, 6}, {-300, 400}});
    std::copy(frames.begin(), frames.end(), Capture.CaptureRing.begin() + 39 * 16);
    ProcessBlock(4, 16, 2);
    EXPECT_EQ(Meter.LeftSamples[3], -300);
    EXPECT_EQ(Meter.RightSamples[3], 400);
    EXPECT_EQ(Meter.PeakLeft, 300);
    EXPECT_EQ(Meter.PeakRight, 400);
}

TEST_F(ProcessBlockTest, DecodesNothingOutsideTheRing) {
    Capture.BufferBytes = 16;
    Capture.CaptureRing.assign(40 * 16, 0x11);
    Meter.LeftSamples.assign(8820, 5);
    Meter.RightSamples.assign(8820, 5);
    // With no current buffer nothing is decoded, yet the peak is still taken from the arrays,
    // hence 5.
    Capture.CurrentBuffer = -1;
    ProcessBlock(4, 16, 2);
    EXPECT_EQ(Meter.LeftSamples[0], 5);
    EXPECT_EQ(Meter.PeakLeft, 5);
    // A block running past the ring's end: only the frames inside it are decoded.
    Capture.CurrentBuffer = 39;
    // Eight frames need 32 bytes and only 16 remain from byte 624 on, so frames 0 to 3 are decoded
    // and entry 4 keeps its 5.
    ProcessBlock(8, 16, 2);
    EXPECT_EQ(Meter.LeftSamples[3], 0x1111);
    EXPECT_EQ(Meter.LeftSamples[4], 5);
}

}  // namespace
