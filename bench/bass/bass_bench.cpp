// Opening and measuring files as the folder scan does (create a stream, take its length and
// seconds, free it): 1000 MP3 files of 1 MB each, scanned whole for their exact length, and
// 1000 WAV files. Target: under 2 s for each set. The files are written once, so they come from
// the page cache, as a folder listed again does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "tests/support/bass.h"
#include "tests/support/files.h"

namespace {

constexpr int kFiles = 1000;

struct Folder {
    testfiles::TempDir dir;
    std::vector<std::string> mp3;
    std::vector<std::string> wav;
    std::size_t mp3_bytes = 0;
    std::size_t wav_bytes = 0;

    Folder() {
        // 128 kbit/s for 64 s: one megabyte, 2450 frames, no information frame.
        testbass::Mp3Spec spec;
        spec.seconds = 64;
        std::vector<std::uint8_t> one_mp3 = testbass::EncodeMp3(spec);
        mp3_bytes = one_mp3.size();
        // Six seconds of 44100 Hz 16-bit stereo: also about a megabyte.
        std::string one_wav = testbass::WavFile(44100, 2, 16, testbass::Pattern(2, 16, 44100 * 6));
        wav_bytes = one_wav.size();
        for (int i = 0; i < kFiles; ++i) {
            mp3.push_back(dir / ("record" + std::to_string(i) + ".mp3"));
            testbass::WriteBytes(mp3.back(), one_mp3);
            wav.push_back(dir / ("record" + std::to_string(i) + ".wav"));
            testbass::WriteBytes(wav.back(), one_wav);
        }
    }
};

Folder& Files() {
    static Folder folder;
    return folder;
}

void Measure(benchmark::State& state, const std::vector<std::string>& paths, std::size_t bytes) {
    double seconds = 0;
    for (auto _ : state) {
        for (const auto& path : paths) {
            HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
            if (h == 0) {
                state.SkipWithError("a file did not open");
                return;
            }
            seconds += BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h));
            BASS_StreamFree(h);
        }
    }
    benchmark::DoNotOptimize(seconds);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(paths.size() * bytes));
}

void BM_Open1000Mp3FilesOf1MB(benchmark::State& state) {
    Measure(state, Files().mp3, Files().mp3_bytes);
}
BENCHMARK(BM_Open1000Mp3FilesOf1MB)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Open1000WavFiles(benchmark::State& state) {
    Measure(state, Files().wav, Files().wav_bytes);
}
BENCHMARK(BM_Open1000WavFiles)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
