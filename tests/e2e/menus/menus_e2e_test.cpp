// The recorder as a user runs it, under the private X display and on the private sound server,
// driven through its menus with the pointer and the keyboard (xdotool through the X server): a
// new recordings folder typed into the folder browser, a WAV recorded there with the record
// button, the level history switched to lines and back to bars, the left channel's colour typed
// into the colour dialog, MP3 chosen in the recording-format dialog, the About box opened, a
// recent folder opened, and File > Exit; every choice is then found in zembrelapp.INI. The charts
// are judged from screenshots. With ZEMBREL_SCREENSHOTS set, the screenshots are kept in that
// folder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/winmm.h"

namespace {

constexpr int kRate = 44100;
// The menu bar's height above the window's components.
constexpr int kMenuBar = 20;
// The chosen left-channel colour, as typed and as the settings file keeps it (0x00BBGGRR).
constexpr const char* kLeftColourTyped = "#e07000";
constexpr QRgb kLeftColour = qRgb(0xE0, 0x70, 0x00);
constexpr int kLeftColourStored = 0x0070E0;

QGuiApplication* App() {
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "menus_e2e_test";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

// A steady tone, the left channel louder than the right: the level history holds still, and
// the two waveforms lie apart.
std::vector<std::int16_t> Tone(double seconds) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate) * 2);
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        const double v = std::sin(2 * M_PI * 220.5 * static_cast<double>(f) / kRate);
        s[2 * f] = static_cast<std::int16_t>(std::nearbyint(v * 0.8 * 32767));
        s[2 * f + 1] = static_cast<std::int16_t>(std::nearbyint(v * 0.35 * 32767));
    }
    return s;
}

bool XdoTool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

// The visible windows whose title matches the pattern.
QStringList WindowsNamed(const QString& pattern) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", pattern});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The titles of the visible windows.
std::string VisibleTitles() {
    std::string titles;
    for (const QString& window : WindowsNamed(".")) {
        QProcess name;
        name.start("xdotool", {"getwindowname", window});
        name.waitForFinished(5000);
        titles +=
            "[" + QString::fromUtf8(name.readAllStandardOutput()).trimmed().toStdString() + "] ";
    }
    return titles;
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

// A window's place and size on the screen.
QRect Geometry(const QString& window) {
    QProcess p;
    p.start("xdotool", {"getwindowgeometry", "--shell", window});
    p.waitForFinished(5000);
    QRect r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) r.moveLeft(value.toInt());
        if (line.startsWith("Y=")) r.moveTop(value.toInt());
        if (line.startsWith("WIDTH=")) r.setWidth(value.toInt());
        if (line.startsWith("HEIGHT=")) r.setHeight(value.toInt());
    }
    return r;
}

// Pixels that differ by more than a little between two pictures of the same size.
int Differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                48) {
                ++n;
            }
        }
    }
    return n;
}

int Coloured(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                    std::abs(qBlue(p) - qBlue(colour)) <
                40) {
                ++n;
            }
        }
    }
    return n;
}

class Recorder : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_SOUND_SERVER();
        App();
        ASSERT_TRUE(dir.isValid());
        // The program with its encoder library and help page, in a folder of its own where it
        // writes its settings; the recordings start in the music folder of a home of its own.
        exe = dir.filePath("zembrelapp");
        ASSERT_TRUE(QFile::copy(ZEMBREL_APP, exe));
        ASSERT_TRUE(QFile::copy(ZEMBREL_LAME_ENC, dir.filePath("liblame_enc.so")));
        ASSERT_TRUE(QFile::copy(ZEMBREL_HELP, dir.filePath("zembrelapp.html")));
        music = dir.filePath("home/Music");
        takes = dir.filePath("takes");
        ASSERT_TRUE(QDir().mkpath(music));
        ASSERT_TRUE(QDir().mkpath(takes));
        ini = dir.filePath("zembrelapp.INI");
        // WAV at 44100 Hz, the level history as bars.
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(
            "[Record Settings]\r\nWav=1\r\nMP3=0\r\nSamplesPerSecond=44100\r\n"
            "BitsPerSample=16\r\nChannels=2\r\n[Settings]\r\nEnvelope=0\r\n");
        settings.close();
    }

    void TearDown() override {
        // What the screen showed and what the program said, to see why a step went wrong; the
        // picture is left in the test's working folder in the build tree.
        if (HasFailure()) {
            QGuiApplication::primaryScreen()->grabWindow(0).save("menus_e2e_failure.png");
            std::cerr << "visible windows: " << VisibleTitles() << "\n"
                      << "program output:\n"
                      << program.readAll().toStdString() << "\n";
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();  // our own child, by its process id
            program.waitForFinished(5000);
        }
    }

    void StartProgram() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        env.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(WaitFor(
            [&] {
                const QStringList found = WindowsNamed("^Zembrel - ");
                if (!found.isEmpty()) window = found.first();
                return !found.isEmpty();
            },
            20000))
            << program.readAll().toStdString();
        frame = Geometry(window);
        ASSERT_GT(frame.width(), 500);
    }

    // A point of the window's client area below the menu bar, as the form places components.
    QPoint Client(int x, int y) const { return frame.topLeft() + QPoint(x, kMenuBar + y); }
    QRect ClientRect(int x, int y, int w, int h) const { return QRect(Client(x, y), QSize(w, h)); }

    void Click(QPoint at) {
        ASSERT_TRUE(
            XdoTool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    }
    void Keys(const QStringList& keys) {
        QStringList arguments{"key", "--delay", "60"};
        arguments << keys;
        ASSERT_TRUE(XdoTool(arguments));
    }
    void Type(const QString& text) { ASSERT_TRUE(XdoTool({"type", "--delay", "20", text})); }
    // Opens menu n of the menu bar (0 File, 1 View, 2 Options, 3 Help): a click on the File
    // menu's title, then to the right. A menu reached with the arrow keys opens with its first
    // item active; the File menu opened by the click has none.
    void OpenMenu(int n) {
        Click(frame.topLeft() + QPoint(20, kMenuBar / 2));
        QThread::msleep(300);
        for (int k = 0; k < n; ++k) Keys({"Right"});
        QThread::msleep(300);
    }
    // Chooses the item reached with these keys in menu n.
    void Choose(int n, const QStringList& keys) {
        OpenMenu(n);
        Keys(keys);
        Keys({"Return"});
    }
    // Waits for a window of that title and gives it, or "" after the time.
    QString WaitForWindow(const QString& pattern, int ms = 10000) {
        QString found;
        WaitFor(
            [&] {
                const QStringList w = WindowsNamed(pattern);
                if (!w.isEmpty()) found = w.first();
                return !w.isEmpty();
            },
            ms);
        return found;
    }
    bool WaitGone(const QString& pattern, int ms = 10000) {
        return WaitFor([&] { return WindowsNamed(pattern).isEmpty(); }, ms);
    }

    QImage Screenshot(const char* keepAs = nullptr, QRect area = QRect()) const {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (const char* keep = std::getenv("ZEMBREL_SCREENSHOTS"); keep && keepAs) {
            shot.copy(area.isNull() ? frame : area).save(QString::fromUtf8(keep) + "/" + keepAs);
        }
        return shot;
    }
    // The oldest stretch of the stream chart's level history: drawn within a second and a half
    // of its start, and kept while the tone goes on.
    QRect History() const { return ClientRect(285 + 3, 44, 11, 140); }  // ChartStream at 285, 44
    QRect WaveChart() const { return ClientRect(14, 44, 251, 141); }

    QTemporaryDir dir;
    QString exe, music, takes, ini;
    QProcess program;
    QString window;
    QRect frame;
};

TEST_F(Recorder, ChoicesMadeThroughTheMenusWorkAndAreInTheSettingsAfterExit) {
    testwinmm::Player tone(Tone(90), kRate, 2);
    ASSERT_TRUE(tone.Started());
    StartProgram();
    QThread::msleep(2500);  // the tone reaches the level history
    const QImage barsAtStart = Screenshot().copy(History());

    // A new folder, typed into the folder browser that the File menu's first item opens.
    OpenMenu(0);
    Screenshot("menu-file.png", QRect(frame.topLeft(), QSize(frame.width(), 220)));
    Keys({"Down", "Return"});
    const QString browser = WaitForWindow("^Select or create a folder");
    ASSERT_FALSE(browser.isEmpty()) << "the folder browser did not open";
    Type(takes);
    Keys({"Return"});
    ASSERT_TRUE(WaitGone("^Select or create a folder")) << "the browser did not take the folder";

    // A WAV recorded there with the record and stop buttons; while it records the window's
    // caption names the file.
    QThread::msleep(500);
    Click(Client(44 + 16, 203 + 14));
    const QString take = takes + "/record001.wav";
    ASSERT_FALSE(WaitForWindow("^Zembrel - record001\\.wav").isEmpty())
        << "no recording started; takes: "
        << QDir(takes).entryList(QDir::Files).join(", ").toStdString()
        << "; music: " << QDir(music).entryList(QDir::Files).join(", ").toStdString();
    QThread::msleep(3000);
    Click(Client(153 + 16, 203 + 14));
    ASSERT_TRUE(WaitGone("^Zembrel - record001\\.wav")) << "the recording did not stop";
    ASSERT_TRUE(QFile::exists(take));
    QThread::msleep(1000);
    SF_INFO info{};
    SNDFILE* file = sf_open(take.toStdString().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(static_cast<double>(info.frames) / kRate, 3.0, 1.0);

    // The level history as lines, then as bars again: the last two items of the View menu. Each
    // switch empties the history; the steady tone draws it again alike.
    OpenMenu(1);
    Screenshot("menu-view.png", QRect(frame.topLeft(), QSize(frame.width(), 260)));
    Keys({"Up", "Return"});
    QThread::msleep(2500);
    const QImage lines = Screenshot().copy(History());
    Choose(1, {"Up", "Up"});
    QThread::msleep(2500);
    const QImage bars = Screenshot().copy(History());
    const int switched = Differing(barsAtStart, lines);
    const int back = Differing(barsAtStart, bars);
    EXPECT_GT(switched, 300) << "lines look like bars";
    EXPECT_LT(back, switched / 4) << "the bars did not come back";

    // The left channel's colour, typed into the colour dialog's HTML field.
    EXPECT_LT(Coloured(Screenshot().copy(WaveChart()), kLeftColour), 10);
    Choose(1, {"Down", "Down", "Down"});
    ASSERT_FALSE(WaitForWindow("^Select Color").isEmpty()) << "the colour dialog did not open";
    Keys({"alt+h", "ctrl+a"});
    Type(kLeftColourTyped);
    Keys({"Return"});
    ASSERT_TRUE(WaitGone("^Select Color"));
    QThread::msleep(1000);
    EXPECT_GT(Coloured(Screenshot("window.png").copy(WaveChart()), kLeftColour), 100)
        << "the left waveform is not in the chosen colour";

    // The recording-format dialog, the Options menu's last item: the MP3 page chosen with the
    // keyboard (from OK, first in the tab order, to the tabs), then OK.
    Choose(2, {"Up"});
    ASSERT_FALSE(WaitForWindow("^刻录设置$").isEmpty()) << "the format dialog did not open";
    Keys({"Tab", "Right"});
    QThread::msleep(300);
    Keys({"shift+Tab", "Return"});
    ASSERT_TRUE(WaitGone("^刻录设置$")) << "the format dialog did not close";

    // The About box, the Help menu's last item, closed with its button.
    Choose(3, {"Up"});
    ASSERT_FALSE(WaitForWindow("^Zembrel$").isEmpty()) << "the About box did not open";
    Keys({"Return"});
    ASSERT_TRUE(WaitGone("^Zembrel$")) << "the About box did not close";

    // The recent folder: the music folder left for the new one.
    Choose(0, {"Down", "Down", "Right"});
    QThread::msleep(300);
    Keys({"Return"});
    QThread::msleep(1000);

    // File > Exit, the menu's last item.
    Choose(0, {"Up"});
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "文件夹", "名称"), music.toStdString());
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "最近文件夹", "Folder1"), takes.toStdString());
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "Settings", "Envelope"), "0");
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "Colors", "Left"),
              std::to_string(kLeftColourStored));
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "Record Settings", "Wav"), "0");
    EXPECT_EQ(testfiles::IniValue(ini.toStdString(), "Record Settings", "MP3"), "1");
}

}  // namespace
