// The recorder's window under the private X display, on the private sound server, driven by
// the hot keys as a user presses them (xdotool through the X server, which hands them to the
// window's grab on the root window): a recording of a known signal with a pause in it, as WAV
// and as MP3, a recording whose source is removed from the server or suspended, one from a source
// that delivers in blocks seconds apart, and the charts moving while monitoring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/chart/Chart.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "platform/winmm/mmsystem.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/mp3.h"
#include "tests/support/qt_app.h"
#include "tests/support/signals.h"
#include "tests/support/system_calls.h"
#include "tests/support/whole_window.h"
#include "tests/support/winmm.h"
#include "window/Images.h"
#include "window/Playback.h"
#include "window/Status.h"
#include "window/Transport.h"
#include "window/main.h"

void InitTransportE2eSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testqt::Pump;
using testqt::PumpUntil;

constexpr int kRate = 44100;

QApplication* App() {
    static QApplication* instance =
        testqt::NewApplication("xcb", "transport_e2e_test", InitTransportE2eSkin);
    return instance;
}

// Pseudo-random stereo samples: every pair of frames occurs once, so a stretch of the
// recording tells where in the signal it comes from.
std::vector<std::int16_t> Noise(double seconds) {
    return testsignals::Noise(static_cast<std::size_t>(seconds * kRate), 0x2468ACE1);
}

// A tone whose loudness swells and fades, so that both charts change from block to block.
std::vector<std::int16_t> Warble(double seconds) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate) * 2);
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double a = 0.45 + 0.4 * std::sin(2 * M_PI * 0.7 * t);
        const double v = a * std::sin(2 * M_PI * 523.3 * t);
        s[2 * f] = static_cast<std::int16_t>(std::nearbyint(v * 32767));
        s[2 * f + 1] = static_cast<std::int16_t>(std::nearbyint(v * 0.6 * 32767));
    }
    return s;
}

std::uint64_t Key(const std::int16_t* frames) {
    std::uint64_t k = 0;
    for (int i = 0; i < 4; ++i) k = (k << 16) | static_cast<std::uint16_t>(frames[i]);
    return k;
}

// The stretches of a recording that follow the played signal without a break.
struct Run {
    std::size_t played;  // first frame in the played signal
    std::size_t frames;
};

struct Alignment {
    std::vector<Run> runs;
    std::size_t unmatched = 0;  // frames found nowhere in the signal
};

Alignment Align(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& rec) {
    std::unordered_map<std::uint64_t, std::size_t> where;
    where.reserve(played.size() / 2);
    for (std::size_t f = 0; f + 1 < played.size() / 2; ++f) where.emplace(Key(&played[2 * f]), f);
    Alignment a;
    const std::size_t frames = rec.size() / 2;
    for (std::size_t f = 0; f < frames;) {
        if (!a.runs.empty()) {
            Run& r = a.runs.back();
            const std::size_t p = r.played + r.frames;
            if (p < played.size() / 2 && rec[2 * f] == played[2 * p] &&
                rec[2 * f + 1] == played[2 * p + 1]) {
                ++r.frames;
                ++f;
                continue;
            }
        }
        auto it = f + 1 < frames ? where.find(Key(&rec[2 * f])) : where.end();
        if (it == where.end()) {
            ++a.unmatched;
            ++f;
            continue;
        }
        a.runs.push_back({it->second, 0});
    }
    return a;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class WholeWindow : public testwindow::WholeWindowTest {
  protected:
    WholeWindow() : WholeWindowTest(App) {}

    void TearDown() override {
        delete form2;
        delete form1;
        form1 = nullptr;
        form2 = nullptr;
        WholeWindowTest::TearDown();
    }

    // The window as the program starts it, with this folder and format in its settings file.
    void Start(bool mp3) {
        SetSettingsFileName(root + "/zembrelapp.INI");
        LoadSettings();
        Folders.CurrentFolder = recordings;
        Settings.Wav = !mp3;
        Settings.MP3 = mp3;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        Settings.Mode = 1;
        Settings.BitRate = 192;
        View.ShowFileList = true;
        SaveSettings();
        ResetSharedState();
        form1 = new TForm1();
        form2 = new TForm2();
        form1->move(0, 0);
        form1->show();
        ASSERT_EQ(Folders.CurrentFolder, recordings);
        ASSERT_TRUE(Capture.DeviceOpen) << (messages.empty() ? "" : messages[0]);
    }

    static void Press(const char* key) {
        ASSERT_EQ(QProcess::execute("xdotool", {"key", key}), 0) << key;
    }

    // The monitor's signal has reached the meters.
    bool SignalShown() const { return Meter.PeakLeft > 4000; }

    // F5, 6 s, F7, 2 s, F7, 3 s, F9, with the moments at which the window acted.
    struct Moments {
        Clock::time_point start, pause, resume, stop;
    };
    Moments RecordWithAPause() {
        Moments m{};
        auto watch = [&] {
            const auto now = Clock::now();
            if (Transport.Recording && m.start == Clock::time_point{}) m.start = now;
            if (Transport.Paused && m.pause == Clock::time_point{}) m.pause = now;
            if (m.pause != Clock::time_point{} && !Transport.Paused &&
                m.resume == Clock::time_point{}) {
                m.resume = now;
            }
            if (m.start != Clock::time_point{} && !Transport.Recording &&
                m.stop == Clock::time_point{}) {
                m.stop = now;
            }
        };
        Press("F5");
        Pump(6s, watch);
        Press("F7");
        Pump(2s, watch);
        Press("F7");
        Pump(3s, watch);
        Press("F9");
        Pump(500ms, watch);
        return m;
    }

    QImage Screenshot() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    QRect OnScreen(QWidget* w) const { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
};

TEST_F(WholeWindow, ChartsMoveWhileAToneMonitorsAndNothingElseChanges) {
    Start(false);
    testwinmm::Player player(Warble(12), kRate, 2);
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(PumpUntil([&] { return SignalShown(); }, 8s)) << "the tone never showed";
    Pump(1500ms);  // the charts have drawn it
    const QImage first = Screenshot();
    Pump(1s);
    const QImage second = Screenshot();
    ASSERT_EQ(first.size(), second.size());

    const QRect window(form1->mapToGlobal(QPoint(0, 0)), form1->size());
    const QRect wave = OnScreen(form1->ChartWave->Widget());
    const QRect stream = OnScreen(form1->ChartStream->Widget());
    const QRect status = OnScreen(form1->ImageStatus->Widget());
    ASSERT_TRUE(window.contains(wave) && window.contains(stream)) << "the charts lie in the window";
    int changedWave = 0, changedStream = 0, changedElsewhere = 0;
    QPoint firstElsewhere;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) {
            if (first.pixel(x, y) == second.pixel(x, y)) continue;
            const QPoint p(x, y);
            if (wave.contains(p)) {
                ++changedWave;
            } else if (stream.contains(p)) {
                ++changedStream;
            } else if (!status.contains(p)) {
                if (changedElsewhere++ == 0) firstElsewhere = p;
            }
        }
    }
    EXPECT_GT(changedWave, 200);
    EXPECT_GT(changedStream, 200);
    EXPECT_EQ(changedElsewhere, 0)
        << "first at " << firstElsewhere.x() << "," << firstElsewhere.y();
}

TEST_F(WholeWindow, HotKeysRecordTheSignalWithThePausedStretchLeftOutAsWav) {
    Start(false);
    const std::vector<std::int16_t> played = Noise(20);
    testwinmm::Player player(played, kRate, 2);
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(PumpUntil([&] { return SignalShown(); }, 8s)) << "the signal never showed";
    Pump(500ms);

    const Moments m = RecordWithAPause();
    ASSERT_NE(m.start, Clock::time_point{}) << "F5 did not start a recording";
    ASSERT_NE(m.pause, Clock::time_point{}) << "F7 did not pause";
    ASSERT_NE(m.resume, Clock::time_point{}) << "F7 did not resume";
    ASSERT_NE(m.stop, Clock::time_point{}) << "F9 did not stop";
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::string file = recordings + "/record001.wav";
    const auto info = wrecord_test::ReadSoundFile(file);
    ASSERT_GT(info.frames, 0) << file;
    EXPECT_EQ(info.rate, kRate);
    EXPECT_NEAR(static_cast<double>(info.frames) / kRate, 9.0, 0.35);

    // The signal, bit for bit, in two stretches: before the pause and after it.
    const Alignment a = Align(played, info.samples);
    EXPECT_EQ(a.unmatched, 0u);
    ASSERT_EQ(a.runs.size(), 2u);
    const double recorded1 = static_cast<double>(a.runs[0].frames) / kRate;
    const double skipped = (static_cast<double>(a.runs[1].played) -
                            static_cast<double>(a.runs[0].played + a.runs[0].frames)) /
                           kRate;
    const double recorded2 = static_cast<double>(a.runs[1].frames) / kRate;
    // Each edge lies within one buffer (0.1 s) of its command, give or take the sound server's
    // delivery jitter.
    constexpr double kEdge = 0.1 + 0.08;
    EXPECT_NEAR(recorded1, Seconds(m.pause - m.start), kEdge);
    EXPECT_NEAR(skipped, Seconds(m.resume - m.pause), kEdge);
    EXPECT_NEAR(recorded2, Seconds(m.stop - m.resume), kEdge);
    EXPECT_NEAR(skipped, 2.0, 0.3);

    // After the stop the folder is listed again, with the new file in the grid.
    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileNames[1], "record001.wav");
    EXPECT_NE(form1->SGridFiles->Cell(0, 1).find("record001.wav"), std::string::npos);
    EXPECT_NE(form1->SGridFiles->Cell(1, 1).find("00:00:09"), std::string::npos)
        << form1->SGridFiles->Cell(1, 1);
}

TEST_F(WholeWindow, HotKeysRecordTheSignalWithThePausedStretchLeftOutAsMp3) {
    Start(true);
    const std::vector<std::int16_t> played = Noise(20);
    testwinmm::Player player(played, kRate, 2);
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(PumpUntil([&] { return SignalShown(); }, 8s)) << "the signal never showed";
    Pump(500ms);

    const Moments m = RecordWithAPause();
    ASSERT_NE(m.stop, Clock::time_point{}) << "the hot keys did not record";
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::string file = recordings + "/record001.mp3";
    const auto decoded = testmp3::Decode(testmp3::ReadFile(file));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.rate, kRate);
    const double length = static_cast<double>(decoded.Frames()) / static_cast<double>(decoded.rate);
    EXPECT_NEAR(length, 9.0, 0.35);
    EXPECT_NEAR(length, Seconds(m.pause - m.start) + Seconds(m.stop - m.resume), 0.25);
    // Loud throughout: the noise, not silence.
    EXPECT_GT(testmp3::Rms(decoded.Channel(0)), 10000);

    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileNames[1], "record001.mp3");
    EXPECT_NE(form1->SGridFiles->Cell(0, 1).find("record001.mp3"), std::string::npos);
}

// A microphone of its own on the server, beside the test sink: a null sink whose monitor is made
// the default source, so that the window records from it. Unloaded at the end unless the test
// took it away itself.
class Microphone {
  public:
    static constexpr const char* kName = "Monitor of Zembrel-Microphone";
    Microphone() {
        int status = -1;
        const std::string out =
            testwinmm::Run({"pactl", "load-module", "module-null-sink", "sink_name=zembrel_mic",
                            "rate=44100", "sink_properties=device.description=Zembrel-Microphone"},
                           &status);
        if (status == 0) module_ = out.substr(0, out.find_first_of("\r\n"));
        testwinmm::Run({"pactl", "set-default-source", "zembrel_mic.monitor"}, &status);
    }
    ~Microphone() {
        testwinmm::Run({"pactl", "set-default-source", "zembrel_sink.monitor"});
        Unplug();
    }
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;
    // Device 0 is this microphone.
    bool Ready() const {
        WAVEINCAPSA caps{};
        return !module_.empty() && waveInGetDevCapsA(0, &caps, kWaveInCapsSize) == 0 &&
               std::string(caps.szPname) == kName;
    }
    // The module goes, as a USB microphone pulled out; the server picks another default source.
    bool Unplug() {
        if (module_.empty()) return false;
        int status = -1;
        testwinmm::Run({"pactl", "unload-module", module_}, &status);
        module_.clear();
        return status == 0;
    }
    // The microphone stays on the server but delivers nothing (its monitor is suspended with it).
    bool Suspend() {
        int status = -1;
        testwinmm::Run({"pactl", "suspend-sink", "zembrel_mic", "1"}, &status);
        return status == 0;
    }

  private:
    std::string module_;
};

class WholeWindowSourceGone : public WholeWindow, public ::testing::WithParamInterface<bool> {};

// Recording from a microphone while the test sink's monitor exists, the microphone is removed:
// the recording ends at once with one message, the file holds the signal up to the removal, the
// folder lists it, monitoring comes back on the source that stays, and the restart for the
// changed device 0 follows that message.
TEST_P(WholeWindowSourceGone, ARemovedSourceEndsTheRecordingWhichKeepsWhatItHeld) {
    const bool mp3 = GetParam();
    Microphone mic;
    ASSERT_TRUE(PumpUntil([&] { return mic.Ready(); }, 5s)) << "the microphone is not device 0";
    std::vector<std::vector<std::string>> started;
    testsupport::ScopedSystemCalls programs(
        WinSystem,
        WinSystemCalls{.StartProgram = [&](const std::vector<std::string>& argv) -> UINT {
            started.push_back(argv);
            return 33;
        }});
    Start(mp3);
    ASSERT_EQ(Window.LastDeviceName, Microphone::kName);
    const std::vector<std::int16_t> played = Noise(20);
    testwinmm::Player player(played, kRate, 2, "zembrel_mic");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(PumpUntil([&] { return SignalShown(); }, 8s)) << "the signal never showed";
    Pump(500ms);

    Press("F5");
    ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 3s)) << "F5 did not record";
    const auto start = Clock::now();
    const std::string file = Selection.CurrentFile;
    Pump(4s);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(mic.Unplug());
    const auto unplugged = Clock::now();
    ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 2s)) << "the recording went on";
    const double ended = Seconds(Clock::now() - unplugged);
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 3s)) << "no restart";
    Pump(600ms);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The recording device has gone. The recording has been stopped; " +
                               FileTitleOf(file) + " keeps what was recorded.");
    EXPECT_EQ(messages[1], kRestartMessage);
    EXPECT_EQ(started, std::vector<std::vector<std::string>>{{ExecutablePath()}});
    EXPECT_LT(ended, 1.0);
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.DeviceName, "Monitor of Zembrel-Test-Sink");
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileNames[1], FileTitleOf(file));

    // What was recorded until the removal, less the buffer it cut short.
    const double recorded = Seconds(unplugged - start);
    if (!mp3) {
        const auto info = wrecord_test::ReadSoundFile(file);
        ASSERT_GT(info.frames, 0) << file;
        const auto bytes = wrecord_test::ReadAll(file);
        EXPECT_EQ(wrecord_test::Le32(bytes, 40), bytes.size() - 44);
        EXPECT_NEAR(static_cast<double>(info.frames) / kRate, recorded - 0.05, 0.2);
        // The signal, bit for bit, without a break.
        const Alignment a = Align(played, info.samples);
        EXPECT_EQ(a.unmatched, 0u);
        EXPECT_EQ(a.runs.size(), 1u);
    } else {
        const auto decoded = testmp3::Decode(testmp3::ReadFile(file));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        const double length =
            static_cast<double>(decoded.Frames()) / static_cast<double>(decoded.rate);
        EXPECT_NEAR(length, recorded - 0.05, 0.25);
        EXPECT_GT(testmp3::Rms(decoded.Channel(0)), 10000);
    }
}

// The microphone stays but is suspended for good: seconds later the recording ends the same
// way, with its file; device 0 is the same, so monitoring goes on there and nothing restarts.
// The signal itself, handed over in the server's blocks, never ended it before.
TEST_F(WholeWindow, ASuspendedSourceEndsTheRecordingSecondsLater) {
    Microphone mic;
    ASSERT_TRUE(PumpUntil([&] { return mic.Ready(); }, 5s)) << "the microphone is not device 0";
    std::vector<std::vector<std::string>> started;
    testsupport::ScopedSystemCalls programs(
        WinSystem,
        WinSystemCalls{.StartProgram = [&](const std::vector<std::string>& argv) -> UINT {
            started.push_back(argv);
            return 33;
        }});
    Start(false);
    testwinmm::Player player(Noise(20), kRate, 2, "zembrel_mic");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(PumpUntil([&] { return SignalShown(); }, 8s)) << "the signal never showed";

    Press("F5");
    ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 3s)) << "F5 did not record";
    const auto start = Clock::now();
    const std::string file = Selection.CurrentFile;
    Pump(3s);
    ASSERT_TRUE(mic.Suspend());
    const auto suspended = Clock::now();
    ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 10s)) << "the recording went on";
    const double ended = Seconds(Clock::now() - suspended);
    Pump(600ms);

    EXPECT_GT(ended, 4.0) << "ended before the device had kept quiet for seconds";
    EXPECT_LT(ended, 7.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The recording device has gone. The recording has been stopped; " +
                               FileTitleOf(file) + " keeps what was recorded.");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.DeviceName, Microphone::kName);
    ASSERT_EQ(FileList.FileCount, 1);
    const auto info = wrecord_test::ReadSoundFile(file);
    const auto bytes = wrecord_test::ReadAll(file);
    EXPECT_EQ(wrecord_test::Le32(bytes, 40), bytes.size() - 44);
    EXPECT_NEAR(static_cast<double>(info.frames) / kRate, Seconds(suspended - start), 0.25);
}

// The server's sine source hands its audio over in blocks two seconds apart: a recording from it
// runs on past the seconds of silence that end one, without a message, until F9.
TEST_F(WholeWindow, ASourceThatDeliversInBlocksSecondsApartKeepsRecording) {
    testwinmm::SineSource sine(kRate, 441);
    ASSERT_TRUE(sine.Loaded());
    auto sineIsDevice0 = [] {
        WAVEINCAPSA caps{};
        return waveInGetDevCapsA(0, &caps, kWaveInCapsSize) == 0 &&
               std::string(caps.szPname) == testwinmm::SineSource::kDescription;
    };
    ASSERT_TRUE(PumpUntil(sineIsDevice0, 5s)) << "the sine source is not device 0";
    Start(false);

    Press("F5");
    ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 3s)) << "F5 did not record";
    const std::string file = Selection.CurrentFile;
    Pump(std::chrono::milliseconds(kSilentInputPolls * 100 + 3000));
    EXPECT_TRUE(Transport.Recording) << "a live source ended the recording";
    EXPECT_TRUE(messages.empty()) << messages.front();
    Press("F9");
    ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 3s)) << "F9 did not stop";
    const auto info = wrecord_test::ReadSoundFile(file);
    EXPECT_GT(static_cast<double>(info.frames) / kRate, kSilentInputPolls * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Formats, WholeWindowSourceGone, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mp3" : "Wav"; });

}  // namespace
