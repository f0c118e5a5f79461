// One 100 ms display tick, as the recording timer runs it, with both charts drawn into
// offscreen images as their widgets would paint them:
// - monitoring: the virtual capture device fills the next ring buffer (not timed), then
//   PollCapture analyses the newest full buffer, requeues what it has to and fills the charts'
//   series through UpdateDisplays;
// - a played 96000 Hz file: ProcessBlock on its 9600-frame block, then UpdateDisplays.
// The signal is a 440 Hz tone: "loud" near full scale throughout (every history bar tall, the
// most drawing), "swell" rising and falling over a few seconds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Graph.h"
#include "engine/Processing.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/winmm/virtual.h"

namespace {

// Amplitude of the tone at a frame: near full scale, or swelling with a period of 4 s.
double Amplitude(bool loud, std::uint64_t frame, int rate) {
    if (loud) return 32000;
    return 32000 * (0.5 + 0.5 * std::sin(2 * M_PI * static_cast<double>(frame) / (4.0 * rate)));
}

std::int16_t Sample(bool loud, std::uint64_t frame, int channel, int rate) {
    const double tone = std::sin(2 * M_PI * 440 * static_cast<double>(frame) / rate);
    const double a = Amplitude(loud, frame, rate) * (channel == 0 ? 1.0 : 0.7);
    return static_cast<std::int16_t>(a * tone);
}

void SetUpDisplay(bool lines) {
    ResetSharedState();
    CreateMeterCharts(nullptr);
    Settings.Wav = true;
    Settings.SamplesPerSecond = 44100;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    View.LeftColor = 0x00C000;
    View.RightColor = 0xFF8000;
    View.ClippingDetection = true;
    View.Envelope = lines;
    ApplyChannelColors();
    LayoutCharts();
}

// Both charts painted as their widgets paint them.
struct Screens {
    QImage wave{251, 141, QImage::Format_RGB32};
    QImage stream{249, 140, QImage::Format_RGB32};
    void Paint() {
        {
            QPainter p(&wave);
            GraphUi.ChartWave->Draw(p);
        }
        QPainter p(&stream);
        GraphUi.ChartStream->Draw(p);
    }
};

using Clock = std::chrono::steady_clock;

void MonitorTick(benchmark::State& state, bool lines, bool loud) {
    SetUpDisplay(lines);
    winmm_virtual::Use();
    const UINT device = winmm_virtual::AddDevice("Bench input", 0xFFFFF);
    OpenMonitor();
    if (!Capture.DeviceOpen) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    const winmm_virtual::Signal signal = [loud](std::uint64_t frame, int channel) {
        return Sample(loud, frame, channel, 44100);
    };
    Screens screens;
    // Fill the history first, as 25 s of monitoring would.
    for (int i = 0; i < 300; ++i) {
        winmm_virtual::Deliver(device, 4410, signal);
        PollCapture();
    }
    for (auto _ : state) {
        winmm_virtual::Deliver(device, 4410, signal);
        const auto start = Clock::now();
        PollCapture();
        screens.Paint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (Capture.CurrentBuffer < 0 && Meter.PeakLeft == 0) state.SkipWithError("nothing analysed");
    CloseCaptureDevice();
    DestroyMeterCharts();
}

void PlaybackTick(benchmark::State& state, bool lines, bool loud) {
    SetUpDisplay(lines);
    Transport.Playing = true;
    Playback.PlaySampleRate = 96000;
    Playback.PlayChannels = 2;
    Playback.PlayBits = 16;
    Playback.PlayBlockSamples = 9600;
    Meter.LeftSamples.assign(8820, 0);
    Meter.RightSamples.assign(8820, 0);
    // Blocks of the file read ahead of the timing; few enough to stay in the cache, as the block
    // the playback step has just read does.
    std::vector<std::vector<std::uint8_t>> blocks(8);
    std::uint64_t frame = 0;
    for (auto& block : blocks) {
        for (int i = 0; i < 9600; ++i, ++frame) {
            for (int channel = 0; channel < 2; ++channel) {
                const auto v = static_cast<std::uint16_t>(Sample(loud, frame, channel, 96000));
                block.push_back(static_cast<std::uint8_t>(v & 0xFF));
                block.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
    }
    Screens screens;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& block = blocks[next++ % blocks.size()];
        const auto start = Clock::now();
        ProcessBlock(std::span<const std::uint8_t>(block), 9600, 16, 2);
        UpdateDisplays();
        screens.Paint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    DestroyMeterCharts();
    ResetSharedState();
}

void ProcessMonitorBlock(benchmark::State& state) {
    SetUpDisplay(false);
    Meter.LeftSamples.assign(8820, 0);
    Meter.RightSamples.assign(8820, 0);
    std::vector<std::uint8_t> block;
    for (int i = 0; i < 4410; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const auto v = static_cast<std::uint16_t>(Sample(true, i, channel, 44100));
            block.push_back(static_cast<std::uint8_t>(v & 0xFF));
            block.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    for (auto _ : state) ProcessBlock(std::span<const std::uint8_t>(block), 4410, 16, 2);
    DestroyMeterCharts();
}

}  // namespace

// The machine is shared: with --benchmark_repetitions the least time of the runs is the best
// estimate of a tick's own cost, and it is reported beside the median.
double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK_CAPTURE(MonitorTick, bars_loud, false, true)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(MonitorTick, bars_swell, false, false)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(MonitorTick, lines_loud, true, true)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, bars_loud_96k, false, true)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, bars_swell_96k, false, false)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, lines_loud_96k, true, true)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK(ProcessMonitorBlock)->ComputeStatistics("min", Least);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
