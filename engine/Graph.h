// The level and waveform charts: their layout, and their redraw from what ProcessBlock left.
// The stream chart ChartStream shows a scrolling level history of both channels, as bars
// (left channel up, right channel down) or as two lines, with clip marks; the waveform chart
// ChartWave plots the newest block.
#pragma once

#include <cstdint>

#include "platform/chart/Chart.h"

// The chart components the routines draw into. The main window creates them through
// CreateMeterCharts; tests may do the same on a parent of their own. A routine whose chart is
// missing updates the state and draws nothing.
struct GraphOutlets {
    TChart* ChartWave = nullptr;
    TChart* ChartStream = nullptr;
    TBarSeries* Series1 = nullptr;       // left level history as bars, upward
    TBarSeries* Series2 = nullptr;       // right level history as bars, downward
    TFastLineSeries* Series3 = nullptr;  // waveform of RightSamples (the only channel of mono)
    TFastLineSeries* Series4 = nullptr;  // waveform of LeftSamples, two-channel blocks only
    TPointSeries* Series5 = nullptr;     // clip marks of both channels
    TFastLineSeries* Series6 = nullptr;  // left level history as a line
    TFastLineSeries* Series7 = nullptr;  // right level history as a line
};
extern GraphOutlets GraphUi;

// Creates ChartWave (14, 44; 251 x 141) and ChartStream (285, 44; 249 x 140) with their seven
// series on parent (none: charts without a widget) and fills GraphUi. Charts made earlier are
// destroyed first.
void CreateMeterCharts(QWidget* parent);
// Destroys the charts CreateMeterCharts made and empties GraphUi.
void DestroyMeterCharts();

// Colours the four line series from LeftColor and RightColor and stores their red, green and
// blue parts, from which the level bars are coloured.
void ApplyChannelColors();

// Takes the charts' sizes and sets their axes for the display mode (Envelope).
void LayoutCharts();
void ClearWaveform();
// Plots the newest block: a number of points and a sample step that follow the rate.
void PlotWaveform(std::int32_t rate, std::int32_t channels);
// Adds the newest levels and clip flags to the history and redraws it as bars or as lines.
void DrawLevelBars();
void DrawLevelLines();
// Empties the history and the stream chart's series.
void ClearLevelHistory();

// Slots of the level history: at most this many points are kept and drawn, however wide the
// stream chart is.
constexpr std::int32_t kHistoryPoints = 600;
