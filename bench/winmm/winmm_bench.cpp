// The wave-input layer's costs: the device calls the status tick makes twice a second, and the
// processor time the capture path takes per second of audio at 96000 Hz stereo.
//   BM_DeviceList*     waveInGetNumDevs + waveInGetDevCapsA, from memory
//   BM_QueueFill       the copy into queued buffers alone (20 ms deliveries, 100 ms buffers),
//                      as processor time per second of audio
//   BM_CaptureFromServer  a real capture from the sound server: the whole process's CPU time
//                      (the library's thread included) per second of audio, as a share of one core
// The sound-server cases need a server (PULSE_SERVER, e.g. the private one of scripts/sound-server)
// with the sink "zembrel_sink"; pacat plays into it meanwhile.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/winmm/backend.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/virtual.h"
#include "tests/support/wave_format.h"

extern char** environ;

namespace {

using testwinmm::Pcm;

constexpr int kBuffers = 40;

double ProcessCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The 40-buffer ring of the capture engine: queue, take back the full ones, queue them again.
struct Ring {
    HWAVEIN h = nullptr;
    std::vector<std::vector<char>> memory;
    std::vector<WAVEHDR> headers;
    std::uint64_t bytes = 0;

    bool Open(UINT device, const WAVEFORMATEX& f) {
        if (waveInOpen(&h, device, &f, 0, 0, 0) != MMSYSERR_NOERROR) return false;
        memory.assign(kBuffers, std::vector<char>(f.nAvgBytesPerSec / 10));
        headers.assign(kBuffers, WAVEHDR{});
        for (int i = 0; i < kBuffers; ++i) {
            headers[i].lpData = memory[i].data();
            headers[i].dwBufferLength = static_cast<DWORD>(memory[i].size());
            headers[i].dwUser = i + 1;
            waveInPrepareHeader(h, &headers[i], kWaveHdrSize);
            waveInAddBuffer(h, &headers[i], kWaveHdrSize);
        }
        waveInStart(h);
        return true;
    }
    void Poll() {
        for (auto& w : headers) {
            if (w.dwBytesRecorded != w.dwBufferLength) continue;
            bytes += w.dwBufferLength;
            w.dwBytesRecorded = 0;
            waveInAddBuffer(h, &w, kWaveHdrSize);
        }
        waveInStart(h);
    }
    void Close() {
        waveInReset(h);
        for (auto& w : headers) waveInUnprepareHeader(h, &w, kWaveHdrSize);
        waveInClose(h);
    }
};

void DeviceList(benchmark::State& state) {
    WAVEINCAPSA caps{};
    UINT n = 0;
    for (auto _ : state) {
        n = waveInGetNumDevs();
        benchmark::DoNotOptimize(waveInGetDevCapsA(0, &caps, 48));
        benchmark::DoNotOptimize(caps);
    }
    state.counters["devices"] = n;
}

void BM_DeviceListSoundServer(benchmark::State& state) {
    winmm_virtual::UseSoundServer();
    waveInGetNumDevs();  // connects (at most a second)
    DeviceList(state);
}
BENCHMARK(BM_DeviceListSoundServer);

void BM_DeviceListVirtual(benchmark::State& state) {
    winmm_virtual::Use();
    winmm_virtual::AddDevice("Virtual Microphone", testwinmm::kAllFormats);
    DeviceList(state);
    winmm_virtual::UseSoundServer();
}
BENCHMARK(BM_DeviceListVirtual);

// The layer's own part of the capture path: 20 ms of 96000 Hz stereo copied into the queued
// 100 ms buffers, which are taken back and queued again as the capture ring does.
void BM_QueueFill(benchmark::State& state) {
    const WAVEFORMATEX f = Pcm(96000, 2, 16);
    const std::size_t chunk = f.nAvgBytesPerSec / 50;
    std::vector<std::uint8_t> delivery(chunk, 0x11);
    std::vector<std::vector<char>> memory(kBuffers, std::vector<char>(f.nAvgBytesPerSec / 10));
    std::vector<WAVEHDR> headers(kBuffers);
    winmm::InputQueue queue;
    for (int i = 0; i < kBuffers; ++i) {
        headers[i].lpData = memory[i].data();
        headers[i].dwBufferLength = static_cast<DWORD>(memory[i].size());
        headers[i].dwFlags = WHDR_PREPARED;
        queue.Add(&headers[i]);
    }
    queue.Start();
    std::uint64_t deliveries = 0;
    for (auto _ : state) {
        queue.Write(delivery.data(), delivery.size());
        if (++deliveries % 5 == 0) {
            for (auto& w : headers) {
                if (w.dwBytesRecorded == w.dwBufferLength) queue.Add(&w);
            }
        }
    }
    queue.Reset();
    // Deliveries per second of audio: 50.
    state.counters["cpu_per_audio_s"] = benchmark::Counter(
        1.0 / 50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueFill);

void BM_CaptureFromServer(benchmark::State& state) {
    winmm_virtual::UseSoundServer();
    if (waveInGetNumDevs() == 0) {
        state.SkipWithError("no sound server");
        return;
    }
    // Keeps the sink running: an endless stream of pseudo-random samples from pacat.
    pid_t player = -1;
    {
        const char* args[] = {"sh", "-c",
                              "exec pacat --playback --raw --device=zembrel_sink --format=s16le "
                              "--rate=44100 --channels=2 < /dev/urandom",
                              nullptr};
        posix_spawnp(&player, "sh", nullptr, nullptr, const_cast<char**>(args), environ);
    }
    const double seconds = 5.0;
    double cpu = 0, audio = 0;
    for (auto _ : state) {
        Ring ring;
        if (!ring.Open(0, Pcm(96000, 2, 16))) {
            state.SkipWithError("open failed");
            break;
        }
        // Measures once the audio flows steadily.
        for (int tick = 0; tick < 100 && ring.bytes < 5u * 96000 * 4 / 10; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ring.Poll();
        }
        std::uint64_t start_bytes = ring.bytes;
        double start = ProcessCpuSeconds();
        // The program's timer polls every 100 ms.
        for (int tick = 0; tick < seconds * 10; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ring.Poll();
        }
        cpu += ProcessCpuSeconds() - start;
        audio += (ring.bytes - start_bytes) / double(96000 * 4);
        ring.Close();
    }
    if (player > 0) {
        kill(player, SIGTERM);
        waitpid(player, nullptr, 0);
    }
    state.counters["audio_s"] = audio;
    state.counters["cpu_ms_per_audio_s"] = audio > 0 ? cpu * 1000 / audio : 0;
    state.counters["core_percent"] = audio > 0 ? cpu / audio * 100 : 0;
}
BENCHMARK(BM_CaptureFromServer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
