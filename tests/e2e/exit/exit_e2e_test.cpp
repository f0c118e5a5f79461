// The program's ways out, each taken by a child process of the real program under the private X
// display and on the private sound server: closing the window and File > Exit, each also after
// the settings could not be written, and the restart after a change of the default source; the
// signals that end a session while a recording or a conversion runs; and a recording and a
// conversion that run into a file-size limit. The ways out run the program with a pause after its
// state is released, so that a capture thread still writing into the released ring is caught by the
// sanitizers every time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win/Windows.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/mp3.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMenuBar = 20;
constexpr const char* kWavSettings =
    "[Record Settings]\r\nWav=1\r\nMP3=0\r\nSamplesPerSecond=44100\r\nBitsPerSample=16\r\n"
    "Channels=2\r\n";
constexpr const char* kMp3Settings =
    "[Record Settings]\r\nWav=0\r\nMP3=1\r\nBitRate=128\r\nMode=1\r\nVBR=0\r\n";

QGuiApplication* App() {
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "exit_e2e_test";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

QString Command(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(50);
    }
    return true;
}

// The visible windows of a process whose title matches the pattern.
QStringList WindowsOf(qint64 pid, const QString& pattern) {
    return Command("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                               "--name", pattern})
        .split('\n', Qt::SkipEmptyParts);
}

HWND HandleOf(const QString& window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.toULongLong()));
}

// A process that is gone, or a zombie nobody has reaped yet.
bool Gone(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A 16-bit stereo WAV of a steady tone at 44100 Hz.
bool WriteTone(const QString& path, double seconds) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> samples(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const auto v = static_cast<std::int16_t>(
            10000 * std::sin(2 * M_PI * 441.5 * static_cast<double>(f) / kRate));
        samples[2 * f] = samples[2 * f + 1] = v;
    }
    const bool ok = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(frames)) ==
                    static_cast<sf_count_t>(frames);
    sf_close(file);
    return ok;
}

// The program in a folder of its own with its encoder library, where it writes its settings;
// the recordings go to the music folder of a home of its own.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_SOUND_SERVER();
        App();
        ASSERT_TRUE(dir.isValid());
        exe = dir.filePath("zembrelapp");
        ASSERT_TRUE(QFile::copy(ZEMBREL_LAME_ENC, dir.filePath("liblame_enc.so")));
        music = dir.filePath("home/Music");
        ASSERT_TRUE(QDir().mkpath(music));
        ini = dir.filePath("zembrelapp.INI");
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "program output:\n" << Output() << "\n";
        if (program.state() != QProcess::NotRunning) {
            program.kill();  // our own child, by its process id
            program.waitForFinished(5000);
        }
    }

    void UseProgram(const char* binary) { ASSERT_TRUE(QFile::copy(binary, exe)); }

    void WriteSettings(const char* text) {
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(text);
    }

    // Starts the program, with a limit on the size of the files it writes when one is given,
    // and waits for its window.
    void Start(rlim_t fileSizeLimit = RLIM_INFINITY) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        env.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (fileSizeLimit != RLIM_INFINITY) {
            program.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        pid = program.processId();
        window = WaitForWindow("^Zembrel - ", 20000);
        ASSERT_FALSE(window.isEmpty()) << Output();
        QString x, y;
        for (const QString& line :
             Command("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
            if (line.startsWith("X=")) x = line.mid(2);
            if (line.startsWith("Y=")) y = line.mid(2);
        }
        origin = QPoint(x.toInt(), y.toInt());
    }

    QString WaitForWindow(const QString& pattern, int ms = 10000) {
        QString found;
        WaitFor(
            [&] {
                const QStringList w = WindowsOf(pid, pattern);
                if (!w.isEmpty()) found = w.first();
                return !w.isEmpty() || program.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }

    // Answers the program's next message box (titled as the program) with a key.
    bool Answer(const QString& key, int ms = 10000) {
        const QString box = WaitForWindow("^Zembrel$", ms);
        if (box.isEmpty()) return false;
        QThread::msleep(300);
        Command("xdotool", {"windowfocus", "--sync", box});
        Command("xdotool", {"key", key});
        // The next box may follow at once: this one is gone when its window is.
        return WaitFor([&] { return !WindowsOf(pid, "^Zembrel$").contains(box); }, 5000);
    }

    void Click(int x, int y) {
        const QPoint at = origin + QPoint(x, kMenuBar + y);
        Command("xdotool",
                {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }
    void CloseWindow() { ASSERT_TRUE(PostMessageA(HandleOf(window), WM_CLOSE, 0, 0)); }
    // File > Exit, the File menu's last item.
    void ChooseExit() {
        Click(20, -kMenuBar / 2);
        QThread::msleep(300);
        Command("xdotool", {"key", "--delay", "60", "Up", "Return"});
    }
    // The record button; true once the caption names the new recording.
    bool Record(const char* extension) {
        Click(44 + 16, 203 + 14);
        return !WaitForWindow(QString("^Zembrel - record001\\.") + extension).isEmpty();
    }

    // The first row of the file list chosen, then File > Convert to MP3; true once the
    // conversion's progress shows.
    bool Convert() {
        Click(60, 254 + 17 + 8);
        QThread::msleep(500);
        Click(20, -kMenuBar / 2);
        QThread::msleep(300);
        // From the menu's end: Exit, then the item above the separator.
        Command("xdotool", {"key", "--delay", "60", "Up", "Up", "Return"});
        return !WaitForWindow("^转换 WAV 到 MP3$").isEmpty();
    }

    // The program ended by itself, normally, and the sanitizers found nothing.
    void ExpectCleanEnd() {
        ASSERT_TRUE(program.waitForFinished(20000)) << Output();
        const std::string said = Output();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(program.exitCode(), 0) << said;
        EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
        EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    }

    std::string Output() {
        output += program.readAll().toStdString();
        return output;
    }

    QTemporaryDir dir;
    QString exe, music, ini;
    QProcess program;
    qint64 pid = 0;
    QString window;
    QPoint origin;
    std::string output;
};

// --- Every way out closes the capture device before the state it writes into is released ---

enum class Route { Close, Exit, Restart };

struct WayOutCase {
    const char* name;
    Route route;
    bool saveFails;  // the settings file cannot be written
};

void PrintTo(const WayOutCase& c, std::ostream* os) {
    *os << c.name;
}

class WayOut : public ProgramTest, public ::testing::WithParamInterface<WayOutCase> {
  protected:
    void TearDown() override {
        // The instance the restart started, closed by its window, then by its process id.
        if (restarted != 0) {
            QDir(ini).removeRecursively();  // its settings can be written
            for (const QString& w : WindowsOf(restarted, "^Zembrel - ")) {
                PostMessageA(HandleOf(w), WM_CLOSE, 0, 0);
            }
            if (!WaitFor([&] { return Gone(restarted); }, 20000)) {
                ::kill(static_cast<pid_t>(restarted), SIGKILL);
            }
        }
        if (otherSource >= 0) {
            Command("pactl", {"unload-module", QString::number(otherSource)});
        }
        ProgramTest::TearDown();
    }

    // A second source becomes the default: device 0 changes under the running program.
    void ChangeDefaultSource() {
        bool ok = false;
        otherSource =
            Command("pactl", {"load-module", "module-null-sink", "sink_name=exitpath_other",
                              "sink_properties=device.description=ExitOther"})
                .toInt(&ok);
        ASSERT_TRUE(ok) << "no second source";
        Command("pactl", {"set-default-source", "exitpath_other.monitor"});
    }

    // The new instance the restart started: the program's window of another process.
    qint64 FindRestarted() {
        qint64 found = 0;
        WaitFor(
            [&] {
                const QStringList windows =
                    Command("xdotool", {"search", "--onlyvisible", "--name", "^Zembrel - "})
                        .split('\n', Qt::SkipEmptyParts);
                for (const QString& w : windows) {
                    const qint64 owner = Command("xdotool", {"getwindowpid", w}).toLongLong();
                    if (owner != 0 && owner != pid) found = owner;
                }
                return found != 0;
            },
            20000);
        return found;
    }

    int otherSource = -1;
    qint64 restarted = 0;
};

TEST_P(WayOut, ClosesTheCaptureDeviceBeforeTheRingIsReleased) {
    const WayOutCase& c = GetParam();
    UseProgram(ZEMBREL_APP_EXIT_DELAY);
    // A folder where the settings file belongs: every write of it fails.
    if (c.saveFails) {
        ASSERT_TRUE(QDir().mkpath(ini));
    }
    Start();
    QThread::msleep(1200);  // monitoring runs: status ticks and polls of the device

    if (c.route == Route::Restart) {
        if (c.saveFails) {
            // The close's write fails; the user stays, and monitoring comes back.
            CloseWindow();
            ASSERT_TRUE(Answer("Return")) << "no error box";
            ASSERT_TRUE(Answer("n")) << "no question";
            QThread::msleep(1200);
            ASSERT_EQ(program.state(), QProcess::Running);
        }
        ChangeDefaultSource();
        ASSERT_TRUE(Answer("Return", 15000)) << "no restart message";
        ExpectCleanEnd();
        restarted = FindRestarted();
        EXPECT_NE(restarted, 0) << "the program did not start again";
        return;
    }

    if (c.route == Route::Close) {
        CloseWindow();
    } else {
        ChooseExit();
    }
    if (c.saveFails) {
        // The status ticks go on under the error box and the question.
        ASSERT_FALSE(WaitForWindow("^Zembrel$").isEmpty()) << "no error box";
        QThread::msleep(1200);
        ASSERT_TRUE(Answer("Return")) << "no error box";
        QThread::msleep(1200);
        ASSERT_TRUE(Answer("y")) << "no question";
    }
    ExpectCleanEnd();
    if (!c.saveFails) {
        EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "文件夹", "名称"), music.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, WayOut,
    ::testing::Values(WayOutCase{"Close", Route::Close, false},
                      WayOutCase{"CloseAfterAFailedSave", Route::Close, true},
                      WayOutCase{"Exit", Route::Exit, false},
                      WayOutCase{"ExitAfterAFailedSave", Route::Exit, true},
                      WayOutCase{"Restart", Route::Restart, false},
                      WayOutCase{"RestartAfterAFailedSave", Route::Restart, true}),
    [](const ::testing::TestParamInfo<WayOutCase>& info) { return std::string(info.param.name); });

// --- The session's end: the recording is finished as a stop finishes it, the settings written ---

struct SessionEndCase {
    const char* name;
    int signal;
    bool mp3;
};

void PrintTo(const SessionEndCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionEnd : public ProgramTest, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEnd, FinishesTheRecordingWritesTheSettingsAndEndsWithoutAsking) {
    const SessionEndCase& c = GetParam();
    UseProgram(ZEMBREL_APP);
    WriteSettings(c.mp3 ? kMp3Settings : kWavSettings);
    Start();
    QThread::msleep(700);
    ASSERT_TRUE(Record(c.mp3 ? "mp3" : "wav")) << "no recording started";
    // The caption names the file at the first status tick after the start; the audio reaches the
    // ring somewhat later (much later on a busy machine) and a stop keeps only whole buffers. A
    // WAV's first half (2 s) is in its file once the file holds more than its header: the time
    // is counted from there. A recording that keeps only its last flushed half is far shorter.
    const std::string take = (music + "/record001." + (c.mp3 ? "mp3" : "wav")).toStdString();
    double recorded = 0;
    if (!c.mp3) {
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(QString::fromStdString(take)).size() <= 44 && waited.elapsed() < 10000) {
            QThread::msleep(20);
        }
        ASSERT_GT(QFileInfo(QString::fromStdString(take)).size(), 44) << "no half written";
        recorded = 2.0;
    }
    QElapsedTimer recording;
    recording.start();
    QThread::msleep(c.mp3 ? 3600 : 1600);
    recorded += recording.elapsed() / 1000.0;
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), c.signal), 0);
    ExpectCleanEnd();

    const std::vector<std::uint8_t> bytes = testmp3::ReadFile(take);
    double seconds = 0;
    if (c.mp3) {
        const testmp3::Decoded decoded = testmp3::Decode(bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        seconds = static_cast<double>(decoded.Frames()) / kRate;
    } else {
        ASSERT_GT(bytes.size(), 44u);
        // The final sizes: the header counts every byte of audio in the file.
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
        seconds = static_cast<double>(Le32(bytes, 40)) / (kRate * 4);
    }
    EXPECT_GT(seconds, recorded - 0.8) << "the end of the recording is lost";
    EXPECT_LT(seconds, recorded + 1.0);
    // The settings were written: the folder the program found missing is the music folder.
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "文件夹", "名称"), music.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd,
                         ::testing::Values(SessionEndCase{"SigtermWav", SIGTERM, false},
                                           SessionEndCase{"SigintWav", SIGINT, false},
                                           SessionEndCase{"SighupWav", SIGHUP, false},
                                           SessionEndCase{"SigtermMp3", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<SessionEndCase>& info) {
                             return std::string(info.param.name);
                         });

using Conversion = ProgramTest;

TEST_F(Conversion, SessionEndCancelsItAsTheExitDoesAndWritesTheSettings) {
    UseProgram(ZEMBREL_APP);
    WriteSettings(kWavSettings);
    ASSERT_TRUE(WriteTone(music + "/tone.wav", 120));
    Start();
    ASSERT_TRUE(Convert()) << "no conversion started";
    QThread::msleep(300);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ExpectCleanEnd();
    EXPECT_FALSE(QFile::exists(music + "/tone.mp3"));
    EXPECT_TRUE(QFile::exists(music + "/tone.wav"));
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "文件夹", "名称"), music.toStdString());
}

// --- A file-size limit ends a recording or a conversion as a full disk does ---

using FileSizeLimit = ProgramTest;

TEST_F(FileSizeLimit, ARecordingThatReachesTheLimitEndsWithItsMessageAndFinalSizes) {
    // Two halves of the ring (2 s each, 44100 Hz, 16-bit stereo) fit; the third does not.
    constexpr rlim_t kLimit = 1000000;
    UseProgram(ZEMBREL_APP);
    WriteSettings(kWavSettings);
    Start(kLimit);
    QThread::msleep(700);
    ASSERT_TRUE(Record("wav")) << "no recording started";
    ASSERT_TRUE(Answer("Return", 15000)) << "no message about the failed write";
    ASSERT_EQ(program.state(), QProcess::Running);
    CloseWindow();
    ExpectCleanEnd();

    const std::vector<std::uint8_t> bytes =
        testmp3::ReadFile((music + "/record001.wav").toStdString());
    ASSERT_GT(bytes.size(), 44u + 2 * 352800);
    EXPECT_LE(bytes.size(), kLimit);
    EXPECT_EQ(bytes.size() % 4, 0u);  // whole frames behind the 44-byte header
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
}

TEST_F(FileSizeLimit, AConversionThatReachesTheLimitIsGivenUpAndItsMp3Removed) {
    // About 6 s of MP3 at 128 kbit/s, of a 20 s source.
    constexpr rlim_t kLimit = 100000;
    UseProgram(ZEMBREL_APP);
    WriteSettings(kWavSettings);
    ASSERT_TRUE(WriteTone(music + "/tone.wav", 20));
    Start(kLimit);
    ASSERT_TRUE(Convert()) << "no conversion started";
    ASSERT_TRUE(Answer("Return", 30000)) << "no message about the failed write";
    ASSERT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(music + "/tone.mp3"));
    CloseWindow();
    ExpectCleanEnd();
}

}  // namespace
