/*
 * Drives the chart routines through the shared Meter, View and GraphUi objects, with no widget as
 * parent, and reads the results back from the chart series. A test puts levels and clip flags into
 * Meter, and a draw call moves them into the histories at slot 1 and refills the series from
 * there. LayoutCharts has to follow a change of View.Envelope or of a chart's size, because it
 * carries both over to the axes and to the sizes in Meter. The waveform tests take another path:
 * ProcessBlock or the test itself fills Meter's samples, and PlotWaveform picks frames from them
 * at a step that depends on the rate.
 */
#include "engine/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Processing.h"
#include "engine/global.h"

namespace {

// A TColor holds red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation.
constexpr TColor kPureRed = 0x0000FF;
constexpr TColor kPureBlue = 0xFF0000;

// The two charts as the window has them (without widgets), laid out in bars mode with clip
// detection on, red on the left and blue on the right.
class GraphTest : public ::testing::Test {
  protected:
    // The shared objects outlive a test, so they are reset before the charts are made. The colours
    // must stand in View before ApplyChannelColors, which splits them into their red, green and
    // blue parts.
    void SetUp() override {
        ResetSharedState();
        CreateMeterCharts(nullptr);
        View.LeftColor = kPureRed;
        View.RightColor = kPureBlue;
        View.ClippingDetection = true;
        ApplyChannelColors();
        LayoutCharts();
    }
    // One test destroys the charts itself, so DestroyMeterCharts has to bear a second call here.
    void TearDown() override {
        DestroyMeterCharts();
        ResetSharedState();
    }

    // Sets the input of the next draw and draws nothing. Leaving out the clip flags sets them to
    // 0, so a clip from an earlier call does not carry over into the next block.
    static void Levels(int left, int right, int clip_left = 0, int clip_right = 0) {
        Meter.LevelLeft = left;
        Meter.LevelRight = right;
        Meter.ClipLeft = clip_left;
        Meter.ClipRight = clip_right;
    }
    // Index 0 is the newest block in the level series, since they are filled from slot 1 upward.
    static std::vector<std::pair<double, double>> Points(const TChartSeries* s) {
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < s->Count(); ++i) out.emplace_back(s->XValue(i), s->YValue(i));
        return out;
    }
};

TEST_F(GraphTest, LayoutTakesTheChartSizesAndSetsTheAxesForEachMode) {
    EXPECT_EQ(Meter.StreamChartWidth, 249);
    EXPECT_EQ(Meter.StreamChartHeight, 140);
    EXPECT_EQ(Meter.ColourOffset, 18);  // 17.5 rounds to the even neighbour
    EXPECT_EQ(Meter.WaveChartWidth, 251);
    EXPECT_EQ(Meter.WaveChartHeight, 141);

    struct Case {
        bool lines;
        double min, max;
        int depth_percent;
    };
    // Bars mode comes twice, so that the way back from lines mode is checked too: the axis must
    // return from 0..140 to -70..70.
    for (const Case& c :
         {Case{false, -70, 70, 5}, Case{true, 0, 140, 1}, Case{false, -70, 70, 5}}) {
        View.Envelope = c.lines;
        LayoutCharts();
        const TChart& stream = *GraphUi.ChartStream;
        EXPECT_EQ(stream.LeftAxis().Minimum(), c.min);
        EXPECT_EQ(stream.LeftAxis().Maximum(), c.max);
        EXPECT_EQ(stream.Chart3DPercent(), c.depth_percent);
        EXPECT_EQ(stream.BottomAxis().Minimum(), 0);
        EXPECT_EQ(stream.BottomAxis().Maximum(), 249);
    }
    const TChart& wave = *GraphUi.ChartWave;
    EXPECT_EQ(wave.LeftAxis().Minimum(), -70);
    EXPECT_EQ(wave.LeftAxis().Maximum(), 70);
    EXPECT_EQ(wave.BottomAxis().Minimum(), 0);
    EXPECT_EQ(wave.BottomAxis().Maximum(), 251);

    // ColourOffset rounds to even at other heights too: 20 / 8 = 2.5 gives 2, 28 / 8 = 3.5 gives 4.
    for (auto [height, offset] : {std::pair{20, 2}, std::pair{28, 4}, std::pair{141, 18}}) {
        // The new height reaches Meter only with the LayoutCharts below. 141 / 8 = 17.625 is the
        // plain case beside the two ties and goes up to 18.
        GraphUi.ChartStream->SetBounds(0, 0, 249, height);
        LayoutCharts();
        EXPECT_EQ(Meter.ColourOffset, offset) << "height " << height;
    }
}

// Three different bytes per colour expose a swapped order: 0x123456 must give red 0x56, green 0x34
// and blue 0x12. The pairs run opposite ways: Series3 is right and Series4 left in the waveform,
// Series6 is left and Series7 right in the lines.
TEST_F(GraphTest, ChannelColoursGoToTheLineSeriesAndTheirParts) {
    View.LeftColor = 0x123456;
    View.RightColor = 0xABCDEF;
    ApplyChannelColors();
    EXPECT_EQ(GraphUi.Series3->SeriesColor(), 0xABCDEFu);
    EXPECT_EQ(GraphUi.Series4->SeriesColor(), 0x123456u);
    EXPECT_EQ(GraphUi.Series6->SeriesColor(), 0x123456u);
    EXPECT_EQ(GraphUi.Series7->SeriesColor(), 0xABCDEFu);
    EXPECT_EQ(View.LeftRed, 0x56);
    EXPECT_EQ(View.LeftGreen, 0x34);
    EXPECT_EQ(View.LeftBlue, 0x12);
    EXPECT_EQ(View.RightRed, 0xEF);
    EXPECT_EQ(View.RightGreen, 0xCD);
    EXPECT_EQ(View.RightBlue, 0xAB);
}

// Level minus offset is added to each colour part and the sum held within 0..255. Level 0 gives
// red 255 - 18 = 237 and leaves the zeros at 0; level 70 adds 52, so red stays at 255 and the
// others become 52; level 400 adds 382 and turns everything white.
TEST_F(GraphTest, BarsAreColouredByTheirLevelLessTheColourOffset) {
    struct Case {
        int level;
        TColor left, right;
    };
    // Left red 255/0/0, right blue 0/0/255, offset 18.
    const Case cases[] = {{0, 237, 237u << 16},
                          {70, 255 | 52u << 8 | 52u << 16, 52 | 52u << 8 | 255u << 16},
                          {18, 255, 255u << 16},
                          {400, 0xFFFFFF, 0xFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Levels(c.level, c.level);
        DrawLevelBars();
        // Earlier cases are still in the history, but the block just drawn is at index 0.
        EXPECT_EQ(GraphUi.Series1->ValueColor(0), c.left);
        EXPECT_EQ(GraphUi.Series2->ValueColor(0), c.right);
    }
}

TEST_F(GraphTest, BarsScrollTheHistoryLeftUpAndRightDown) {
    Levels(10, 30);
    DrawLevelBars();
    Levels(20, 40);
    DrawLevelBars();
    // The count follows the chart width, not the number of blocks drawn: two blocks and 247 zero
    // slots make 249 points.
    ASSERT_EQ(GraphUi.Series1->Count(), 249);
    ASSERT_EQ(GraphUi.Series2->Count(), 249);
    EXPECT_EQ(Points(GraphUi.Series1)[0], (std::pair<double, double>{1, 20}));
    EXPECT_EQ(Points(GraphUi.Series1)[1], (std::pair<double, double>{2, 10}));
    EXPECT_EQ(Points(GraphUi.Series2)[0], (std::pair<double, double>{1, -40}));
    EXPECT_EQ(Points(GraphUi.Series2)[1], (std::pair<double, double>{2, -30}));
    EXPECT_EQ(Points(GraphUi.Series1)[248], (std::pair<double, double>{249, 0}));
    EXPECT_EQ(Meter.LevelHistoryLeft[2], 10);
    EXPECT_EQ(Meter.LevelHistoryLeft[0], 0);  // slot 0 is never used
    // The lines mode's series stay empty in bars mode.
    EXPECT_EQ(GraphUi.Series6->Count(), 0);
    EXPECT_EQ(GraphUi.Series7->Count(), 0);
}

// In bars mode a mark stands at its slot plus one, at 70 for the left and -70 for the right. In
// lines mode it stands at the slot itself and at 138 for either channel, so a clip on both gives
// two equal points.
TEST_F(GraphTest, ClipMarksStandWhereEachModePutsThem) {
    struct Case {
        bool lines;
        int clip_left, clip_right;
        std::vector<std::pair<double, double>> marks;
    };
    const Case cases[] = {
        {false, 1, 0, {{2, 70}}}, {false, 0, 1, {{2, -70}}}, {false, 1, 1, {{2, 70}, {2, -70}}},
        {true, 1, 0, {{1, 138}}}, {true, 0, 1, {{1, 138}}},  {true, 1, 1, {{1, 138}, {1, 138}}},
        {true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.lines ? "lines " : "bars ") << c.clip_left << "/" << c.clip_right);
        View.Envelope = c.lines;
        LayoutCharts();
        // Without this the previous case's clip would move on to slot 2 and add a mark of its own.
        ClearLevelHistory();
        Levels(5, 5, c.clip_left, c.clip_right);
        c.lines ? DrawLevelLines() : DrawLevelBars();
        EXPECT_EQ(Points(GraphUi.Series5), c.marks);
    }
}

// The detection switch decides at each draw whether marks are shown; the clip flags enter the
// history either way.
TEST_F(GraphTest, ClipHistoryIsKeptWhileDetectionIsOff) {
    View.ClippingDetection = false;
    Levels(70, 70, 1, 0);
    DrawLevelBars();
    EXPECT_EQ(GraphUi.Series5->Count(), 0);
    Levels(0, 0);
    DrawLevelBars();
    EXPECT_EQ(GraphUi.Series5->Count(), 0);
    View.ClippingDetection = true;
    Levels(0, 0);
    DrawLevelBars();
    // The clip of three blocks ago now stands at slot 3, its mark at X 4.
    EXPECT_EQ(Points(GraphUi.Series5), (std::vector<std::pair<double, double>>{{4, 70}}));
}

// Lines mode has a full scale of 140 where bars mode has 70, and the right channel is not negated,
// so both lines rise from 0.
TEST_F(GraphTest, LinesDrawBothLevelHistoriesUpward) {
    View.Envelope = true;
    LayoutCharts();
    ClearLevelHistory();
    Levels(140, 30);
    DrawLevelLines();
    ASSERT_EQ(GraphUi.Series6->Count(), 249);
    EXPECT_EQ(Points(GraphUi.Series6)[0], (std::pair<double, double>{1, 140}));
    EXPECT_EQ(Points(GraphUi.Series7)[0], (std::pair<double, double>{1, 30}));
    EXPECT_EQ(Points(GraphUi.Series6)[1], (std::pair<double, double>{2, 0}));
    EXPECT_EQ(GraphUi.Series1->Count(), 0);
    EXPECT_EQ(GraphUi.Series2->Count(), 0);
}

TEST_F(GraphTest, ClearedHistoryShowsOneNewPointAtXOne) {
    for (int i = 0; i < 300; ++i) {
        Levels(50, 60, 1, 1);
        DrawLevelBars();
    }
    ClearLevelHistory();
    EXPECT_EQ(GraphUi.Series1->Count(), 0);
    EXPECT_EQ(GraphUi.Series5->Count(), 0);
    EXPECT_EQ(Meter.LevelLeft, 50);  // the meter levels are not touched
    // The clip flags go back to 0 here, so a mark in Series5 could come only from clip history
    // that survived the clearing.
    Levels(9, 8);
    DrawLevelBars();
    const auto left = Points(GraphUi.Series1);
    ASSERT_EQ(left.size(), 249u);
    EXPECT_EQ(left[0], (std::pair<double, double>{1, 9}));
    for (std::size_t i = 1; i < left.size(); ++i) EXPECT_EQ(left[i].second, 0) << i;
    EXPECT_EQ(GraphUi.Series5->Count(), 0);
}

// The axis follows the width of 800, but the points stop at 600. The 700 blocks push the oldest
// 100 out, and the last clip mark stands at 600 + 1.
TEST_F(GraphTest, HistoryKeepsAtMostSixHundredPointsOnAWiderChart) {
    GraphUi.ChartStream->SetBounds(0, 0, 800, 140);
    LayoutCharts();
    EXPECT_EQ(GraphUi.ChartStream->BottomAxis().Maximum(), 800);
    for (int i = 0; i < 700; ++i) {
        Levels(i % 70, 0, 1, 0);
        DrawLevelBars();
    }
    ASSERT_EQ(GraphUi.Series1->Count(), 600);
    EXPECT_EQ(GraphUi.Series1->XValue(599), 600);
    EXPECT_EQ(GraphUi.Series5->Count(), 600);
    EXPECT_EQ(GraphUi.Series5->XValue(599), 601);
    ClearLevelHistory();
    // Slot 600 is the last one used, so the history arrays need 601 elements.
    for (int i = 0; i <= 600; ++i) EXPECT_EQ(Meter.LevelHistoryLeft[i], 0);
}

// The waveform: points and step by rate, X from WaveXScale, Y from WaveYScale.
class WaveformTest : public GraphTest, public ::testing::WithParamInterface<std::array<int, 3>> {};

// Because frame i holds the value i, a point's Y tells which frame it was read from. The scales
// are taken from Meter, so the test fixes which frames are plotted and how they are rounded, not
// the scales themselves.
TEST_P(WaveformTest, PlotsPointsEveryStepFrames) {
    const auto [rate, points, step] = GetParam();
    // One tenth of a second at this rate (at least the frames the table reads), frame i
    // holding i on the left and -i on the right.
    const int frames = std::max(rate / 10, 1);
    std::vector<std::uint8_t> block;
    for (int i = 0; i < frames; ++i) {
        for (int v : {i, -i}) {
            block.push_back(static_cast<std::uint8_t>(v & 0xFF));
            block.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    // PlotWaveform reads Meter's sample arrays, not this block, so ProcessBlock has to run first.
    ProcessBlock(std::span<const std::uint8_t>(block), frames, 16, 2);
    PlotWaveform(rate, 2);
    ASSERT_EQ(GraphUi.Series3->Count(), points);
    ASSERT_EQ(GraphUi.Series4->Count(), points);
    for (int l = 0; l < points; ++l) {
        const double x = std::nearbyint(l * static_cast<double>(Meter.WaveXScale) * step);
        EXPECT_EQ(GraphUi.Series3->XValue(l), x) << l;
        EXPECT_EQ(GraphUi.Series3->YValue(l), std::nearbyint(-l * step * double(Meter.WaveYScale)));
        EXPECT_EQ(GraphUi.Series4->YValue(l), std::nearbyint(l * step * double(Meter.WaveYScale)));
        EXPECT_EQ(GraphUi.Series3->ValueColor(l), kPureBlue);
        EXPECT_EQ(GraphUi.Series4->ValueColor(l), kPureRed);
    }
    // The lowest rate plots no points, and points - 1 would then be an invalid index.
    if (points > 0) {
        EXPECT_LT((points - 1) * step, frames);  // read within the block
        EXPECT_LE(GraphUi.Series3->XValue(points - 1), 251);
    }
}

// Each row is rate, points, step. At 48000 the block has 4800 frames and the last point reads
// frame 274 * 17 = 4658. Rates between the common ones share a step, as 30000 does with 22050. A
// rate of 5 has no whole frame in a tenth of a second and gives no points.
INSTANTIATE_TEST_SUITE_P(Rates, WaveformTest,
                         ::testing::Values(std::array{96000, 275, 34}, std::array{48000, 275, 17},
                                           std::array{44100, 275, 16}, std::array{32000, 275, 11},
                                           std::array{30000, 275, 8}, std::array{22050, 275, 8},
                                           std::array{11025, 275, 4}, std::array{8000, 265, 3},
                                           std::array{7999, 265, 3}, std::array{2000, 200, 1},
                                           std::array{5, 0, 1}));

TEST_F(GraphTest, MonoWaveformFillsOnlyTheRightTrace) {
    std::vector<std::uint8_t> block(4410 * 2, 0x10);
    ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 1);
    // The stereo plot fills Series4 first, so the mono plot after it must empty that trace, not
    // merely leave it alone.
    PlotWaveform(44100, 2);
    PlotWaveform(44100, 1);
    EXPECT_EQ(GraphUi.Series3->Count(), 275);
    EXPECT_EQ(GraphUi.Series4->Count(), 0);
    ClearWaveform();
    EXPECT_EQ(GraphUi.Series3->Count(), 0);
}

// At 96000 the step is 34 and 275 points are due, but the arrays hold 100 frames; a fourth point
// would read frame 102.
TEST_F(GraphTest, WaveformReadsNoFurtherThanTheSampleArrays) {
    Meter.LeftSamples.assign(100, 1000);
    Meter.RightSamples.assign(100, 1000);
    Meter.WaveXScale = 2.5f;
    Meter.WaveYScale = 0.01f;
    PlotWaveform(96000, 2);
    EXPECT_EQ(GraphUi.Series3->Count(), 3);  // frames 0, 34 and 68
    EXPECT_EQ(GraphUi.Series4->Count(), 3);
}

TEST_F(GraphTest, RoutinesWithoutChartsKeepTheHistory) {
    DestroyMeterCharts();
    // With no chart to lay out, the width is put into Meter by hand. The bars and lines draws then
    // each push the same levels into the one shared history, which is why slots 1 and 2 both hold
    // 33.
    Meter.StreamChartWidth = 249;
    Levels(33, 44, 1, 0);
    DrawLevelBars();
    DrawLevelLines();
    PlotWaveform(44100, 2);
    ClearWaveform();
    LayoutCharts();
    EXPECT_EQ(Meter.LevelHistoryLeft[1], 33);
    EXPECT_EQ(Meter.LevelHistoryLeft[2], 33);
    EXPECT_EQ(Meter.ClipHistoryLeft[2], 1);
    ClearLevelHistory();
    EXPECT_EQ(Meter.LevelHistoryLeft[2], 0);
}

// The room is noted before the first draw and must be the same after twenty refills, so clearing
// and refilling a series neither gives up its storage nor grows it. Both channels clip, which
// makes Series5 grow by two marks a block.
TEST_F(GraphTest, RefillingTheChartsKeepsTheSeriesRoom) {
    std::vector<std::size_t> before;
    for (int i = 0; i < GraphUi.ChartStream->SeriesCount(); ++i) {
        before.push_back(GraphUi.ChartStream->Series(i)->Capacity());
    }
    for (int tick = 0; tick < 20; ++tick) {
        Levels(tick, tick, 1, 1);
        DrawLevelBars();
    }
    for (int i = 0; i < GraphUi.ChartStream->SeriesCount(); ++i) {
        EXPECT_EQ(GraphUi.ChartStream->Series(i)->Capacity(), before[i]);
    }
}

}  // namespace
