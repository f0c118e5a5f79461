// The recorder's window in this process under the private X display, on the private sound
// server, used as a user uses the file list: a few seconds recorded with F5 and F9, the row
// chosen with a click, the popup menu opened with a right click and the file converted to MP3
// while the dialog shows its progress, then the MP3 renamed and deleted from the popup menu with
// the boxes answered by keys. With ZEMBREL_SCREENSHOTS set, the screenshots are kept in that
// folder (docs/file-grid.png and docs/convert-progress.png come from here).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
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
#include "window/Transport.h"
#include "window/convert.h"
#include "window/main.h"

void InitFilesE2eSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace {

using namespace std::chrono_literals;
using testqt::Pump;
using testqt::PumpUntil;
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kRowPitch = 17;  // 16-pixel rows and their line

QApplication* App() {
    static QApplication* instance =
        testqt::NewApplication("xcb", "files_e2e_test", InitFilesE2eSkin);
    return instance;
}

bool Xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

// Answers the next modal box with keys through the X server, once it has been on the screen a
// moment: the box runs its own event loop, in which this timer goes on. A box still open five
// seconds after the keys is closed, so that a lost key fails the test instead of hanging it.
class KeyAnswer {
  public:
    explicit KeyAnswer(QString xdotool) : xdotool_(std::move(xdotool)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || !box->isVisible()) {
                seen_ = 0;
                return;
            }
            ++seen_;
            if (seen_ == 3) {
                box->activateWindow();
            } else if (seen_ == 5) {
                sent_ = true;
                QProcess::startDetached("sh", {"-c", xdotool_});
            } else if (seen_ > 40) {
                box->close();
            }
        });
        timer_.start(150);
    }
    bool Sent() const { return sent_; }

  private:
    QString xdotool_;  // the xdotool commands, in a shell line
    QTimer timer_;
    int seen_ = 0;
    bool sent_ = false;
};

class WholeWindow : public testwindow::WholeWindowTest {
  protected:
    WholeWindow() : WholeWindowTest(App) {}

    void TearDown() override {
        Application->OnProcessMessages = nullptr;
        if (form1 != nullptr) StopAll();
        delete formConvert;
        delete form2;
        delete form1;
        WholeWindowTest::TearDown();
    }

    // The window as the program starts it, its forms in the program's order.
    void Start() {
        SetSettingsFileName(root + "/zembrelapp.INI");
        LoadSettings();
        Folders.CurrentFolder = recordings;
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = kRate;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        Settings.Mode = 1;
        Settings.BitRate = 128;
        View.ShowFileList = true;
        View.SortCode = 1;
        SaveSettings();
        ResetSharedState();
        form1 = new TForm1();
        form2 = new TForm2();
        formConvert = new TFormConvert(form1);
        form1->move(0, 0);
        form1->show();
        ASSERT_TRUE(Capture.DeviceOpen) << (messages.empty() ? "" : messages[0]);
        Pump(300ms);
    }

    // A point in row r of the grid, in its name column, on the screen.
    QPoint Row(int r) const {
        return form1->SGridFiles->Widget()->mapToGlobal(QPoint(120, r * kRowPitch + 8));
    }
    static bool ClickAt(QPoint p, int button) {
        return Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}) &&
               Xdotool({"click", QString::number(button)});
    }
    // Opens the popup menu over row r with a right click and clicks its item.
    void PopupItem(int r, TMenuItem* item, const char* name) {
        // Away from the left click's point: a move with --sync waits for the pointer to move.
        ASSERT_TRUE(ClickAt(Row(r) + QPoint(40, 0), 3));
        auto* menu = form1->findChild<QMenu*>("PMenu");
        ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }, 2s)) << "no popup menu";
        Pump(200ms);
        QAction* action = form1->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(item->Enabled()) << name;
        const QRect place = menu->actionGeometry(action);
        ASSERT_TRUE(ClickAt(menu->mapToGlobal(place.center()), 1));
    }

    QImage Screenshot(const char* name, QWidget* of) const {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (const char* keep = std::getenv("ZEMBREL_SCREENSHOTS")) {
            const QRect area(of->mapToGlobal(QPoint(0, 0)), of->frameGeometry().size());
            shot.copy(area).save(QString::fromUtf8(keep) + "/" + name);
        }
        return shot;
    }

    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
    TFormConvert* formConvert = nullptr;
};

TEST_F(WholeWindow, ARecordingIsConvertedRenamedAndDeletedThroughTheFileGrid) {
    Start();
    {
        testwinmm::Player player(testsignals::Noise(6 * kRate, 0x2468ACE1, 17), kRate, 2);
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(PumpUntil([] { return Meter.PeakLeft > 2000; }, 8s)) << "no signal";
        ASSERT_TRUE(Xdotool({"key", "F5"}));
        ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 2s)) << "F5 did not record";
        Pump(3500ms);
        ASSERT_TRUE(Xdotool({"key", "F9"}));
        ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 2s)) << "F9 did not stop";
    }
    ASSERT_EQ(FileList.FileCount, 1);
    const auto wav = wrecord_test::ReadSoundFile(recordings + "/record001.wav");
    const double wavSeconds = static_cast<double>(wav.frames) / kRate;
    ASSERT_GT(wavSeconds, 3.0);

    // The row chosen with a click; then Convert from the popup menu of a right click.
    ASSERT_TRUE(ClickAt(Row(1), 1));
    ASSERT_TRUE(PumpUntil([] { return Selection.CurrentFile == "record001.wav"; }, 2s));
    bool shot = false;
    Application->OnProcessMessages = [&] {
        if (shot || FormConvert->ProgressBar1->Position() < 40) return;
        shot = true;
        Pump(400ms);  // the dialog is painted on the screen
        const QImage progress = Screenshot("convert-progress.png", FormConvert);
        const QRect bar(FormConvert->ProgressBar1->Widget()->mapToGlobal(QPoint(0, 0)),
                        FormConvert->ProgressBar1->Widget()->size());
        EXPECT_NE(progress.pixel(bar.left() + 20, bar.center().y()),
                  progress.pixel(bar.right() - 20, bar.center().y()))
            << "the bar shows a part done";
        EXPECT_FALSE(form1->SGridFiles->Enabled());
    };
    PopupItem(1, form1->pmenuWav2Mp3, "pmenuWav2Mp3");
    ASSERT_TRUE(PumpUntil([&] { return shot && !Transport.Converting; }, 20s))
        << "no conversion with its progress";
    Application->OnProcessMessages = nullptr;
    Pump(300ms);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const auto mp3 = testmp3::Decode(testmp3::ReadFile(recordings + "/record001.mp3"));
    ASSERT_TRUE(mp3.ok) << mp3.error;
    EXPECT_NEAR(static_cast<double>(mp3.Frames()) / mp3.rate, wavSeconds, 0.08);
    ASSERT_EQ(FileList.FileCount, 2);
    ASSERT_EQ(FileList.RowFiles[1], "record001.mp3");
    Screenshot("file-grid.png", form1);

    // The MP3 renamed from the popup menu, the name typed into the input box; from here on the
    // boxes are the real ones.
    DialogSystem.Message = nullptr;
    ASSERT_TRUE(ClickAt(Row(1), 1));
    ASSERT_TRUE(PumpUntil([] { return Selection.CurrentFile == "record001.mp3"; }, 2s));
    {
        KeyAnswer typed(
            "xdotool key ctrl+a && xdotool type --delay 30 renamed && xdotool key Return");
        PopupItem(1, form1->pmenuRename, "pmenuRename");
        ASSERT_TRUE(PumpUntil([] { return Selection.CurrentFile == "renamed.mp3"; }, 8s))
            << "not renamed: " << Selection.CurrentFile << " " << typed.Sent();
    }
    EXPECT_TRUE(fs::exists(recordings + "/renamed.mp3"));
    EXPECT_FALSE(fs::exists(recordings + "/record001.mp3"));
    ASSERT_EQ(FileList.FileCount, 2);
    ASSERT_EQ(FileList.RowFiles[2], "renamed.mp3");

    // And deleted from the popup menu, the question answered Yes with the Enter key.
    ASSERT_TRUE(ClickAt(Row(2), 1));
    ASSERT_TRUE(PumpUntil([] { return Selection.CurrentFile == "renamed.mp3"; }, 2s));
    {
        KeyAnswer yes("xdotool key Return");
        PopupItem(2, form1->pmenuDelete, "pmenuDelete");
        ASSERT_TRUE(PumpUntil([] { return FileList.FileCount == 1; }, 8s)) << "not deleted";
    }
    EXPECT_FALSE(fs::exists(recordings + "/renamed.mp3"));
    EXPECT_EQ(Selection.CurrentFile, "");
    EXPECT_EQ(FileList.RowFiles[1], "record001.wav");
}

}  // namespace
