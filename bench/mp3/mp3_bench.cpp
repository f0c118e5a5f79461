// Converting a 10-minute 44100 Hz stereo WAV file to MP3: the program's conversion (with its
// message pump and progress updates into a shown dialog) side by side with the same encoder
// library driven bare, with the same record and chunks (in a process of its own, mp3_bare, and
// inside this one), and with the lame command at the same settings. Run it from a release build;
// the ratios come at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/MP3Record.h"
#include "engine/WavHeader.h"
#include "engine/global.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/system_calls.h"

// The environment handed to posix_spawnp, so that the lame command runs with the same variables as
// this process.
extern char** environ;

namespace {

constexpr int kSeconds = 600;
constexpr int kRate = 44100;

std::string folder;
std::string source;
std::string besideUs;  // the folder of this program, the encoder library and mp3_bare

// Music-like material: a few drifting partials per channel with some noise, so that the encoder
// has real work in every band.
void WriteSource() {
    std::FILE* f = std::fopen(source.c_str(), "wb");
    const std::uint32_t frames = kSeconds * kRate;
    const std::uint32_t data = frames * 4;
    std::uint8_t header[kWavHeaderBytes];
    FillWavHeader(header,
                  {.channels = 2, .samplesPerSecond = kRate, .bitsPerSample = 16, .blockAlign = 4},
                  data);
    std::fwrite(header, 1, sizeof header, f);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 600);
    std::vector<std::int16_t> block(kRate * 2);
    for (std::uint32_t at = 0; at < frames; at += kRate) {
        for (int i = 0; i < kRate; ++i) {
            double t = static_cast<double>(at + i) / kRate;
            for (int c = 0; c < 2; ++c) {
                double base = c == 0 ? 220 : 330;
                double v = 0;
                for (int k = 1; k <= 6; ++k) {
                    double hz = base * k * (1 + 0.01 * std::sin(0.3 * t * k));
                    v += 4000.0 / k * std::sin(2 * std::numbers::pi * hz * t);
                }
                v += noise(rng);
                block[2 * i + c] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
            }
        }
        std::fwrite(block.data(), 2, block.size(), f);
    }
    std::fclose(f);
}

// A real, shown window for the conversion to update. The layout gives both raw widgets to the
// window, which deletes them. The two wrappers are declared after the window, so they are
// destroyed while their widgets still exist.
struct Dialog {
    QWidget window;
    QWidget* labelWidget = new QWidget;
    QProgressBar* barWidget = new QProgressBar;
    TLabel label{nullptr};
    TProgressBar bar{nullptr};
    Dialog() {
        auto* layout = new QVBoxLayout(&window);
        labelWidget->setMinimumSize(300, 20);
        layout->addWidget(labelWidget);
        layout->addWidget(barWidget);
        window.show();
        label.Bind(labelWidget);
        bar.Bind(barWidget);
        bar.SetMin(0);
        bar.SetMax(100);
    }
};

// The record the conversion gives the encoder for these settings, as it fills it.
BE_CONFIG ConversionRecord(bool vbr) {
    Settings.BitRate = 128;
    Settings.VBR = vbr ? -1 : 0;
    Settings.MinBitRate = 32;
    Settings.MaxBitRate = 320;
    Settings.VBRQuality = 2;
    FillLameConfig(kRate, BE_MP3_MODE_STEREO);
    return Mp3Encoder.LameConfig;
}

// Whether the file holds the bytes of the conversion's last output (true when there is none).
bool SameAsConversion(const std::string& file) {
    const std::string ours = folder + "/ours.mp3";
    if (!std::filesystem::exists(ours)) return true;
    std::ifstream a(ours, std::ios::binary), b(file, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

void Report(benchmark::State& state, const std::string& target) {
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}

void Convert(benchmark::State& state, bool vbr) {
    Dialog dialog;
    Mp3RecordUi.Label1 = &dialog.label;
    Mp3RecordUi.ProgressBar1 = &dialog.bar;
    int boxes = 0;
    testsupport::ScopedSystemCalls dialogs(DialogSystem,
                                           DialogSystemCalls{.Message = [&](const MessageBoxCall&) {
                                               ++boxes;
                                               return mrOk;
                                           }});
    for (auto _ : state) {
        Settings.BitRate = 128;
        Settings.VBR = vbr ? -1 : 0;
        Settings.MinBitRate = 32;
        Settings.MaxBitRate = 320;
        Settings.VBRQuality = 2;
        Selection.ConvertSource = source;
        Selection.ConvertTarget = folder + "/ours.mp3";
        Transport.Converting = true;
        ConvertWavToMp3();
    }
    Mp3RecordUi = Mp3RecordOutlets{};
    if (boxes != 0) state.SkipWithError("the conversion showed a message");
    Report(state, folder + "/ours.mp3");
}

// The encoder library driven bare inside this process: loaded as the conversion loads it, given
// the same record and the source's samples in chunks of the size beInitStream asks for, with no
// message pump, progress or file layer. Beside the run in a process of its own it tells a cost
// of this process as a whole from one of the conversion's loop.
void BareLibraryInProcess(benchmark::State& state, bool vbr) {
    const std::string target = folder + "/bare-in-process.mp3";
    void* library = ::dlopen((besideUs + "/liblame_enc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        state.SkipWithError("the encoder library did not load");
        return;
    }
    auto init = reinterpret_cast<BEINITSTREAM>(::dlsym(library, "beInitStream"));
    auto encode = reinterpret_cast<BEENCODECHUNK>(::dlsym(library, "beEncodeChunk"));
    auto deinit = reinterpret_cast<BEDEINITSTREAM>(::dlsym(library, "beDeinitStream"));
    auto close = reinterpret_cast<BECLOSESTREAM>(::dlsym(library, "beCloseStream"));
    BE_CONFIG config = ConversionRecord(vbr);
    bool failed = false;
    for (auto _ : state) {
        std::uint32_t samples = 0, outSize = 0;
        HBE_STREAM stream = 0;
        if (init(&config, &samples, &outSize, &stream) != BE_ERR_SUCCESSFUL) {
            failed = true;
            break;
        }
        std::vector<std::int16_t> in(samples);
        std::vector<std::uint8_t> out(outSize);
        std::FILE* src = std::fopen(source.c_str(), "rb");
        std::FILE* dst = std::fopen(target.c_str(), "wb");
        std::fseek(src, kWavHeaderBytes, SEEK_SET);
        std::size_t n = 0;
        std::uint32_t bytes = 0;
        while ((n = std::fread(in.data(), 2, samples, src)) > 0) {
            if (encode(stream, static_cast<std::uint32_t>(n), in.data(), out.data(), &bytes) !=
                BE_ERR_SUCCESSFUL) {
                failed = true;
                break;
            }
            std::fwrite(out.data(), 1, bytes, dst);
        }
        if (deinit(stream, out.data(), &bytes) != BE_ERR_SUCCESSFUL) failed = true;
        std::fwrite(out.data(), 1, bytes, dst);
        close(stream);
        std::fclose(src);
        std::fclose(dst);
        if (failed) break;
    }
    ::dlclose(library);
    if (failed) {
        state.SkipWithError("the encoder library failed");
        return;
    }
    if (!SameAsConversion(target)) state.SkipWithError("not the conversion's bytes");
    Report(state, target);
}

// Runs the program with the arguments once per iteration; false (with the error set) when it
// cannot start or fails.
bool RunEach(benchmark::State& state, const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError((program + " did not start").c_str());
            return false;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((program + " failed").c_str());
            return false;
        }
    }
    return true;
}

// The same, in a process of its own (mp3_bare): as a small program of its own would drive it.
void BareLibrary(benchmark::State& state, bool vbr) {
    const std::string record = folder + (vbr ? "/vbr.record" : "/cbr.record");
    const std::string target = folder + "/bare.mp3";
    const BE_CONFIG config = ConversionRecord(vbr);
    std::ofstream(record, std::ios::binary)
        .write(reinterpret_cast<const char*>(&config), sizeof config);
    if (!RunEach(state, besideUs + "/mp3_bare", {record, source, target})) return;
    if (!SameAsConversion(target)) state.SkipWithError("not the conversion's bytes");
    Report(state, target);
}

void LameCommand(benchmark::State& state, std::vector<std::string> args) {
    std::string target = folder + "/lame.mp3";
    args.push_back("--silent");
    args.push_back(source);
    args.push_back(target);
    if (!RunEach(state, "lame", args)) return;
    Report(state, target);
}

// Our conversion always encodes a two-channel source as plain stereo (-m s).
void BM_Convert_Cbr128(benchmark::State& s) {
    Convert(s, false);
}
void BM_Library_Cbr128(benchmark::State& s) {
    BareLibrary(s, false);
}
void BM_LibraryInProcess_Cbr128(benchmark::State& s) {
    BareLibraryInProcess(s, false);
}
void BM_Lame_Cbr128_StereoMode(benchmark::State& s) {
    LameCommand(s, {"-b", "128", "-q", "2", "--nores", "-t", "-m", "s"});
}
void BM_Lame_Cbr128_DefaultMode(benchmark::State& s) {
    LameCommand(s, {"-b", "128", "-q", "2", "--nores", "-t"});
}
void BM_Convert_Vbr2(benchmark::State& s) {
    Convert(s, true);
}
void BM_Library_Vbr2(benchmark::State& s) {
    BareLibrary(s, true);
}
void BM_LibraryInProcess_Vbr2(benchmark::State& s) {
    BareLibraryInProcess(s, true);
}
void BM_Lame_Vbr2_StereoMode(benchmark::State& s) {
    LameCommand(s, {"-V", "2", "-b", "32", "-B", "320", "-q", "2", "--nores", "-t", "-m", "s"});
}
void BM_Lame_Vbr2_DefaultMode(benchmark::State& s) {
    LameCommand(s, {"-V", "2", "-b", "32", "-B", "320", "-q", "2", "--nores", "-t"});
}

#define MP3_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3)
MP3_BENCH(BM_Convert_Cbr128);
MP3_BENCH(BM_Library_Cbr128);
MP3_BENCH(BM_LibraryInProcess_Cbr128);
MP3_BENCH(BM_Lame_Cbr128_StereoMode);
MP3_BENCH(BM_Lame_Cbr128_DefaultMode);
MP3_BENCH(BM_Convert_Vbr2);
MP3_BENCH(BM_Library_Vbr2);
MP3_BENCH(BM_LibraryInProcess_Vbr2);
MP3_BENCH(BM_Lame_Vbr2_StereoMode);
MP3_BENCH(BM_Lame_Vbr2_DefaultMode);

// Prints the speed of each conversion relative to the lame command at the same settings.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!r.error_occurred) seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* ours, const char* lame) {
            if (!seconds_.count(ours) || !seconds_.count(lame)) return;
            std::printf("%-26s / %-28s speed ratio %.3f\n", ours, lame,
                        seconds_[lame] / seconds_[ours]);
        };
        ratio("BM_Convert_Cbr128", "BM_Library_Cbr128");
        ratio("BM_Convert_Cbr128", "BM_LibraryInProcess_Cbr128");
        ratio("BM_Convert_Cbr128", "BM_Lame_Cbr128_StereoMode");
        ratio("BM_Convert_Cbr128", "BM_Lame_Cbr128_DefaultMode");
        ratio("BM_Convert_Vbr2", "BM_Library_Vbr2");
        ratio("BM_Convert_Vbr2", "BM_LibraryInProcess_Vbr2");
        ratio("BM_Convert_Vbr2", "BM_Lame_Vbr2_StereoMode");
        ratio("BM_Convert_Vbr2", "BM_Lame_Vbr2_DefaultMode");
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is chosen (run it under a display with QT_QPA_PLATFORM=xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/zembrel-mp3-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
    source = folder + "/ten-minutes.wav";
    besideUs = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    WriteSource();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
