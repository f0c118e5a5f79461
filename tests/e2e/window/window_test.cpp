// The whole program under the private X display and the private sound server: it starts with
// its window titled "Zembrel", monitors the default source, and closing the window writes
// zembrelapp.INI beside the executable.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/Windows.h"
#include "tests/support/environment.h"

// Xlib after Qt.
#include <xcb/xcb.h>

namespace {

QGuiApplication* App() {
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "window_e2e_test";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return instance;
}

// The title of an X window, read over a connection of its own.
std::string TitleOf(HWND window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto w = static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window));
    const char name[] = "_NET_WM_NAME";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    std::string title;
    if (atom != nullptr) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (p != nullptr) {
            title.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         static_cast<std::size_t>(xcb_get_property_value_length(p)));
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return title;
}

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WholeWindow, StartsTitledZembrelAndClosingWritesTheSettingsBesideTheProgram) {
    REQUIRE_DISPLAY();
    REQUIRE_SOUND_SERVER();
    App();
    // The program and its encoder library in a folder of their own, where it writes its settings.
    QTemporaryDir dir;
    const QString exe = dir.filePath("zembrelapp");
    ASSERT_TRUE(QFile::copy(ZEMBREL_APP, exe));
    ASSERT_TRUE(QFile::copy(ZEMBREL_LAME_ENC, dir.filePath("liblame_enc.so")));
    ASSERT_TRUE(QDir(dir.path()).mkpath("home"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The window appears titled "Zembrel" (the status tick then adds the input behind it).
    HWND window = nullptr;
    std::string firstTitle;
    QElapsedTimer t;
    t.start();
    while (window == nullptr && t.elapsed() < 20000 && program.state() == QProcess::Running) {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^Zembrel"});
        search.waitForFinished(5000);
        const QString id = QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0);
        if (!id.isEmpty()) {
            window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id.toULongLong()));
            firstTitle = TitleOf(window);
        } else {
            QThread::msleep(20);
        }
    }
    ASSERT_NE(window, nullptr) << program.readAll().toStdString();
    EXPECT_EQ(firstTitle.rfind("Zembrel", 0), 0u) << firstTitle;
    QThread::msleep(700);  // a status tick and a few polls of the monitoring device
    EXPECT_EQ(program.state(), QProcess::Running);
    // The status tick's caption, exactly: nothing of the application is added behind it.
    const std::string title = TitleOf(window);
    EXPECT_EQ(title.rfind("Zembrel - ", 0), 0u) << title;
    EXPECT_EQ(title.find("\xE2\x80\x94"), std::string::npos) << title;

    // Closing the window: nothing records, so nothing is asked.
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    const QString ini = dir.filePath("zembrelapp.INI");
    ASSERT_TRUE(QFile::exists(ini));
    const std::string settings = ReadFile(ini);
    EXPECT_NE(settings.find("[Settings]"), std::string::npos);
    // The folder the program found missing at start: the music folder, created for it.
    EXPECT_NE(settings.find(dir.filePath("home/Music").toStdString()), std::string::npos)
        << settings;
    EXPECT_TRUE(QDir(dir.filePath("home/Music")).exists());
}

}  // namespace
