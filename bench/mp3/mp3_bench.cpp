// Converting a 10-minute 44100 Hz stereo WAV file to MP3: the program's conversion (with its
// message pump and progress updates into a shown dialog) side by side with the lame command at
// the same settings. Run it from a release build; the ratios come at the end.
#include <benchmark/benchmark.h>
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

extern char** environ;

namespace {

constexpr int kSeconds = 600;
constexpr int kRate = 44100;

std::string folder;
std::string source;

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
        Selection.CurrentFile = source;
        Selection.ConvertTarget = folder + "/ours.mp3";
        Transport.Converting = true;
        ConvertWavToMp3();
    }
    Mp3RecordUi = Mp3RecordOutlets{};
    if (boxes != 0) state.SkipWithError("the conversion showed a message");
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/ours.mp3"));
}

void lameCommand(benchmark::State& state, std::vector<std::string> args) {
    std::string target = folder + "/lame.mp3";
    args.insert(args.begin(), "lame");
    args.push_back("--silent");
    args.push_back(source);
    args.push_back(target);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("lame did not start");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lame failed");
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}

// Our conversion always encodes a two-channel source as plain stereo (-m s).
void BM_Convert_Cbr128(benchmark::State& s) {
    Convert(s, false);
}
void BM_Lame_Cbr128_StereoMode(benchmark::State& s) {
    lameCommand(s, {"-b", "128", "-q", "2", "--nores", "-t", "-m", "s"});
}
void BM_Lame_Cbr128_DefaultMode(benchmark::State& s) {
    lameCommand(s, {"-b", "128", "-q", "2", "--nores", "-t"});
}
void BM_Convert_Vbr2(benchmark::State& s) {
    Convert(s, true);
}
void BM_Lame_Vbr2_StereoMode(benchmark::State& s) {
    lameCommand(s, {"-V", "2", "-b", "32", "-B", "320", "-q", "2", "--nores", "-t", "-m", "s"});
}
void BM_Lame_Vbr2_DefaultMode(benchmark::State& s) {
    lameCommand(s, {"-V", "2", "-b", "32", "-B", "320", "-q", "2", "--nores", "-t"});
}

#define MP3_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3)
MP3_BENCH(BM_Convert_Cbr128);
MP3_BENCH(BM_Lame_Cbr128_StereoMode);
MP3_BENCH(BM_Lame_Cbr128_DefaultMode);
MP3_BENCH(BM_Convert_Vbr2);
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
        ratio("BM_Convert_Cbr128", "BM_Lame_Cbr128_StereoMode");
        ratio("BM_Convert_Cbr128", "BM_Lame_Cbr128_DefaultMode");
        ratio("BM_Convert_Vbr2", "BM_Lame_Vbr2_StereoMode");
        ratio("BM_Convert_Vbr2", "BM_Lame_Vbr2_DefaultMode");
    }

  private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/zembrel-mp3-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
    source = folder + "/ten-minutes.wav";
    WriteSource();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
