// The folder scan over 1000 recordings of 1 MB with the real audio library, and the file-list
// sorts over 10,000 rows (with the plain selection passes for comparison).
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"

namespace {

void Put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// About 1 MB of 44.1 kHz 16-bit stereo PCM.
std::string WavBytes() {
    const std::uint32_t frames = (1u << 20) / 4;
    std::string out = "RIFF";
    Put(out, 36 + frames * 4, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, 2, 2);
    Put(out, 44100, 4);
    Put(out, 176400, 4);
    Put(out, 4, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, frames * 4, 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        auto s = static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::sin(2 * M_PI * 440.0 * f / 44100) * 8000));
        Put(out, s, 2);
        Put(out, s, 2);
    }
    return out;
}

// About 1 MB of 128 kbit/s MP3 without an information frame (65 s).
std::string Mp3Bytes() {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    const int frames = 44100 * 65;
    std::vector<short> pcm(frames);
    for (int i = 0; i < frames; ++i) {
        pcm[i] = static_cast<short>(std::sin(2 * M_PI * 440.0 * i / 44100) * 8000);
    }
    std::vector<unsigned char> mp3(frames * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, mp3.data(),
                               static_cast<int>(mp3.size()));
    n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<char*>(mp3.data()), n);
}

// A folder of wavs WAV and mp3s MP3 files, each its own hard link to one of two files.
std::string MakeFolder(int wavs, int mp3s) {
    namespace fs = std::filesystem;
    std::string dir =
        (fs::temp_directory_path() / ("zembrel-files-bench-" + std::to_string(getpid()) + "-" +
                                      std::to_string(wavs) + "-" + std::to_string(mp3s)))
            .string();
    fs::create_directories(dir);
    static const std::string wav = WavBytes();
    static const std::string mp3 = Mp3Bytes();
    WriteFile(dir + "/.wav", wav);
    WriteFile(dir + "/.mp3", mp3);
    for (int i = 0; i < wavs; ++i)
        fs::create_hard_link(dir + "/.wav", dir + "/rec" + std::to_string(i) + ".wav");
    for (int i = 0; i < mp3s; ++i)
        fs::create_hard_link(dir + "/.mp3", dir + "/rec" + std::to_string(i) + ".mp3");
    return dir;
}

void BM_ScanFolder(benchmark::State& state) {
    const int wavs = static_cast<int>(state.range(0));
    const int mp3s = static_cast<int>(state.range(1));
    ResetSharedState();
    std::string dir = MakeFolder(wavs, mp3s);
    TStringGrid grid(4, 2);
    FilesUi.SGridFiles = &grid;
    Folders.CurrentFolder = dir;
    for (auto _ : state) {
        ScanFolder();
        benchmark::DoNotOptimize(FileList.FileCount);
    }
    if (FileList.FileCount != wavs + mp3s) state.SkipWithError("not every file was listed");
    FilesUi = FilesOutlets{};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScanFolder)
    ->Args({1000, 0})
    ->Args({0, 1000})
    ->Args({500, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 10,000 files whose keys are full of ties.
void FillList(int n) {
    std::mt19937 random(42);
    FileListState& l = FileList;
    l.FileCount = n;
    for (auto* v : {&l.FileNames, &l.FileTitles, &l.RowFiles, &l.FileDurations, &l.FileSizesKB,
                    &l.FileDates}) {
        v->assign(n + 1, "");
    }
    l.FileAges.assign(n + 1, 0);
    l.SortTaken.assign(n + 1, false);
    for (int i = 1; i <= n; ++i) {
        l.FileNames[i] = l.FileTitles[i] = l.RowFiles[i] =
            "record" + std::to_string(random() % 3000) + (random() % 2 ? ".wav" : ".MP3");
        char duration[16];
        std::snprintf(duration, sizeof duration, "00:%02u:%02u",
                      static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 61));
        l.FileDurations[i] = duration;
        l.FileSizesKB[i] = std::to_string(random() % 5000);
        l.FileAges[i] = static_cast<std::int32_t>(random() % 100000) << 10;
        l.FileDates[i] = "2024-03-07  09:05:06   ";
    }
}

void BM_Sort(benchmark::State& state) {
    const int n = 10000;
    ResetSharedState();
    FillList(n);
    TStringGrid grid(4, n + 1);
    FilesUi.SGridFiles = &grid;
    Selection.CurrentFile = FileList.FileNames[n / 2];
    View.SortCode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) SortFileList();
    FilesUi = FilesOutlets{};
}
BENCHMARK(BM_Sort)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

// The n * n selection passes that the stable sort replaces, by size key, for comparison.
void BM_SelectionPasses(benchmark::State& state) {
    const int n = 10000;
    ResetSharedState();
    FillList(n);
    FileListState& l = FileList;
    std::vector<std::int64_t> keys(n + 1);
    for (int i = 1; i <= n; ++i) keys[i] = std::stoll(l.FileSizesKB[i]);
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i) l.SortTaken[i] = false;
        for (int k = 1; k <= n; ++k) {
            int p = 0;
            for (int i = 1; i <= n; ++i) {
                if (!l.SortTaken[i] && (p == 0 || keys[i] > keys[p])) p = i;
            }
            l.SortTaken[p] = true;
            l.RowFiles[n + 1 - k] = l.FileNames[p];
        }
    }
}
BENCHMARK(BM_SelectionPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
