// Appending one completed half of the ring to a WAV recording at 96000 Hz, 16-bit stereo
// (768000 bytes): the window thread's share (the poll's copy handed to the file's writer thread),
// and the writer's (the append, the data flushed to the medium, the size fields rewritten and
// flushed again); beside them the bare write of the same bytes, with and without the flush. The
// file lies in the folder the benchmark runs in (ZEMBREL_BENCH_DIR overrides it), so that the
// flush reaches a real disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winmm/virtual.h"
#include "tests/support/wave_format.h"

namespace {

std::int16_t Ramp(std::uint64_t frame, int channel) {
    return static_cast<std::int16_t>(frame * 2 + channel);
}

std::string BenchFile() {
    const char* dir = std::getenv("ZEMBREL_BENCH_DIR");
    std::filesystem::path folder = dir != nullptr ? dir : std::filesystem::current_path().string();
    return (folder / ("wrecord-bench-" + std::to_string(::getpid()) + ".wav")).string();
}

// A WAV recording at 96000 Hz, 16-bit stereo on a virtual device.
void StartRecording(const std::string& path) {
    ResetSharedState();
    winmm_virtual::Use();
    winmm_virtual::AddDevice("Bench", testwinmm::kAllFormats);
    DialogSystem.Message = [](const MessageBoxCall&) { return mrOk; };
    Settings.Wav = true;
    Settings.SamplesPerSecond = 96000;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    OpenMonitor();
    CloseCaptureDevice();
    OpenCaptureDevice();
    Selection.CurrentFile = path;
    StartWavRecording();
}

void StopRecording(const std::string& path) {
    StopWavRecording();
    CloseCaptureDevice();
    DialogSystem = DialogSystemCalls{};
    std::filesystem::remove(path);
}

// With wait set, the time runs until the writer has flushed the half and its sizes (the whole
// append, as the window thread paid for it before the writer had a thread of its own); without,
// it is the window thread's time alone, the writer having finished the previous half first.
void AppendHalves(benchmark::State& state, bool wait) {
    const std::string path = BenchFile();
    StartRecording(path);
    if (!Transport.Recording) {
        state.SkipWithError("the recording did not start");
        return;
    }
    bool lower = true;
    int halves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WaitForWavWriter();
        if (++halves % 64 == 0) RestartWavFile();  // keep the file small
        winmm_virtual::Deliver(0, 20 * Capture.BufferSamples, Ramp);
        state.ResumeTiming();
        if (lower) {
            FlushLowerHalf();
        } else {
            FlushUpperHalf();
        }
        if (wait) WaitForWavWriter();
        lower = !lower;
    }
    WaitForWavWriter();
    if (!Transport.Recording) state.SkipWithError("the recording ended");
    state.SetBytesProcessed(state.iterations() * Capture.HalfRingBytes);
    StopRecording(path);
}

void BM_WindowThreadPerHalf(benchmark::State& state) {
    AppendHalves(state, false);
}
BENCHMARK(BM_WindowThreadPerHalf)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AppendHalfWithSizeUpdate(benchmark::State& state) {
    AppendHalves(state, true);
}
BENCHMARK(BM_AppendHalfWithSizeUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bytes written alone, without the size fields, and flushed when sync is 1: the disk's
// own share of the figure above.
void BM_BareWriteOfAHalf(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    const std::string path = BenchFile();
    std::vector<std::uint8_t> half(768000, 0x55);
    int halves = 0;
    auto file = std::make_unique<TFileStream>(path, fmCreate);
    for (auto _ : state) {
        if (++halves % 64 == 0) {
            state.PauseTiming();
            file = std::make_unique<TFileStream>(path, fmCreate);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(file->Write(half.data(), static_cast<std::int64_t>(half.size())));
        if (sync) file->SyncData();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(half.size()));
    file.reset();
    std::filesystem::remove(path);
}
BENCHMARK(BM_BareWriteOfAHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
