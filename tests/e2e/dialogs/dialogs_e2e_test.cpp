// The recorder's window under the private X display, on the private sound server, as a user
// drives it (xdotool through the X server): a click on the status strip's format label opens the
// recording-format dialog, the keyboard picks MP3 mono at 64 kbps, OK closes it; the strip then
// shows the format, the hot keys record an MP3 in it, and closing the window writes it into
// zembrelapp.INI. With ZEMBREL_SCREENSHOTS set, a picture of each dialog is kept there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/mp3.h"
#include "tests/support/qt_app.h"
#include "tests/support/signals.h"
#include "tests/support/system_calls.h"
#include "tests/support/whole_window.h"
#include "tests/support/winmm.h"
#include "window/About.h"
#include "window/Images.h"
#include "window/RecSettings.h"
#include "window/ShowImg.h"
#include "window/convert.h"
#include "window/main.h"

void InitDialogsE2eSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace {

using namespace std::chrono_literals;
using testqt::Pump;
using testqt::PumpUntil;

constexpr int kRate = 44100;

QApplication* App() {
    static QApplication* instance =
        testqt::NewApplication("xcb", "dialogs_e2e_test", InitDialogsE2eSkin);
    return instance;
}

void Xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

void Keys(const QStringList& keys) {
    for (const QString& key : keys) {
        Xdotool({"key", key});
        Pump(120ms);
    }
}

// A click of the left button in the middle of a widget, through the X server.
void ClickOn(QWidget* w) {
    const QPoint p = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
    Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DialogsWindow : public testwindow::WholeWindowTest {
  protected:
    DialogsWindow() : WholeWindowTest(App) {}

    void TearDown() override {
        delete showImage;
        delete convert;
        delete form2;
        delete recSettings;
        delete about;
        delete form1;
        form1 = nullptr;
        WholeWindowTest::TearDown();
    }

    // The forms in the program's order, with WAV 44100 Hz 16-bit stereo and MP3 128 kbps joint
    // stereo in the settings file.
    void Start() {
        SetSettingsFileName(root + "/zembrelapp.INI");
        LoadSettings();
        Folders.CurrentFolder = recordings;
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        Settings.BitRate = 128;
        Settings.Mode = 1;
        Settings.VBR = 0;
        SaveSettings();
        ResetSharedState();
        form1 = new TForm1();
        about = new TFormAbout();
        recSettings = new TFormRecSettings();
        form2 = new TForm2();
        convert = new TFormConvert(form1);
        showImage = new TFormShowImage();
        form1->move(0, 0);
        form1->show();
        ASSERT_TRUE(PumpUntil([this] { return form1->isVisible(); }, 5s));
        Pump(300ms);
        ASSERT_TRUE(Capture.DeviceOpen) << (messages.empty() ? "" : messages[0]);
    }

    // Once the dialog is shown and has the keyboard, drive runs inside its modal loop.
    static void WhenShown(VclDialog* dialog, std::function<void()> drive) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(dialog, &VclDialog::shown, dialog, [=](TObject*) {
            QObject::disconnect(*connection);
            QTimer::singleShot(0, dialog, [=] {
                dialog->activateWindow();
                EXPECT_TRUE(PumpUntil([=] { return QApplication::activeWindow() == dialog; }, 5s))
                    << "the dialog never had the keyboard";
                Pump(200ms);
                drive();
            });
        });
    }

    static void Keep(VclDialog* dialog, const char* name) {
        const char* keep = std::getenv("ZEMBREL_SCREENSHOTS");
        if (keep == nullptr) return;
        const QRect r(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(r).save(
            QString::fromUtf8(keep) + "/" + name);
    }

    TForm1* form1 = nullptr;
    TFormAbout* about = nullptr;
    TFormRecSettings* recSettings = nullptr;
    TForm2* form2 = nullptr;
    TFormConvert* convert = nullptr;
    TFormShowImage* showImage = nullptr;
};

TEST_F(DialogsWindow, FormatChosenWithTheKeyboardShowsInTheStripRecordsAndIsSaved) {
    Start();
    EXPECT_EQ(form1->LabRate->Caption(), "44 kHz");
    bool driven = false;
    WhenShown(recSettings, [&] {
        driven = true;
        Keep(recSettings, "dialog-recording-format-wav.png");
        // From OK (first in the tab order) to the tabs, the MP3 tab, then its two lists: four
        // items up from 128 is 64, two down from joint stereo is mono.
        // X hands the keys over in order; on a busy machine they may take a while.
        Keys({"Tab", "Right"});
        EXPECT_TRUE(PumpUntil([] { return Settings.MP3; }, 3s)) << "the MP3 tab was not chosen";
        Keys({"Tab", "Up", "Up", "Up", "Up", "Tab", "Down", "Down"});
        EXPECT_TRUE(PumpUntil([&] { return recSettings->CBoxMP3Mode->ItemIndex() == 2; }, 3s));
        EXPECT_EQ(recSettings->CBoxMP3BitRate->Text(), "64");
        EXPECT_EQ(recSettings->CBoxMP3Mode->Text(), "单声道");
        Keep(recSettings, "dialog-recording-format-mp3.png");
        ClickOn(recSettings->BitBtnOK->Widget());
        EXPECT_TRUE(PumpUntil([&] { return !recSettings->isVisible(); }, 5s));
    });
    ClickOn(form1->LabRate->Widget());
    ASSERT_TRUE(PumpUntil([&] { return driven && !recSettings->isVisible(); }, 20s))
        << "the format label did not open the dialog";
    EXPECT_TRUE(messages.empty()) << messages.front();

    EXPECT_TRUE(Settings.MP3);
    EXPECT_FALSE(Settings.Wav);
    EXPECT_EQ(Settings.BitRate, 64);
    EXPECT_EQ(Settings.Mode, 3);
    EXPECT_EQ(form1->LabWavMP3->Caption(), "MP3");
    EXPECT_EQ(form1->LabRate->Caption(), "64 kbps");
    EXPECT_EQ(form1->LabStereo->Caption(), "mono");
    EXPECT_TRUE(form1->ImageMP3->Visible());
    EXPECT_FALSE(form1->ImageWav->Visible());

    // The hot keys record in the chosen format.
    testwinmm::Player player(testsignals::Noise(10 * kRate, 0x13579BDF), kRate, 2);
    ASSERT_TRUE(player.Started());
    Pump(500ms);
    Xdotool({"key", "F5"});
    ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 5s)) << "F5 did not record";
    Pump(3s);
    Xdotool({"key", "F9"});
    ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 5s)) << "F9 did not stop";
    const std::vector<std::uint8_t> mp3 = testmp3::ReadFile(recordings + "/record001.mp3");
    const testmp3::Decoded decoded = testmp3::Decode(mp3);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(static_cast<double>(decoded.Frames()) / kRate, 3.0, 0.5);
    const testmp3::FrameWalk walk = testmp3::WalkFrames(mp3);
    ASSERT_FALSE(walk.frames.empty());
    for (const testmp3::FrameHeader& h : walk.frames) {
        EXPECT_EQ(h.bitrate, 64);
        EXPECT_EQ(h.mode, 3);
    }

    // Closing the window writes the choice.
    form1->close();
    ASSERT_TRUE(PumpUntil([&] { return !form1->isVisible(); }, 5s));
    const std::string ini = ReadText(root + "/zembrelapp.INI");
    EXPECT_NE(ini.find("MP3=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("BitRate=64"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Mode=3"), std::string::npos) << ini;
}

TEST_F(DialogsWindow, BackgroundImageAndAboutDialogsShowOverTheWindow) {
    Start();
    Window.ImageTargetWave = true;
    bool shown = false;
    WhenShown(showImage, [&] {
        shown = true;
        EXPECT_EQ(showImage->Caption(), "Show Waveform Background Image");
        Keep(showImage, "dialog-background-image.png");
        ClickOn(showImage->BtnOK->Widget());
        EXPECT_TRUE(PumpUntil([&] { return !showImage->isVisible(); }, 5s));
    });
    showImage->ShowModal();
    EXPECT_TRUE(shown);
    shown = false;
    WhenShown(about, [&] {
        shown = true;
        Keep(about, "dialog-about.png");
        ClickOn(about->BitBtnClose->Widget());
        EXPECT_TRUE(PumpUntil([&] { return !about->isVisible(); }, 5s));
    });
    about->ShowModal();
    EXPECT_TRUE(shown);
}

}  // namespace
