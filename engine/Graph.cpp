/*
 * Turns the newest block's levels, clip flags and samples, held in the shared Meter state, into a
 * scrolling level history and a waveform plot. CreateMeterCharts builds both charts and fills
 * GraphUi, whose pointers the drawing routines test before use. LayoutCharts has to follow, since
 * it stores the chart sizes that give the history length, the colour offset and the axis ranges;
 * ApplyChannelColors has to split the channel colours before bars are drawn. DrawLevelBars and
 * DrawLevelLines each scroll the history themselves, so a block should reach only one of them,
 * once. PlotWaveform keeps no history and replaces the whole plot.
 */
#include "engine/Graph.h"

#include <algorithm>
#include <memory>

#include "engine/Processing.h"
#include "engine/global.h"

GraphOutlets GraphUi;

namespace {

// Colours hold red in the lowest byte, then green, then blue, the order ApplyChannelColors takes
// apart and BarColor puts together.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kChartColor = 16765120;
constexpr TColor kGradientEnd = 16770764;

// These two own the charts; GraphUi only borrows pointers to them and to their series.
std::unique_ptr<TChart> OwnedWave;
std::unique_ptr<TChart> OwnedStream;

void SetUpChart(TChart& chart, const char* name, std::int32_t left, std::int32_t top,
                std::int32_t width, std::int32_t height, TGradientDirection direction) {
    chart.SetName(name);
    chart.SetBounds(left, top, width, height);
    chart.SetColor(kChartColor);
    chart.SetBackColor(kSilver);
    chart.Gradient().SetVisible(true);
    chart.Gradient().SetStartColor(kSilver);
    chart.Gradient().SetEndColor(kGradientEnd);
    chart.Gradient().SetDirection(direction);
    chart.SetView3D(true);
    chart.SetChart3DPercent(1);
    // With automatic scaling off, the vertical range stays as LayoutCharts sets it and does not
    // jump with each block's levels.
    chart.LeftAxis().SetAutomatic(false);
}

TBarSeries* LevelBars(TChart& chart, const char* name, TBarStyle style) {
    TBarSeries* s = chart.AddBarSeries();
    s->SetName(name);
    s->SetColorEachPoint(true);
    s->SetBarStyle(style);
    s->SetBarWidthPercent(1);
    s->SetBarPenVisible(false);
    return s;
}

TFastLineSeries* Line(TChart& chart, const char* name) {
    TFastLineSeries* s = chart.AddFastLineSeries();
    s->SetName(name);
    return s;
}

// The number of history points kept and drawn.
std::int32_t HistoryPoints() {
    // Slots count from 1, so this is also the highest index used: a chart 249 wide uses slots 1 to
    // 249, one 800 wide stops at 600, and the history arrays need an entry at index 600. Before
    // LayoutCharts has stored a width, the count follows whatever Meter holds.
    return std::clamp(Meter.StreamChartWidth, 0, kHistoryPoints);
}

// Moves every history slot one place older and puts the newest block in slot 1.
void ScrollHistory() {
    // Runs from the oldest slot down, so that each value is copied before it is overwritten;
    // upward, slot 1 would spread through the whole history.
    for (std::int32_t j = HistoryPoints(); j >= 2; --j) {
        Meter.LevelHistoryLeft[j] = Meter.LevelHistoryLeft[j - 1];
        Meter.LevelHistoryRight[j] = Meter.LevelHistoryRight[j - 1];
        Meter.ClipHistoryLeft[j] = Meter.ClipHistoryLeft[j - 1];
        Meter.ClipHistoryRight[j] = Meter.ClipHistoryRight[j - 1];
    }
    Meter.LevelHistoryLeft[1] = Meter.LevelLeft;
    Meter.LevelHistoryRight[1] = Meter.LevelRight;
    Meter.ClipHistoryLeft[1] = Meter.ClipLeft;
    Meter.ClipHistoryRight[1] = Meter.ClipRight;
}

// A bar's colour: the channel colour shifted by the bar's level less ColourOffset.
TColor BarColor(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t level) {
    // At a chart height of 140 the offset is 18, so a level of 50 shifts each part by 32: 100
    // becomes 132, and 240 would become 272 but stops at 255. Quiet bars come out darker than the
    // channel colour, loud ones lighter.
    const std::int32_t shift = level - Meter.ColourOffset;
    const auto part = [shift](std::int32_t c) {
        return static_cast<TColor>(std::clamp(c + shift, 0, 255));
    };
    // The clamp in part matters here: a part above 255 would carry into the next colour's byte.
    return part(red) + 256 * part(green) + 65536 * part(blue);
}

}  // namespace

void CreateMeterCharts(QWidget* parent) {
    DestroyMeterCharts();
    OwnedWave = std::make_unique<TChart>(parent);
    OwnedStream = std::make_unique<TChart>(parent);
    TChart& wave = *OwnedWave;
    TChart& stream = *OwnedStream;
    SetUpChart(wave, "ChartWave", 14, 44, 251, 141, gdBottomTop);
    SetUpChart(stream, "ChartStream", 285, 44, 249, 140, gdTopBottom);
    stream.BottomAxis().SetAutomatic(false);

    GraphUi.ChartWave = &wave;
    GraphUi.ChartStream = &stream;
    GraphUi.Series1 = LevelBars(stream, "Series1", bsPyramid);
    GraphUi.Series2 = LevelBars(stream, "Series2", bsInvPyramid);
    GraphUi.Series5 = stream.AddPointSeries();
    GraphUi.Series5->SetName("Series5");
    GraphUi.Series5->SetSeriesColor(kRed);
    TSeriesPointer& mark = GraphUi.Series5->Pointer();
    mark.SetStyle(psCircle);
    mark.SetHorizSize(2);
    mark.SetVertSize(1);
    mark.SetPenColor(kRed);
    mark.SetBrushColor(kWhite);
    mark.SetDraw3D(false);
    GraphUi.Series6 = Line(stream, "Series6");
    GraphUi.Series7 = Line(stream, "Series7");
    GraphUi.Series3 = Line(wave, "Series3");
    GraphUi.Series4 = Line(wave, "Series4");
}

void DestroyMeterCharts() {
    // The borrowed pointers go first, so GraphUi never points at a destroyed chart. With no charts
    // made yet, all of this does nothing, which lets CreateMeterCharts call it every time.
    GraphUi = GraphOutlets();
    OwnedWave.reset();
    OwnedStream.reset();
}

void ApplyChannelColors() {
    // The waveform pair is crossed: Series3 draws the right channel and Series4 the left, whereas
    // in the history lines Series6 is left and Series7 right.
    if (GraphUi.Series3) GraphUi.Series3->SetSeriesColor(View.RightColor);
    if (GraphUi.Series4) GraphUi.Series4->SetSeriesColor(View.LeftColor);
    if (GraphUi.Series6) GraphUi.Series6->SetSeriesColor(View.LeftColor);
    if (GraphUi.Series7) GraphUi.Series7->SetSeriesColor(View.RightColor);
    // The parts are stored even without charts. Bars already drawn keep their old colour until the
    // next DrawLevelBars.
    View.LeftRed = static_cast<std::int32_t>(View.LeftColor & 0xFF);
    View.LeftGreen = static_cast<std::int32_t>((View.LeftColor >> 8) & 0xFF);
    View.LeftBlue = static_cast<std::int32_t>((View.LeftColor >> 16) & 0xFF);
    View.RightRed = static_cast<std::int32_t>(View.RightColor & 0xFF);
    View.RightGreen = static_cast<std::int32_t>((View.RightColor >> 8) & 0xFF);
    View.RightBlue = static_cast<std::int32_t>((View.RightColor >> 16) & 0xFF);
}

void LayoutCharts() {
    // Sizes are read before any axis is set, because the ranges below are computed from them. A
    // missing chart leaves its former sizes in place.
    if (TChart* stream = GraphUi.ChartStream) {
        Meter.StreamChartWidth = stream->Width();
        Meter.StreamChartHeight = stream->Height();
        Meter.ColourOffset = RoundEven(Meter.StreamChartHeight / 8.0);
    }
    if (TChart* wave = GraphUi.ChartWave) {
        Meter.WaveChartWidth = wave->Width();
        Meter.WaveChartHeight = wave->Height();
    }
    if (TChart* stream = GraphUi.ChartStream) {
        // DrawLevelBars plots the right channel as negative values and needs an axis with zero in
        // the middle; DrawLevelLines plots both channels upward from zero.
        if (!View.Envelope) {
            const std::int32_t half = Meter.StreamChartHeight / 2;  // truncated, as div does
            stream->LeftAxis().SetMinimum(-half);
            stream->LeftAxis().SetMaximum(half);
            stream->SetChart3DPercent(5);
        } else {
            stream->LeftAxis().SetMinimum(0);
            stream->LeftAxis().SetMaximum(Meter.StreamChartHeight);
            stream->SetChart3DPercent(1);
        }
        stream->BottomAxis().SetMinimum(0);
        // One axis unit per history slot, so slot i stands at x = i.
        stream->BottomAxis().SetMaximum(Meter.StreamChartWidth);
    }
    if (TChart* wave = GraphUi.ChartWave) {
        const std::int32_t half = Meter.WaveChartHeight / 2;
        wave->LeftAxis().SetMinimum(-half);
        wave->LeftAxis().SetMaximum(half);
        wave->BottomAxis().SetMinimum(0);
        wave->BottomAxis().SetMaximum(Meter.WaveChartWidth);
    }
}

void ClearWaveform() {
    if (GraphUi.Series3) GraphUi.Series3->Clear();
    if (GraphUi.Series4) GraphUi.Series4->Clear();
}

void PlotWaveform(std::int32_t rate, std::int32_t channels) {
    struct Row {
        std::int32_t rate, points, step;
    };
    static constexpr Row kRows[] = {{96000, 275, 34}, {48000, 275, 17}, {44100, 275, 16},
                                    {32000, 275, 11}, {22050, 275, 8},  {11025, 275, 4},
                                    {8000, 265, 3}};
    std::int32_t points = 0;
    std::int32_t step = 1;
    // Takes the first row whose rate is not above the given one, so the rows must stay in falling
    // order. At 44100 Hz the last index is 274 * 16 = 4384, inside the 4410 frames of a tenth of a
    // second; a new row should keep within its block likewise.
    const Row* row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [rate](const Row& r) { return rate >= r.rate; });
    if (row != std::end(kRows)) {
        points = row->points;
        step = row->step;
    } else {
        // Below 8000 Hz: as the 8000 Hz row does, at most 265 points spread over the block of
        // one tenth of a second, every frame when the block has fewer.
        const std::int32_t frames = std::max(rate, 0) / 10;
        // 6000 Hz gives 600 frames, step 2 and 265 points; 2000 Hz gives 200 frames, step 1 and
        // 200 points. The lower bound of 1 keeps the step from becoming 0 and the division below
        // valid. Rates under 10 Hz, negative ones included, give no points and just clear the
        // plot.
        step = std::max(1, frames / 265);
        points = frames > 0 ? std::min(265, (frames - 1) / step + 1) : 0;
    }

    ClearWaveform();
    // Never read past the sample arrays, whatever the rate claims.
    const std::size_t length = std::min(Meter.LeftSamples.size(), Meter.RightSamples.size());
    for (std::int32_t l = 0; l < points; ++l) {
        const std::size_t index = static_cast<std::size_t>(l) * static_cast<std::size_t>(step);
        if (index >= length) break;
        // x follows the frame index, not the point number: point 10 at step 16 stands at 160 times
        // WaveXScale.
        const double x = RoundEven(static_cast<double>(l) * Meter.WaveXScale * step);
        if (GraphUi.Series3) {
            GraphUi.Series3->AddXY(
                x, RoundEven(static_cast<double>(Meter.RightSamples[index]) * Meter.WaveYScale));
        }
        if (channels >= 2 && GraphUi.Series4) {
            GraphUi.Series4->AddXY(
                x, RoundEven(static_cast<double>(Meter.LeftSamples[index]) * Meter.WaveYScale));
        }
    }
}

void DrawLevelBars() {
    ScrollHistory();
    TBarSeries* left = GraphUi.Series1;
    TBarSeries* right = GraphUi.Series2;
    TPointSeries* marks = GraphUi.Series5;
    if (left) left->Clear();
    if (right) right->Clear();
    if (marks) marks->Clear();
    const TChart* stream = GraphUi.ChartStream;
    for (std::int32_t i = 1; i <= HistoryPoints(); ++i) {
        const std::int32_t levelLeft = Meter.LevelHistoryLeft[i];
        const std::int32_t levelRight = Meter.LevelHistoryRight[i];
        if (left) {
            left->AddXY(i, levelLeft, "",
                        BarColor(View.LeftRed, View.LeftGreen, View.LeftBlue, levelLeft));
        }
        if (right) {
            // Only the plotted value is negated; the colour uses the positive level, so equal
            // levels shift both channels' colours equally.
            right->AddXY(i, -levelRight, "",
                         BarColor(View.RightRed, View.RightGreen, View.RightBlue, levelRight));
        }
        if (View.ClippingDetection && marks && stream) {
            // A clip mark stands one point to the right of its bar.
            if (Meter.ClipHistoryLeft[i] != 0) marks->AddXY(i + 1, stream->LeftAxis().Maximum());
            if (Meter.ClipHistoryRight[i] != 0) marks->AddXY(i + 1, stream->LeftAxis().Minimum());
        }
    }
}

void DrawLevelLines() {
    // Only the lines and marks are redrawn here; bars left in Series1 and Series2 stay until
    // ClearLevelHistory or DrawLevelBars clears them.
    ScrollHistory();
    TFastLineSeries* left = GraphUi.Series6;
    TFastLineSeries* right = GraphUi.Series7;
    TPointSeries* marks = GraphUi.Series5;
    if (left) left->Clear();
    if (right) right->Clear();
    if (marks) marks->Clear();
    const TChart* stream = GraphUi.ChartStream;
    for (std::int32_t i = 1; i <= HistoryPoints(); ++i) {
        if (left) left->AddXY(i, Meter.LevelHistoryLeft[i]);
        if (right) right->AddXY(i, Meter.LevelHistoryRight[i]);
        if (View.ClippingDetection && marks && stream) {
            // Both channels share one height just under the top edge, 138 on an axis reaching 140,
            // so a block clipped in both puts two marks on the same spot.
            const double y = stream->LeftAxis().Maximum() - 2;
            if (Meter.ClipHistoryLeft[i] != 0) marks->AddXY(i, y);
            if (Meter.ClipHistoryRight[i] != 0) marks->AddXY(i, y);
        }
    }
}

void ClearLevelHistory() {
    for (std::int32_t i = 1; i <= HistoryPoints(); ++i) {
        Meter.LevelHistoryLeft[i] = 0;
        Meter.LevelHistoryRight[i] = 0;
        Meter.ClipHistoryLeft[i] = 0;
        Meter.ClipHistoryRight[i] = 0;
    }
    // The casts give the list one common element type. Bars and lines are both emptied, whichever
    // was showing; the waveform series are left to ClearWaveform.
    for (TChartSeries* s :
         {static_cast<TChartSeries*>(GraphUi.Series1), static_cast<TChartSeries*>(GraphUi.Series2),
          static_cast<TChartSeries*>(GraphUi.Series5), static_cast<TChartSeries*>(GraphUi.Series6),
          static_cast<TChartSeries*>(GraphUi.Series7)}) {
        if (s) s->Clear();
    }
}
