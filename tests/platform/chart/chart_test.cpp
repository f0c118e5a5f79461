#include "platform/chart/Chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "tests/support/qt_app.h"

// Every allocation of the program, counted while `counting` is set.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kPale = 16770764;  // red 0xCC, green 0xE6, blue 0xFF
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;

QColor Pixel(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}
bool Near(const QColor& c, TColor want, int tolerance = 3) {
    return std::abs(c.red() - int(want & 0xFF)) <= tolerance &&
           std::abs(c.green() - int((want >> 8) & 0xFF)) <= tolerance &&
           std::abs(c.blue() - int((want >> 16) & 0xFF)) <= tolerance;
}
std::string Describe(const QColor& c) {
    return std::to_string(c.red()) + "/" + std::to_string(c.green()) + "/" +
           std::to_string(c.blue());
}

class ChartTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app_ = testqt::NewApplication("offscreen", "chart_test"); }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    // A flat 100 x 50 chart on a plain white ground, axes 0 to 10 both ways.
    void SetUp() override {
        chart_.SetBounds(0, 0, 100, 50);
        chart_.SetView3D(false);
        chart_.SetColor(0xFFFFFF);
        chart_.SetBackColor(0xFFFFFF);
        for (TChartAxis* axis : {&chart_.LeftAxis(), &chart_.BottomAxis()}) {
            axis->SetAutomatic(false);
            axis->SetMinimum(0);
            axis->SetMaximum(10);
        }
    }

    static QApplication* app_;
    TChart chart_;
};

QApplication* ChartTest::app_ = nullptr;

TEST_F(ChartTest, AxesMapOntoTheFrontPlane) {
    EXPECT_EQ(chart_.CalcXPos(0), 0);
    EXPECT_EQ(chart_.CalcXPos(10), 99);
    EXPECT_EQ(chart_.CalcYPos(0), 49);
    EXPECT_EQ(chart_.CalcYPos(10), 0);
    EXPECT_DOUBLE_EQ(chart_.CalcYPos(5), 24.5);
    // In 3D the front plane gives up the depth on the right and at the top.
    chart_.SetView3D(true);
    chart_.SetChart3DPercent(10);
    EXPECT_EQ(chart_.Depth3D(), 5);
    EXPECT_EQ(chart_.CalcXPos(10), 94);
    EXPECT_EQ(chart_.CalcYPos(10), 5);
    EXPECT_EQ(chart_.CalcYPos(0), 49);
}

TEST_F(ChartTest, AutomaticAxisSpansThePointsAndAFixedOneItsLimits) {
    TFastLineSeries* line = chart_.AddFastLineSeries();
    line->AddXY(2, -4);
    line->AddXY(6, 8);
    chart_.BottomAxis().SetAutomatic(true);
    EXPECT_EQ(chart_.CalcXPos(2), 0);
    EXPECT_EQ(chart_.CalcXPos(6), 99);
    EXPECT_EQ(chart_.CalcYPos(10), 0);  // the left axis stays fixed
    line->Clear();
    EXPECT_EQ(chart_.CalcXPos(10), 99);  // no points: its own limits
}

TEST_F(ChartTest, PointsTakeTheirOwnColourOrTheSeries) {
    TBarSeries* bars = chart_.AddBarSeries();
    bars->SetSeriesColor(kRed);
    bars->AddXY(1, 2, "a", kBlue);
    bars->AddXY(2, 3);
    EXPECT_EQ(bars->ValueColor(0), kBlue);
    EXPECT_EQ(bars->ValueColor(1), kRed);
    bars->SetSeriesColor(kGreen);
    EXPECT_EQ(bars->ValueColor(1), kGreen);
    EXPECT_EQ(bars->Label(0), "a");
    EXPECT_EQ(bars->Label(1), "");
    EXPECT_EQ(bars->XValue(1), 2);
    EXPECT_EQ(bars->YValue(1), 3);
    bars->Clear();
    EXPECT_EQ(bars->Count(), 0);
}

TEST_F(ChartTest, ClearingAndRefillingAllocatesNothing) {
    TBarSeries* bars = chart_.AddBarSeries();
    TFastLineSeries* line = chart_.AddFastLineSeries();
    TPointSeries* marks = chart_.AddPointSeries();
    allocations = 0;
    counting = true;
    for (int tick = 0; tick < 10; ++tick) {
        bars->Clear();
        line->Clear();
        marks->Clear();
        for (int i = 1; i <= 600; ++i) {
            bars->AddXY(i, i % 70, "", static_cast<TColor>(i));
            line->AddXY(i, i % 140);
            if (i % 50 == 0) marks->AddXY(i + 1, 70);
        }
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST_F(ChartTest, GradientRunsFromItsStartColourInItsDirection) {
    chart_.Gradient().SetVisible(true);
    chart_.Gradient().SetStartColor(kSilver);
    chart_.Gradient().SetEndColor(kPale);
    struct Case {
        TGradientDirection direction;
        int x0, y0, x1, y1;  // where the start colour and the end colour show
    };
    for (const Case& c : {Case{gdTopBottom, 50, 0, 50, 49}, Case{gdBottomTop, 50, 49, 50, 0},
                          Case{gdLeftRight, 0, 25, 99, 25}, Case{gdRightLeft, 99, 25, 0, 25}}) {
        chart_.Gradient().SetDirection(c.direction);
        const QImage image = chart_.Render();
        EXPECT_TRUE(Near(Pixel(image, c.x0, c.y0), kSilver, 4))
            << c.direction << ": " << Describe(Pixel(image, c.x0, c.y0));
        EXPECT_TRUE(Near(Pixel(image, c.x1, c.y1), kPale, 4))
            << c.direction << ": " << Describe(Pixel(image, c.x1, c.y1));
    }
    // Halfway the colour lies between the two: smooth, not banded.
    chart_.Gradient().SetDirection(gdTopBottom);
    const QImage image = chart_.Render();
    int previous = Pixel(image, 50, 0).red();
    for (int y = 1; y < 50; ++y) {
        const int red = Pixel(image, 50, y).red();
        EXPECT_GE(red, previous);
        EXPECT_LE(red - previous, 2) << "row " << y;
        previous = red;
    }
}

TEST_F(ChartTest, WithoutGradientTheBackColourFillsThePlot) {
    chart_.SetView3D(true);
    chart_.SetChart3DPercent(10);  // 5 pixels deep
    chart_.SetColor(kBlue);
    chart_.SetBackColor(kSilver);
    const QImage image = chart_.Render();
    EXPECT_TRUE(Near(Pixel(image, 10, 40), kSilver, 0));
    EXPECT_TRUE(Near(Pixel(image, 97, 40), kBlue, 0));  // beside the front plane
    EXPECT_TRUE(Near(Pixel(image, 10, 2), kBlue, 0));   // above it
}

TEST_F(ChartTest, BackImageCoversTheWholeChart) {
    chart_.Gradient().SetVisible(true);
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    chart_.SetBackImage(picture);
    EXPECT_TRUE(chart_.HasBackImage());
    QImage image = chart_.Render();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{50, 25}}) {
        EXPECT_TRUE(Near(Pixel(image, x, y), 0x1EC80A, 2)) << Describe(Pixel(image, x, y));
    }
    chart_.ClearBackImage();
    EXPECT_FALSE(chart_.HasBackImage());
    image = chart_.Render();
    EXPECT_FALSE(Near(Pixel(image, 50, 25), 0x1EC80A, 20));
    EXPECT_FALSE(chart_.LoadBackImage("/nonexistent/picture.gif"));
}

// One wide bar from 0 to 8 at X 5, flat: a pyramid is wide at its foot and narrow at its tip,
// an inverted pyramid the other way round, a rectangle wide at both.
TEST_F(ChartTest, BarStylesShapeTheBar) {
    TBarSeries* bars = chart_.AddBarSeries();
    bars->SetBarWidthPercent(100);
    bars->AddXY(5, 8, "", kRed);
    const int foot = static_cast<int>(chart_.CalcYPos(0.5));
    const int head = static_cast<int>(chart_.CalcYPos(7.5));
    const int centre = static_cast<int>(chart_.CalcXPos(5));
    const int side = centre - 35;  // well off the centre, still within a 99-pixel bar
    struct Case {
        TBarStyle style;
        bool wide_foot, wide_head;
    };
    for (const Case& c : {Case{bsRectangle, true, true}, Case{bsPyramid, true, false},
                          Case{bsInvPyramid, false, true}}) {
        bars->SetBarStyle(c.style);
        const QImage image = chart_.Render();
        EXPECT_TRUE(Near(Pixel(image, centre, foot), kRed)) << c.style;
        EXPECT_TRUE(Near(Pixel(image, centre, head), kRed)) << c.style;
        EXPECT_EQ(Near(Pixel(image, side, foot), kRed), c.wide_foot) << c.style;
        EXPECT_EQ(Near(Pixel(image, side, head), kRed), c.wide_head) << c.style;
    }
}

// In 3D a bar is lit from the front left: its front lighter than its colour, its right side
// in its colour, and an inverted pyramid standing up shows its base plate as a darker top.
TEST_F(ChartTest, BarsHaveDepth) {
    chart_.SetView3D(true);
    chart_.SetChart3DPercent(20);  // 10 pixels deep
    TBarSeries* bars = chart_.AddBarSeries();
    bars->SetBarWidthPercent(20);
    bars->AddXY(5, 6, "", kRed);
    const int depth = chart_.Depth3D();
    const int centre = static_cast<int>(chart_.CalcXPos(5));
    const int right = centre + 10;  // beyond the front face
    const auto lit = [](const QColor& c) {
        return c.red() == 255 && c.green() > 50 && c.green() < 110 && c.green() == c.blue();
    };
    for (TBarStyle style : {bsRectangle, bsPyramid, bsInvPyramid}) {
        bars->SetBarStyle(style);
        const QImage image = chart_.Render();
        int sides = 0;
        for (int x = right + 1; x <= right + depth; ++x) {
            for (int y = 0; y < 50; ++y) sides += Near(Pixel(image, x, y), kRed, 0) ? 1 : 0;
        }
        EXPECT_GT(sides, 10) << style;
        // Near the base, where the front is widest.
        const double base = style == bsInvPyramid ? 5.5 : 0.5;
        const QColor front = Pixel(image, centre, static_cast<int>(chart_.CalcYPos(base)));
        EXPECT_TRUE(lit(front)) << style << ": " << Describe(front);
    }
    const int top = static_cast<int>(chart_.CalcYPos(6));
    bars->SetBarStyle(bsInvPyramid);
    const QImage image = chart_.Render();
    const QColor lid = Pixel(image, centre + depth / 2, top - depth / 2);
    EXPECT_GT(lid.red(), 150) << Describe(lid);
    EXPECT_LT(lid.red(), 230) << Describe(lid);
    EXPECT_LT(lid.green(), 20) << Describe(lid);
}

TEST_F(ChartTest, LinesAreOnePixelThickOnWholeValues) {
    TFastLineSeries* line = chart_.AddFastLineSeries();
    line->SetSeriesColor(kBlue);
    // Axis 0 to 49 maps one unit onto one row.
    chart_.LeftAxis().SetMaximum(49);
    line->AddXY(1, 20);
    line->AddXY(9, 20);
    const QImage image = chart_.Render();
    const int y = static_cast<int>(chart_.CalcYPos(20));
    EXPECT_EQ(y, 29);
    EXPECT_TRUE(Near(Pixel(image, 50, y), kBlue, 0)) << Describe(Pixel(image, 50, y));
    EXPECT_TRUE(Near(Pixel(image, 50, y - 1), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(Pixel(image, 50, y + 1), 0xFFFFFF, 0));
    // A sloping line is smoothed: some pixels along it are partly covered.
    line->Clear();
    line->AddXY(0, 0);
    line->AddXY(10, 13);
    const QImage sloped = chart_.Render();
    int partial = 0;
    for (int x = 0; x < 100; ++x) {
        for (int yy = 0; yy < 50; ++yy) {
            const QColor c = Pixel(sloped, x, yy);
            if (c.blue() == 255 && c.red() > 10 && c.red() < 245) ++partial;
        }
    }
    EXPECT_GT(partial, 20);
}

TEST_F(ChartTest, PointsAreCirclesAndNotClippedToThePlot) {
    TPointSeries* marks = chart_.AddPointSeries();
    marks->SetSeriesColor(kRed);
    TSeriesPointer& pointer = marks->Pointer();
    pointer.SetStyle(psCircle);
    pointer.SetHorizSize(2);
    pointer.SetVertSize(1);
    pointer.SetPenColor(kRed);
    pointer.SetBrushColor(0xFFFFFF);
    pointer.SetDraw3D(false);
    // Past the axis maximum, into the depth beside the front plane of a 3D chart.
    chart_.SetView3D(true);
    chart_.SetChart3DPercent(20);  // 10 pixels deep
    chart_.BottomAxis().SetMaximum(100);
    marks->AddXY(105, 5);
    const QImage image = chart_.Render();
    const int x = static_cast<int>(std::round(chart_.CalcXPos(105)));
    const int y = static_cast<int>(std::round(chart_.CalcYPos(5)));
    EXPECT_GT(x, 89);
    EXPECT_LT(x, 97);
    bool red = false;
    for (int dx = -2; dx <= 2; ++dx) {
        const QColor c = Pixel(image, x + dx, y);
        red = red || (c.red() > 200 && c.green() < 150);
    }
    EXPECT_TRUE(red);
    // Red outline and white fill over a grey ground: green and blue move together in every
    // pixel of the mark, and red is never below them.
    chart_.SetColor(0x808080);
    chart_.SetBackColor(0x808080);
    const QImage on_grey = chart_.Render();
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = Pixel(on_grey, x + dx, y + dy);
            EXPECT_NEAR(c.green(), c.blue(), 1) << dx << "," << dy << ": " << Describe(c);
            EXPECT_GE(c.red(), c.green()) << dx << "," << dy << ": " << Describe(c);
        }
    }
    // Wider than tall: the rows two above and below are untouched.
    EXPECT_TRUE(Near(Pixel(image, x, y - 2), 0xFFFFFF, 0));
    EXPECT_TRUE(Near(Pixel(image, x, y + 2), 0xFFFFFF, 0));
}

TEST_F(ChartTest, AWidgetShowsTheChartAndPassesThePointerOn) {
    QWidget parent;
    parent.resize(300, 200);
    auto chart = std::make_unique<TChart>(&parent);
    chart->SetName("ChartStream");
    chart->SetBounds(20, 30, 120, 80);
    ASSERT_NE(chart->Widget(), nullptr);
    EXPECT_EQ(chart->Widget()->parentWidget(), &parent);
    EXPECT_EQ(chart->Widget()->geometry(), QRect(20, 30, 120, 80));
    EXPECT_EQ(chart->Widget()->objectName(), "ChartStream");
    int seen_x = -1, seen_y = -1;
    chart->OnMouseMove = [&](int x, int y) { seen_x = x, seen_y = y; };
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), QPointF(27, 39), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(chart->Widget(), &move);
    EXPECT_EQ(seen_x, 7);
    EXPECT_EQ(seen_y, 9);
    // What the widget paints is the chart.
    chart->SetBackColor(kGreen);
    const QImage shown = chart->Widget()->grab().toImage();
    EXPECT_TRUE(Near(Pixel(shown, 60, 40), kGreen, 0)) << Describe(Pixel(shown, 60, 40));
    // A size the widget is given directly is the chart's, once shown.
    parent.show();
    chart->Widget()->resize(90, 60);
    EXPECT_EQ(chart->Width(), 90);
    EXPECT_EQ(chart->Height(), 60);
    chart.reset();
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
}

TEST_F(ChartTest, AChartOutlivesItsParentWidget) {
    auto parent = std::make_unique<QWidget>();
    TChart chart(parent.get());
    chart.SetBounds(0, 0, 50, 50);
    parent.reset();
    EXPECT_EQ(chart.Widget(), nullptr);
    chart.Invalidate();
    EXPECT_EQ(chart.Render().width(), 50);
}

}  // namespace
