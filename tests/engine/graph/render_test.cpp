// The stream and waveform charts drawn offscreen: pixels where a full-scale bar, a quiet bar
// and a clip mark must be.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Graph.h"
#include "engine/Processing.h"
#include "engine/global.h"
#include "tests/support/qt_app.h"

namespace {

// A block of 4410 stereo frames: a 441 Hz tone of the given amplitudes, clipped to 16 bits.
std::vector<std::uint8_t> Tone(double left, double right) {
    std::vector<std::uint8_t> block;
    block.reserve(4410 * 4);
    for (int i = 0; i < 4410; ++i) {
        const double s = std::sin(2 * M_PI * 441 * i / 44100.0);
        for (double a : {left, right}) {
            const int v = static_cast<int>(std::clamp(std::nearbyint(a * s), -32768.0, 32767.0));
            block.push_back(static_cast<std::uint8_t>(v & 0xFF));
            block.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return block;
}

// Saves the image where ZEMBREL_CHART_PICTURES names a folder, to look at.
void Keep(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("ZEMBREL_CHART_PICTURES")) {
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
}

class ChartRenderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app_ = testqt::NewApplication("offscreen", "render_test"); }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        ResetSharedState();
        CreateMeterCharts(nullptr);
        View.LeftColor = 0x00C000;   // green
        View.RightColor = 0xFF8000;  // blue
        View.ClippingDetection = true;
        ApplyChannelColors();
    }
    void TearDown() override {
        DestroyMeterCharts();
        ResetSharedState();
    }

    // 249 blocks, oldest first: a swelling tone on both channels, then near the newest end a
    // stretch of silence, one full-scale clipping block on the left and a few quiet blocks.
    static void FillHistory() {
        Meter.LeftSamples.assign(8820, 0);
        Meter.RightSamples.assign(8820, 0);
        for (int tick = 0; tick < 249; ++tick) {
            const int age = 248 - tick;  // history slot age + 1 once all are drawn
            double left = 0, right = 0;
            if (age == 40) {
                left = 40000;  // clips
                right = 3000;
            } else if (age > 60) {
                const double swell = 0.5 + 0.5 * std::sin(age / 9.0);
                left = 30000 * swell * (0.6 + 0.4 * std::sin(age / 2.3));
                right = 22000 * swell * (0.6 + 0.4 * std::cos(age / 3.1));
            } else if (age < 30) {
                left = right = 600;
            }
            const auto block = Tone(left, right);
            ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
            View.Envelope ? DrawLevelLines() : DrawLevelBars();
        }
    }

    static QApplication* app_;
};

QApplication* ChartRenderTest::app_ = nullptr;

// The history FillHistory leaves: slot 41 holds the clipping full-scale block, slot 10 a quiet
// one a few blocks into the soft tail.
constexpr int kLoudSlot = 41;
constexpr int kQuietSlot = 10;

bool IsRed(const QColor& c) {
    return c.red() > 180 && c.green() < 130 && c.blue() < 130;
}
// The background's silver-to-pale-blue gradient, or a picture of neither channel.
bool IsBackground(const QColor& c) {
    return c.red() > 170 && c.green() > 170 && c.blue() > 170;
}
std::string Describe(const QColor& c) {
    return std::to_string(c.red()) + "/" + std::to_string(c.green()) + "/" +
           std::to_string(c.blue());
}
// Whether some pixel within dx columns and dy rows of (x, y) passes.
template <typename Test>
bool Around(const QImage& image, int x, int y, int dx, int dy, Test test) {
    for (int i = -dx; i <= dx; ++i) {
        for (int j = -dy; j <= dy; ++j) {
            if (image.valid(x + i, y + j) && test(QColor(image.pixel(x + i, y + j)))) return true;
        }
    }
    return false;
}

TEST_F(ChartRenderTest, StreamChartShowsBarsAndClipMarks) {
    View.Envelope = false;
    LayoutCharts();
    FillHistory();
    ASSERT_EQ(Meter.LevelHistoryLeft[kLoudSlot], 70);
    ASSERT_EQ(Meter.ClipHistoryLeft[kLoudSlot], 1);
    ASSERT_LE(Meter.LevelHistoryLeft[kQuietSlot], 3);
    const TChart& chart = *GraphUi.ChartStream;
    const QImage image = chart.Render();
    Keep(image, "stream_bars");
    ASSERT_EQ(image.size(), QSize(249, 140));
    const auto column = [&](int slot) {
        return static_cast<int>(std::round(chart.CalcXPos(slot)));
    };
    const auto row = [&](double value) {
        return static_cast<int>(std::round(chart.CalcYPos(value)));
    };

    // The full-scale bar: the channel colour brightened by 70 - 18 = 52 (left green 192 gives
    // 52/244/52) up to near the axis maximum. Its front leans back towards the tip, half the
    // chart's depth to the right.
    const int loud = column(kLoudSlot);
    const int depth = chart.Depth3D();
    ASSERT_EQ(depth, 7);
    const auto full_scale = [](const QColor& c) {
        return std::abs(c.red() - 52) <= 2 && std::abs(c.green() - 244) <= 2 &&
               std::abs(c.blue() - 52) <= 2;
    };
    for (double value : {2.0, 35.0, 60.0}) {
        const int y = row(value);
        const int lean = static_cast<int>(depth / 2 * value / 70);
        EXPECT_TRUE(Around(image, loud + lean, y, 1, 0, full_scale))
            << value << ": " << Describe(QColor(image.pixel(loud + lean, y)));
    }
    // Nothing of it stands above the maximum.
    EXPECT_TRUE(IsBackground(QColor(image.pixel(loud, row(70) - depth))));
    // A quiet bar: short and darker than the channel colour, the ground above it clear.
    const int quiet = column(kQuietSlot);
    const QColor low(image.pixel(quiet, row(0.5)));
    EXPECT_GT(low.green(), low.red() + 80) << Describe(low);
    EXPECT_GT(low.green(), low.blue() + 80) << Describe(low);
    EXPECT_LT(low.green(), 225) << Describe(low);
    for (double value : {20.0, 50.0, -20.0, -50.0}) {
        EXPECT_TRUE(IsBackground(QColor(image.pixel(quiet, row(value)))))
            << value << ": " << Describe(QColor(image.pixel(quiet, row(value))));
    }
    // The clip mark one point right of its bar on the axis maximum; none elsewhere on top.
    EXPECT_TRUE(Around(image, column(kLoudSlot + 1), row(70), 2, 1, IsRed));
    EXPECT_FALSE(Around(image, column(kQuietSlot + 1), row(70), 2, 1, IsRed));

    // With clip detection off the mark is gone and the bar stays.
    View.ClippingDetection = false;
    DrawLevelBars();  // one more (silent) block: everything moves one slot right
    const QImage unmarked = chart.Render();
    EXPECT_FALSE(Around(unmarked, column(kLoudSlot + 2), row(70), 3, 1, IsRed));
    EXPECT_TRUE(Around(unmarked, column(kLoudSlot + 1) + 1, row(35), 1, 0, full_scale));
}

TEST_F(ChartRenderTest, StreamChartShowsLinesAndClipMarks) {
    View.Envelope = true;
    LayoutCharts();
    FillHistory();
    ASSERT_EQ(Meter.LevelHistoryLeft[kLoudSlot], 140);
    const TChart& chart = *GraphUi.ChartStream;
    const QImage image = chart.Render();
    Keep(image, "stream_lines");
    const auto column = [&](int slot) {
        return static_cast<int>(std::round(chart.CalcXPos(slot)));
    };
    const auto row = [&](double value) {
        return static_cast<int>(std::round(chart.CalcYPos(value)));
    };
    const auto green = [](const QColor& c) { return c.green() > 150 && c.red() < 100; };
    const auto line = [](const QColor& c) { return c.red() < 100; };

    // The full-scale level reaches the top, the quiet one lies along the bottom, the ground
    // between them is clear.
    EXPECT_TRUE(Around(image, column(kLoudSlot), row(140), 0, 1, green));
    const int quiet = column(kQuietSlot);
    const int level = Meter.LevelHistoryLeft[kQuietSlot];
    EXPECT_TRUE(Around(image, quiet, row(level), 0, 1, line));
    EXPECT_TRUE(IsBackground(QColor(image.pixel(quiet, row(level + 20)))));
    EXPECT_TRUE(IsBackground(QColor(image.pixel(quiet, row(100)))));
    // The clip mark at the clip's own point, two below the maximum.
    EXPECT_TRUE(Around(image, column(kLoudSlot), row(138), 2, 1, IsRed));
    EXPECT_FALSE(Around(image, quiet, row(138), 2, 1, IsRed));
}

TEST_F(ChartRenderTest, WaveformChartShowsBothTraces) {
    LayoutCharts();
    const auto block = Tone(20000, 9000);
    ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
    PlotWaveform(44100, 2);
    const TChart& chart = *GraphUi.ChartWave;
    const QImage image = chart.Render();
    Keep(image, "wave");
    ASSERT_EQ(image.size(), QSize(251, 141));
    // Both traces are drawn: each one's colour appears, and the left one swings further.
    int left_rows_top = 141, right_rows_top = 141;
    for (int y = 0; y < 141; ++y) {
        for (int x = 0; x < 251; ++x) {
            const QColor c(image.pixel(x, y));
            if (c.green() > 150 && c.red() < 80 && c.blue() < 80)
                left_rows_top = std::min(left_rows_top, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 170)
                right_rows_top = std::min(right_rows_top, y);
        }
    }
    const int left_peak = static_cast<int>(std::round(chart.CalcYPos(20000 * Meter.WaveYScale)));
    const int right_peak = static_cast<int>(std::round(chart.CalcYPos(9000 * Meter.WaveYScale)));
    EXPECT_NEAR(left_rows_top, left_peak, 3);
    EXPECT_NEAR(right_rows_top, right_peak, 3);
}

}  // namespace
