// One 100 ms display tick: the block analysis and both charts redrawn into offscreen images.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Graph.h"
#include "engine/Processing.h"
#include "engine/global.h"

namespace {

std::vector<std::uint8_t> ToneBlock(int frames, int rate) {
    std::vector<std::uint8_t> block;
    for (int i = 0; i < frames; ++i) {
        const double s = std::sin(2 * M_PI * 440 * i / rate) * (0.3 + 0.7 * i / frames);
        for (double a : {30000.0, 20000.0}) {
            const int v = static_cast<int>(a * s);
            block.push_back(static_cast<std::uint8_t>(v & 0xFF));
            block.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return block;
}

void SetUpCharts(bool lines) {
    ResetSharedState();
    CreateMeterCharts(nullptr);
    View.LeftColor = 0x00C000;
    View.RightColor = 0xFF8000;
    View.ClippingDetection = true;
    View.Envelope = lines;
    ApplyChannelColors();
    LayoutCharts();
    Meter.LeftSamples.assign(8820, 0);
    Meter.RightSamples.assign(8820, 0);
}

void Tick(benchmark::State& state, int frames, int rate, bool lines) {
    SetUpCharts(lines);
    const auto block = ToneBlock(frames, rate);
    QImage wave(251, 141, QImage::Format_ARGB32_Premultiplied);
    QImage stream(249, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ProcessBlock(std::span<const std::uint8_t>(block), frames, 16, 2);
        PlotWaveform(rate, 2);
        lines ? DrawLevelLines() : DrawLevelBars();
        {
            QPainter p(&wave);
            GraphUi.ChartWave->Draw(p);
        }
        {
            QPainter p(&stream);
            GraphUi.ChartStream->Draw(p);
        }
        benchmark::DoNotOptimize(stream.constBits());
    }
    DestroyMeterCharts();
}

void BM_TickMonitorBars(benchmark::State& s) {
    Tick(s, 4410, 44100, false);
}
void BM_TickMonitorLines(benchmark::State& s) {
    Tick(s, 4410, 44100, true);
}
void BM_TickPlayed96kBars(benchmark::State& s) {
    Tick(s, 9600, 96000, false);
}

void BM_ProcessBlockMonitor(benchmark::State& state) {
    SetUpCharts(false);
    const auto block = ToneBlock(4410, 44100);
    for (auto _ : state) ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
}

}  // namespace

BENCHMARK(BM_TickMonitorBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickMonitorLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickPlayed96kBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessBlockMonitor)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace {
void Draw(benchmark::State& state, TChart* chart) {
    QImage img(chart->Width(), chart->Height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        chart->Draw(p);
    }
}
void BM_DrawStreamBars(benchmark::State& s) {
    SetUpCharts(false);
    const auto block = ToneBlock(4410, 44100);
    for (int i = 0; i < 250; ++i) {
        ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
        DrawLevelBars();
    }
    Draw(s, GraphUi.ChartStream);
}
void BM_DrawWave(benchmark::State& s) {
    SetUpCharts(false);
    const auto block = ToneBlock(4410, 44100);
    ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
    PlotWaveform(44100, 2);
    Draw(s, GraphUi.ChartWave);
}
void BM_DrawStreamLines(benchmark::State& s) {
    SetUpCharts(true);
    const auto block = ToneBlock(4410, 44100);
    for (int i = 0; i < 250; ++i) {
        ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
        DrawLevelLines();
    }
    Draw(s, GraphUi.ChartStream);
}
}  // namespace
BENCHMARK(BM_DrawStreamBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawStreamLines)->Unit(benchmark::kMicrosecond);
