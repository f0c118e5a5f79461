// One 100 ms display tick, as the recording timer runs it, with both charts drawn into
// offscreen images as their widgets would paint them:
// - monitoring: the virtual capture device fills the next ring buffer (not timed), then
//   PollCapture analyses the newest full buffer, requeues what it has to and fills the charts'
//   series through UpdateDisplays;
// - a played 96000 Hz file: ProcessBlock on its 9600-frame block, then UpdateDisplays.
// The signal is a 440 Hz tone: "loud" near full scale throughout (every history bar tall),
// "swell" rising and falling over a few seconds; or "noise", white noise at full scale, whose
// waveform swings across the whole chart from point to point (the most line drawing).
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
#include "tests/support/wave_format.h"

namespace {

// Amplitude of the tone at a frame: near full scale, or swelling with a period of 4 s.
double Amplitude(bool loud, std::uint64_t frame, int rate) {
    if (loud) return 32000;
    return 32000 * (0.5 + 0.5 * std::sin(2 * M_PI * static_cast<double>(frame) / (4.0 * rate)));
}

enum class Kind { Loud, Swell, Noise };

std::int16_t Sample(Kind kind, std::uint64_t frame, int channel, int rate) {
    if (kind == Kind::Noise) {
        // A fixed pseudo-random sequence of the frame and channel.
        std::uint64_t x = frame * 2 + static_cast<std::uint64_t>(channel) + 0x9E3779B97F4A7C15ull;
        x ^= x >> 30, x *= 0xBF58476D1CE4E5B9ull, x ^= x >> 27, x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return static_cast<std::int16_t>(x & 0xFFFF);
    }
    const bool loud = kind == Kind::Loud;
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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Both charts painted as their widgets paint them, with the time each took.
struct Screens {
    QImage wave{251, 141, QImage::Format_RGB32};
    QImage stream{249, 140, QImage::Format_RGB32};
    double wave_seconds = 0, stream_seconds = 0;
    void Paint() {
        const auto start = Clock::now();
        {
            QPainter p(&wave);
            GraphUi.ChartWave->Draw(p);
        }
        const auto middle = Clock::now();
        {
            QPainter p(&stream);
            GraphUi.ChartStream->Draw(p);
        }
        wave_seconds += Seconds(start, middle);
        stream_seconds += Seconds(middle, Clock::now());
    }
    // Microseconds per tick of each chart's painting.
    void Report(benchmark::State& state) const {
        const double ticks = static_cast<double>(state.iterations());
        state.counters["wave_us"] = wave_seconds / ticks * 1e6;
        state.counters["stream_us"] = stream_seconds / ticks * 1e6;
    }
};

void MonitorTick(benchmark::State& state, bool lines, Kind kind) {
    SetUpDisplay(lines);
    winmm_virtual::Use();
    const UINT device = winmm_virtual::AddDevice("Bench input", testwinmm::kAllFormats);
    OpenMonitor();
    if (!Capture.DeviceOpen) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    const winmm_virtual::Signal signal = [kind](std::uint64_t frame, int channel) {
        return Sample(kind, frame, channel, 44100);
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
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    screens.Report(state);
    if (Capture.CurrentBuffer < 0 && Meter.PeakLeft == 0) state.SkipWithError("nothing analysed");
    CloseCaptureDevice();
    DestroyMeterCharts();
}

void PlaybackTick(benchmark::State& state, bool lines, Kind kind) {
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
                const auto v = static_cast<std::uint16_t>(Sample(kind, frame, channel, 96000));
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
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    screens.Report(state);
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
            const auto v = static_cast<std::uint16_t>(Sample(Kind::Loud, i, channel, 44100));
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

BENCHMARK_CAPTURE(MonitorTick, bars_loud, false, Kind::Loud)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(MonitorTick, bars_swell, false, Kind::Swell)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(MonitorTick, bars_noise, false, Kind::Noise)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(MonitorTick, lines_loud, true, Kind::Loud)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, bars_loud_96k, false, Kind::Loud)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, bars_swell_96k, false, Kind::Swell)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, bars_noise_96k, false, Kind::Noise)
    ->UseManualTime()
    ->ComputeStatistics("min", Least);
BENCHMARK_CAPTURE(PlaybackTick, lines_loud_96k, true, Kind::Loud)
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
