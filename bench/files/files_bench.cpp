// The folder scan over 1000 recordings of 1 MB and over 40 recordings of an hour with the real
// audio library, first scans and rescans, and the file-list sorts over 10,000 rows (with the
// plain selection passes for comparison).
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// 128 kbit/s MP3 of a tone without an information frame. Without the bit reservoir no frame
// borrows from the one before, so the frames can be repeated to any length.
std::string Mp3Bytes(int seconds = 65, bool reservoir = true) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_disable_reservoir(lame, reservoir ? 0 : 1);
    lame_init_params(lame);
    const int frames = 44100 * seconds;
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

// The first scan of a folder, the durations of earlier scans forgotten. The links of one file
// share its inode, so each kind is measured once a scan: the folder of hours below measures
// every file.
void BM_ScanFolder(benchmark::State& state) {
    const int wavs = static_cast<int>(state.range(0));
    const int mp3s = static_cast<int>(state.range(1));
    ResetSharedState();
    std::string dir = MakeFolder(wavs, mp3s);
    TStringGrid grid(4, 2);
    FilesUi.SGridFiles = &grid;
    Folders.CurrentFolder = dir;
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFilesState();
        state.ResumeTiming();
        ScanFolder();
        benchmark::DoNotOptimize(FileList.FileCount);
    }
    if (FileList.FileCount != wavs + mp3s) state.SkipWithError("not every file was listed");
    FilesUi = FilesOutlets{};
    ReleaseFilesState();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScanFolder)
    ->Args({1000, 0})
    ->Args({0, 1000})
    ->Args({500, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A rescan of the same folder with nothing changed: no file is measured again.
void BM_RescanFolder(benchmark::State& state) {
    const int wavs = static_cast<int>(state.range(0));
    const int mp3s = static_cast<int>(state.range(1));
    ResetSharedState();
    std::string dir = MakeFolder(wavs, mp3s);
    TStringGrid grid(4, 2);
    FilesUi.SGridFiles = &grid;
    Folders.CurrentFolder = dir;
    ScanFolder();
    for (auto _ : state) {
        ScanFolder();
        benchmark::DoNotOptimize(FileList.FileCount);
    }
    if (FileList.FileCount != wavs + mp3s) state.SkipWithError("not every file was listed");
    FilesUi = FilesOutlets{};
    ReleaseFilesState();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RescanFolder)->Args({500, 500})->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kHour = 3600;
constexpr std::uint64_t kHourOfWav = std::uint64_t{kHour} * 44100 * 4;

// An hour of 128 kbit/s MP3: the frames of a short encoding, repeated.
const std::string& HourOfMp3() {
    static const std::string bytes = [] {
        const std::string sample = Mp3Bytes(20, false);
        // The frames of the sample after the first few, up to its last few: header by header
        // (MPEG-1 layer III, 44100 Hz: 144 * bit rate / rate bytes, and the padding byte).
        static const int kRates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                       112, 128, 160, 192, 224, 256, 320, 0};
        std::vector<std::string> frames;
        for (std::size_t at = 0; at + 4 <= sample.size();) {
            const auto b = [&](std::size_t i) {
                return static_cast<unsigned char>(sample[at + i]);
            };
            if (b(0) != 0xFF || (b(1) & 0xFE) != 0xFA || kRates[b(2) >> 4] == 0) break;
            const std::size_t length = 144000u * kRates[b(2) >> 4] / 44100 + ((b(2) >> 1) & 1);
            frames.push_back(sample.substr(at, length));
            at += length;
        }
        const std::size_t blockFrames = frames.size() - 20;
        const std::size_t hourFrames = (std::size_t{kHour} * 44100 + 1151) / 1152;
        std::string out;
        out.reserve(hourFrames * frames[10].size() * 101 / 100);
        for (std::size_t n = 0; n < hourFrames; ++n) out += frames[10 + n % blockFrames];
        return out;
    }();
    return bytes;
}

// An hour of 44100 Hz 16-bit stereo WAV: the header and a hole for the samples.
void WriteHourOfWav(const std::string& path) {
    std::string header = "RIFF";
    Put(header, static_cast<std::uint32_t>(36 + kHourOfWav), 4);
    header += "WAVEfmt ";
    Put(header, 16, 4);
    Put(header, 1, 2);
    Put(header, 2, 2);
    Put(header, 44100, 4);
    Put(header, 176400, 4);
    Put(header, 4, 2);
    Put(header, 16, 2);
    header += "data";
    Put(header, static_cast<std::uint32_t>(kHourOfWav), 4);
    WriteFile(path, header);
    std::filesystem::resize_file(path, 44 + kHourOfWav);
}

// A folder of 20 one-hour MP3 and 20 one-hour WAV recordings, each a file of its own.
struct HourFolder {
    std::string dir;
    HourFolder() {
        namespace fs = std::filesystem;
        dir =
            (fs::temp_directory_path() / ("zembrel-files-bench-hours-" + std::to_string(getpid())))
                .string();
        fs::create_directories(dir);
        for (int i = 0; i < 20; ++i) {
            WriteFile(dir + "/mp3-" + std::to_string(i) + ".mp3", HourOfMp3());
            WriteHourOfWav(dir + "/wav-" + std::to_string(i) + ".wav");
        }
    }
    ~HourFolder() { std::filesystem::remove_all(dir); }
    // Asks the system to drop the files' cached pages (written back first), for a scan that
    // reads them from the disk as after a reboot.
    void DropCaches() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            int fd = ::open(entry.path().c_str(), O_RDONLY);
            if (fd < 0) continue;
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
};

void StartScanning(const std::string& dir, TStringGrid& grid) {
    ResetSharedState();
    ReleaseFilesState();
    FilesUi.SGridFiles = &grid;
    Folders.CurrentFolder = dir;
}

// The first scan of the 40 hours; range(0) 1 reads them from the disk (their cached pages
// dropped), 0 from memory.
void BM_ScanHours(benchmark::State& state) {
    HourFolder folder;
    TStringGrid grid(4, 2);
    StartScanning(folder.dir, grid);
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFilesState();
        if (cold) folder.DropCaches();
        state.ResumeTiming();
        ScanFolder();
    }
    if (FileList.FileCount != 40) state.SkipWithError("not every file was listed");
    for (int i = 1; i <= FileList.FileCount; ++i) {
        if (FileList.FileDurations[i] != "01:00:00") {
            state.SkipWithError(
                ("the length of " + FileList.FileNames[i] + " reads " + FileList.FileDurations[i])
                    .c_str());
            break;
        }
    }
    FilesUi = FilesOutlets{};
    ReleaseFilesState();
}
BENCHMARK(BM_ScanHours)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The rescan after a recording stopped: the 40 hours measured before, one new file of an hour
// (range(0) 1 an MP3, 0 a WAV) in memory, as a recording just written is.
void BM_RescanHoursAfterOneAdded(benchmark::State& state) {
    HourFolder folder;
    TStringGrid grid(4, 2);
    StartScanning(folder.dir, grid);
    ScanFolder();
    const bool mp3 = state.range(0) != 0;
    int n = 0;
    std::string added;
    for (auto _ : state) {
        state.PauseTiming();
        if (!added.empty()) std::filesystem::remove(added);
        added = folder.dir + "/record" + std::to_string(++n) + (mp3 ? ".mp3" : ".wav");
        if (mp3) {
            WriteFile(added, HourOfMp3());
        } else {
            WriteHourOfWav(added);
        }
        state.ResumeTiming();
        ScanFolder();
    }
    if (FileList.FileCount != 41) state.SkipWithError("not every file was listed");
    FilesUi = FilesOutlets{};
    ReleaseFilesState();
}
BENCHMARK(BM_RescanHoursAfterOneAdded)
    ->ArgName("mp3")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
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
