// The main window offscreen, built from its form as the program builds it: the skin buttons'
// hover, press and release, the layout with and without the file list, start-up (folder,
// pictures, device, inputs, version), the two exits and their questions, and the format labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MenuBinding.h"
#include "platform/win/Windows.h"
#include "platform/winmm/virtual.h"
#include "tests/support/pictures.h"
#include "tests/support/process_state.h"
#include "tests/support/qt_app.h"
#include "tests/support/system_calls.h"
#include "tests/support/wave_format.h"
#include "window/Images.h"
#include "window/Transport.h"
#include "window/main.h"

namespace fs = std::filesystem;

// Q_INIT_RESOURCE declares a function of the global namespace, so it can't be used inside a
// namespace. That is why this function stands before the unnamed one below.
void InitTestSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace {

using testprocess::ScopedEnv;

// The function-local static makes the QApplication on the first call and hands the same one to
// each later call, since Qt allows only one per process. SetUp calls this first, because no widget
// can be made before it.
QApplication& App() {
    static QApplication* instance = testqt::NewApplication("offscreen", "main_test", InitTestSkin);
    return *instance;
}

// Delivers the event straight to the widget, with no hit test, so a point outside it arrives too,
// as it does while a pressed button holds the mouse. The point is in the widget's own coordinates.
// `button` is the one that changed and `buttons` those still held: a press passes the same button
// twice, a release passes Qt::NoButton for the second, a move passes it for both.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
          QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Compares the images held by the two controls, not the controls themselves. Equality alone
// doesn't show that a picture was loaded or that two states look different, so some tests also
// check that a picture isn't empty or that the normal and hover ones differ.
bool SamePicture(const TImage* a, const TImage* b) {
    return a->Picture()->Bitmap().Image() == b->Picture()->Bitmap().Image();
}

// Gives each test its own folder tree, settings file, virtual sound devices and recorded message
// boxes and program starts. Most tests write settings first, then call create(), which runs the
// start-up, and may call destroy() and create() again to play a second run.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        root = dir.path().toStdString();
        home = std::make_unique<ScopedEnv>("HOME", root + "/home");
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", root + "/config");
        fs::create_directories(root + "/home");
        // Start-up changes the process's current directory to the recordings folder. The old one
        // is kept here so that TearDown can go back to it.
        startDir = fs::current_path();
        ResetSharedState();
        SetSettingsFileName(root + "/zembrelapp.INI");
        winmm_virtual::Use();
        winmm_virtual::AddDevice("Virtual Line In", testwinmm::kAllFormats);
        bass_virtual::Use();
        // Records the text and answers at once, so no box waits for a user. `answer` is read at
        // each call, so a test can change it between two questions.
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            boxes.push_back(call.text);
                            return answer;
                        }});
        // Records the command as one line, its arguments joined by spaces, and starts nothing. The
        // result 33 counts as a successful start; the fallback test below returns 2 for a failed
        // one.
        programs.emplace(
            WinSystem,
            WinSystemCalls{.StartProgram = [this](const std::vector<std::string>& argv) -> UINT {
                std::string line;
                for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
                started.push_back(line);
                return 33;
            }});
    }
    void TearDown() override {
        // The forms go first, while the virtual devices and recorded calls are still in place, so
        // closing the device or a late message doesn't reach the real system.
        destroy();
        dialogs.reset();
        programs.reset();
        SetSettingsFileName("");
        winmm_virtual::UseSoundServer();
        bass_virtual::UseSoundServer();
        // The current directory may be inside the temporary folder, which is removed when the
        // fixture is destroyed after TearDown, so the process has to leave it first.
        fs::current_path(startDir);
        ReleaseFilesState();
        ReleaseSharedState();
    }
    // Writes the settings file the next start-up reads: the defaults with the given changes.
    template <typename F>
    void settings(F change) {
        // Loading first keeps the values of a file written by an earlier call, so a second call in
        // the same test changes only what it names.
        LoadSettings();
        change();
        SaveSettings();
        // Clears the values just saved from memory, so what the next create() shows must have come
        // from the file. The settings file name set in SetUp stays in force.
        ResetSharedState();
    }
    // The forms in the program's order.
    void create() {
        // form1 takes its button pictures from form2, so hover and press tests need both forms.
        // destroy() deletes them in the reverse order.
        form1 = new TForm1();
        form2 = new TForm2();
    }
    // The forms gone, and the device the start-up opened closed, as after the program's exit.
    void destroy() {
        // May run twice, or without create(): deleting a null pointer does nothing, and both
        // pointers are nulled at the end. A test can therefore end a run itself and TearDown can
        // still call this.
        delete form2;
        delete form1;
        CloseCaptureDevice();
        form1 = nullptr;
        form2 = nullptr;
    }
    QWidget* widget(TControl* c) { return c->Widget(); }

    // Declared before the environment overrides, so it is destroyed after them: HOME and
    // XDG_CONFIG_HOME have their old values again before the folder they pointed into is removed.
    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<ScopedEnv> home, config;
    fs::path startDir;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
    // Texts pile up over the whole test, across several create() calls. A test that checks the
    // boxes of one round must clear this before it.
    std::vector<std::string> boxes;
    std::vector<std::string> started;
    std::optional<testsupport::ScopedSystemCalls<WinSystemCalls>> programs;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    int answer = mrYes;
};

// --- Skin buttons ---

TEST_F(MainWindow, HoverShowsTheHoverPictureAndTheNeighboursNormalOnes) {
    create();
    // The neighbours show hover pictures that the hover must put back.
    form1->ImageControl->Picture()->Assign(form2->ImageControl2->Picture());
    // Restart is a neighbour of Record and Pause is not. Both start with their hover picture, so
    // the checks below can tell a button that was reset from one that was left alone.
    form1->ImageRestart->Picture()->Assign(form2->ImageRestart2->Picture());
    form1->ImagePause->Picture()->Assign(form2->ImagePause2->Picture());

    Send(widget(form1->ImageRecord), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 5});
    EXPECT_TRUE(SamePicture(form1->ImageRecord, form2->ImageRecord2));
    EXPECT_TRUE(SamePicture(form1->ImageControl, form2->ImageControl1));
    EXPECT_TRUE(SamePicture(form1->ImageRestart, form2->ImageRestart1));
    EXPECT_TRUE(SamePicture(form1->ImagePause, form2->ImagePause2));  // not a neighbour
    EXPECT_TRUE(Window.HoverActive);
    // Without this, the comparisons above would pass just as well if the normal and hover pictures
    // were the same image.
    EXPECT_FALSE(SamePicture(form2->ImageRecord1, form2->ImageRecord2));

    // Moving onto the panel behind the buttons resets them all, Pause included, and ends the
    // hover. The earlier move onto Record had reset only Record's neighbours.
    Send(widget(form1->ImageControlRecord), QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
         {300, 5});
    EXPECT_TRUE(SamePicture(form1->ImageRecord, form2->ImageRecord1));
    EXPECT_TRUE(SamePicture(form1->ImagePause, form2->ImagePause1));
    EXPECT_FALSE(Window.HoverActive);
}

TEST_F(MainWindow, EveryResettingSurfaceRestoresTheNormalPictures) {
    create();
    const std::vector<TControl*> surfaces = {form1->ImageStatus, form1->ImageScreen1,
                                             form1->ImageScreen2, form1->SGridFiles,
                                             form1->ImageControlRecord};
    for (TControl* surface : surfaces) {
        // Each round needs a fresh hover, since the previous surface has already put the normal
        // picture back. The ASSERT below makes sure there is something to reset.
        Send(widget(form1->ImageStop), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 5});
        ASSERT_TRUE(SamePicture(form1->ImageStop, form2->ImageStop2));
        Send(widget(surface), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {3, 3});
        EXPECT_TRUE(SamePicture(form1->ImageStop, form2->ImageStop1)) << surface->Name();
    }
    // The window's own surface, and the charts.
    Send(widget(form1->ImagePlay), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 5});
    Send(form1->centralWidget(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {540, 250});
    EXPECT_TRUE(SamePicture(form1->ImagePlay, form2->ImagePlay1));
    ASSERT_NE(form1->ChartWave, nullptr);
    Send(form1->ImageFiles->Widget(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 5});
    // The chart's handler is called directly instead of through a widget event. The Files button
    // was hovered just before, so the reset shows on it.
    form1->ChartWave->OnMouseMove(10, 10);
    EXPECT_TRUE(SamePicture(form1->ImageFiles, form2->ImageFiles1));
}

TEST_F(MainWindow, VolumeThumbTakesThePictureOfWhatItSets) {
    create();
    // The flag is set by hand before each call, as a real hover would leave it. The volume thumb
    // then follows Transport.Playing: the play picture while playing, the record picture
    // otherwise. The position thumb has the play picture even when nothing plays.
    Window.HoverActive = true;
    Transport.Playing = true;
    ResetSkinButtons();
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHPlay1));
    Window.HoverActive = true;
    Transport.Playing = false;
    ResetSkinButtons();
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1));
    EXPECT_TRUE(SamePicture(form1->ImagePos, form2->ImageHPlay1));
}

TEST_F(MainWindow, PressMovesTheButtonAndAnyReleaseMovesItBackAndRunsTheAction) {
    create();
    // The release below toggles the file list, so the expected height of 310 holds only if the
    // list starts out shown.
    ASSERT_TRUE(View.ShowFileList);
    QWidget* files = widget(form1->ImageFiles);
    Send(files, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 5});
    // A press shifts the button by one pixel right and down, from 505,203 to 506,204, and with the
    // right mouse button too. The widget's own position must agree with the control's Left and
    // Top.
    EXPECT_EQ(form1->ImageFiles->Left(), 506);
    EXPECT_EQ(form1->ImageFiles->Top(), 204);
    EXPECT_EQ(files->pos(), QPoint(506, 204));
    // Released with the right button, away from the button.
    Send(files, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {-200, 90});
    // The action belongs to the release, not the press, and doesn't depend on where the pointer
    // is: at -200,90 the button still goes back to 505,203 and the file list is hidden.
    EXPECT_EQ(form1->ImageFiles->Left(), 505);
    EXPECT_EQ(form1->ImageFiles->Top(), 203);
    EXPECT_FALSE(View.ShowFileList);
    EXPECT_EQ(form1->Height(), 310);

    // The mixer button runs the recording mixer.
    Send(widget(form1->ImageControl), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
         {5, 5});
    Send(widget(form1->ImageControl), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
         {5, 5});
    EXPECT_EQ(form1->ImageControl->Left(), 8);
    EXPECT_EQ(started, std::vector<std::string>{"pavucontrol --tab=4"});
}

TEST_F(MainWindow, MixerFallsBackToTheControlPanelWhenItDoesNotStart) {
    create();
    // The first start is recorded before the size is read, so it returns 2 and fails; the second
    // returns 33. Exactly two entries means the fallback ran once and was not repeated. An empty
    // command is recorded as an empty string, since argv[0] would not exist.
    WinSystem.StartProgram = [this](const std::vector<std::string>& argv) -> UINT {
        started.push_back(argv.empty() ? "" : argv[0]);
        return started.size() == 1 ? 2 : 33;
    };
    StartRecordingMixer();
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(MainWindow, MixerButtonTakesItsPicturesFromTheMixerPictures) {
    create();
    EXPECT_TRUE(SamePicture(form1->ImageControl, form2->ImageXP1));
    EXPECT_TRUE(SamePicture(form2->ImageControl1, form2->ImageXP1));
    EXPECT_TRUE(SamePicture(form2->ImageControl2, form2->ImageXP2));
    EXPECT_FALSE(form2->ImageControl1->Picture()->Empty());
}

// --- Layout ---

TEST_F(MainWindow, FileListLayoutFollowsTheStoredHeight) {
    struct Case {
        int stored, height, grid;
    };
    // The stored height is held between 576 and 2000, and the grid gets what is left after 308
    // pixels: 700 gives 392, 500 is raised to 576 and gives 268, 2400 is cut to 2000 and gives
    // 1692.
    for (const Case c :
         {Case{700, 700, 392}, Case{500, 576, 268}, Case{576, 576, 268}, Case{2400, 2000, 1692}}) {
        settings([&] { View.FormHeight = c.stored; });
        create();
        EXPECT_EQ(form1->Height(), c.height) << c.stored;
        EXPECT_EQ(form1->SGridFiles->Height(), c.grid) << c.stored;
        // The corrected height is written back to the shared view settings, so a stored 500
        // doesn't come back as 500 at the next save.
        EXPECT_EQ(View.FormHeight, c.height) << c.stored;
        EXPECT_EQ(form1->Constraints().MinHeight(), 576);
        EXPECT_EQ(form1->Constraints().MaxHeight(), 2000);
        // The grid reaches the window's bottom edge.
        EXPECT_EQ(form1->SGridFiles->Top() + form1->SGridFiles->Height() + 20 + kFormFrameHeight,
                  form1->Height());
        destroy();
        // Start-up has moved to the recordings folder. Going back lets each round start from the
        // same directory.
        fs::current_path(startDir);
    }
}

TEST_F(MainWindow, HidingTheListLeavesTheTopPartAndShowingItAgainGives576) {
    settings([] { View.FormHeight = 700; });
    create();
    ToggleFileList();
    EXPECT_EQ(form1->Height(), 310);
    EXPECT_EQ(form1->SGridFiles->Height(), 0);
    // Hiding the list overwrites the 700 with 310 and sets the least and greatest height to the
    // same value, so the window can't be resized in height. Showing the list again therefore gives
    // the minimum of 576, not the earlier 700.
    EXPECT_EQ(View.FormHeight, 310);
    EXPECT_EQ(form1->Constraints().MinHeight(), 310);
    EXPECT_EQ(form1->Constraints().MaxHeight(), 310);
    ToggleFileList();
    EXPECT_EQ(form1->Height(), 576);
    EXPECT_EQ(form1->SGridFiles->Height(), 268);

    // The screen resolution is read when the list is toggled, so a change after start-up counts:
    // at 120 the window without the list is 325 high, against 310 at the 96 that start-up found.
    Window.ScreenPPI = 120;
    ToggleFileList();
    EXPECT_EQ(form1->Height(), 325);
}

TEST_F(MainWindow, UserResizeRecordsTheHeightAndTheGridFollows) {
    create();
    form1->show();
    // Qt's resize() takes the size without the frame, while Height() and View.FormHeight include
    // it, so the frame is taken off first. The window is shown before this because Qt holds back
    // resize events for a hidden widget. A height of 660 leaves 660 - 308 = 352 for the grid.
    form1->resize(form1->width(), 660 - kFormFrameHeight);
    QApplication::processEvents();
    EXPECT_EQ(form1->Height(), 660);
    EXPECT_EQ(View.FormHeight, 660);
    EXPECT_EQ(form1->SGridFiles->Height(), 352);
    EXPECT_EQ(form1->Width(), 554);
    EXPECT_EQ(form1->Constraints().MinWidth(), 554);
    EXPECT_EQ(form1->Constraints().MaxWidth(), 556);
}

// --- Start-up ---

TEST_F(MainWindow, StoredFolderThatIsGoneGivesTheMusicFolderWrittenBackAtExit) {
    settings([&] { Folders.CurrentFolder = root + "/gone"; });
    create();
    const std::string music = root + "/home/Music";
    EXPECT_EQ(Folders.CurrentFolder, music);
    EXPECT_EQ(Folders.PreviousFolder, music);
    EXPECT_TRUE(fs::is_directory(music));
    EXPECT_EQ(fs::current_path(), fs::path(music));
    bool canClose = true;
    // The close query does the saving without closing the window. Clearing and loading the shared
    // state afterwards proves that the music folder came from the file and not from memory.
    form1->FormCloseQuery(form1, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(boxes.empty());
    ResetSharedState();
    LoadSettings();
    EXPECT_EQ(Folders.CurrentFolder, music);
}

// A stored folder that is gone (a drive not mounted) is not forgotten: the start falls back to
// the music folder, the gone folder leads the recent folders and is written with them at exit,
// and the next run opens it from the menu once it is back.
TEST_F(MainWindow, StoredFolderThatIsGoneLeadsTheRecentFoldersAndOpensOnceItIsBack) {
    const std::string gone = root + "/usb/records";
    std::vector<std::string> others;
    for (const char* name : {"/A", "/B", "/C", "/D"}) {
        others.push_back(root + name);
        // These four folders exist, so the stored one is the only folder missing at start-up.
        fs::create_directories(others.back());
    }
    settings([&] {
        Folders.CurrentFolder = gone;
        for (int k = 0; k < 4; ++k) Folders.RecentFolders[k] = others[k];
    });
    create();
    const std::string music = root + "/home/Music";
    EXPECT_EQ(Folders.CurrentFolder, music);
    EXPECT_EQ(Folders.PreviousFolder, music);
    const std::vector<std::string> recent(Folders.RecentFolders.begin(),
                                          Folders.RecentFolders.begin() + 4);
    // The missing folder enters at the front and the others move down one place: A, B, C, D
    // becomes gone, A, B, C, and D is no longer among the first four.
    EXPECT_EQ(recent, (std::vector<std::string>{gone, others[0], others[1], others[2]}));
    EXPECT_EQ(form1->menuFolder1->Caption(), "1. " + gone);
    bool canClose = true;
    form1->FormCloseQuery(form1, canClose);
    EXPECT_TRUE(boxes.empty());
    destroy();

    fs::create_directories(gone);
    // The file holds no valid wave data, yet it is listed and counted, so the count below shows
    // that the returned folder was scanned.
    std::ofstream(gone + "/take.wav") << std::string(100, 'x');
    ResetSharedState();
    create();
    EXPECT_EQ(Folders.CurrentFolder, music);
    EXPECT_EQ(Folders.RecentFolders[0], gone);
    form1->menuFolder1->Click();
    EXPECT_EQ(Folders.CurrentFolder, gone);
    EXPECT_EQ(fs::current_path(), fs::path(gone));
    ASSERT_EQ(FileList.FileCount, 1);
    // Opening a recent folder puts the folder just left at the front of the list, so the way back
    // is again the first menu item.
    EXPECT_EQ(Folders.RecentFolders[0], music);
    EXPECT_TRUE(boxes.empty());
}

// What a stored folder that is not there puts in front of the recent folders: its full path (a
// relative one taken from the start directory, as the folder itself is); a file that stores no
// folder, or an empty one, puts nothing there.
TEST_F(MainWindow, AGoneFolderEntersTheRecentFoldersAsAFullPath) {
    const struct {
        const char* name;
        std::optional<std::string> stored;  // none: no settings file
        std::string front;
    } cases[] = {
        {"full path", root + "/gone", root + "/gone"},
        {"relative", "gone", root + "/gone"},
        {"empty", "", ""},
        {"no settings file", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous round would otherwise be loaded by settings(), and the last
        // case needs there to be none. Removing a file that doesn't exist is no error.
        fs::remove(root + "/zembrelapp.INI");
        if (c.stored) settings([&] { Folders.CurrentFolder = *c.stored; });
        // The previous round left the process in the music folder. A relative folder is resolved
        // against the current directory, so "gone" becomes root/gone only from here, and this must
        // come before create().
        fs::current_path(root);
        create();
        EXPECT_EQ(Folders.CurrentFolder, root + "/home/Music");
        EXPECT_EQ(Folders.RecentFolders[0], c.front);
        for (int k = 1; k < 4; ++k) EXPECT_EQ(Folders.RecentFolders[k], "");
        destroy();
        ResetSharedState();
    }
}

// When no recordings folder can be had at all, the stored one still leads the recent folders,
// and a record command is refused with a message: nothing is written anywhere, the root of the
// file system included. Once the folder is back, it is one menu choice away and takes the
// recording.
TEST_F(MainWindow, WithoutARecordingsFolderARecordingIsRefusedAndTheStoredFolderIsKept) {
    const std::string gone = root + "/usb/records";
    settings([&] { Folders.CurrentFolder = gone; });
    // A plain file takes the place of the music folder, and the user-dirs entry written below
    // points to a folder inside that file. Neither can be created, so no recordings folder is left
    // to fall back on. Each temporary stream closes at the end of its statement, so the contents
    // are on disk before create().
    std::ofstream(root + "/home/Music") << "a file where the folder should be";
    fs::create_directories(root + "/config");
    std::ofstream(root + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music/Mine\"\n";
    auto rootEntries = [] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("/")) names.push_back(e.path().string());
        // The order of a directory iterator is unspecified, so two listings can be compared only
        // once sorted.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> rootBefore = rootEntries();
    create();
    ASSERT_EQ(boxes, std::vector<std::string>{"无法创建 "});
    EXPECT_EQ(Folders.RecentFolders[0], gone);
    EXPECT_EQ(form1->menuFolder1->Caption(), "1. " + gone);
    form1->TimerStatus->Timer();  // the device watch sets the device up
    // Without an open device a record command could fail for another reason. This makes sure the
    // refusals below come from the missing folder.
    ASSERT_TRUE(Capture.DeviceOpen);
    for (bool wav : {true, false}) {
        SCOPED_TRACE(wav ? "WAV" : "MP3");
        Settings.Wav = wav;
        Settings.MP3 = !wav;
        boxes.clear();
        // Both halves of the click are needed, since the action runs on release. The loop tries
        // both recording formats, which must each be refused before a file is named or made.
        Send(widget(form1->ImageRecord), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
             {5, 5});
        Send(widget(form1->ImageRecord), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
             {5, 5});
        EXPECT_EQ(boxes, std::vector<std::string>{kNoRecordingsFolderMessage});
        EXPECT_FALSE(Transport.Recording);
        EXPECT_EQ(Selection.CurrentFile, "");
        // With no folder, a path made of an empty folder name, a slash and a file name would lie
        // in the file system's root, so that directory is compared before and after.
        EXPECT_EQ(rootEntries(), rootBefore);
    }

    fs::create_directories(gone);
    boxes.clear();
    form1->menuFolder1->Click();
    EXPECT_EQ(Folders.CurrentFolder, gone);
    Settings.Wav = true;
    Settings.MP3 = false;
    StartRecording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_EQ(Selection.CurrentFile, gone + "/record001.wav");
    EXPECT_TRUE(fs::exists(gone + "/record001.wav"));
    // The text after << is evaluated only when the check fails, and then the list isn't empty, so
    // front() is valid here.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Ends the running recording before TearDown deletes the forms and closes the device.
    StopAll();
}

// A hand-edited relative folder is the folder of that name in the start directory, for the scan,
// the recordings and the settings written at exit alike.
TEST_F(MainWindow, RelativeFolderIsTakenFromTheStartDirectory) {
    settings([&] { Folders.CurrentFolder = "rec"; });
    fs::create_directories(root + "/rec");
    std::ofstream(root + "/rec/take.wav") << std::string(100, 'x');
    // Must come before create(): start-up resolves "rec" against the current directory and then
    // moves into that folder itself. The full path is what is saved, so the next run no longer
    // depends on where it is started.
    fs::current_path(root);
    create();
    EXPECT_EQ(Folders.CurrentFolder, root + "/rec");
    EXPECT_EQ(Folders.PreviousFolder, root + "/rec");
    EXPECT_EQ(fs::current_path(), fs::path(root + "/rec"));
    ASSERT_EQ(FileList.FileCount, 1);
    // The file names are counted from 1, so the first file is at index 1 and not 0.
    EXPECT_EQ(FileList.FileNames[1], "take.wav");
    bool canClose = true;
    form1->FormCloseQuery(form1, canClose);
    ResetSharedState();
    LoadSettings();
    EXPECT_EQ(Folders.CurrentFolder, root + "/rec");
}

TEST_F(MainWindow, FolderThatCannotBeMadeEndsStartUpWithTheErrorNamingIt) {
    settings([&] { Folders.CurrentFolder = root + "/gone"; });
    std::ofstream(root + "/home/Music") << "a file where the folder should be";
    fs::create_directories(root + "/config");
    std::ofstream(root + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music/Mine\"\n";
    create();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "无法创建 ");                // the shell could not give a folder: empty
    EXPECT_EQ(form1->SGridFiles->ColWidth(0), 220);  // done before the folder
    EXPECT_EQ(Window.ScreenPPI, 0);                  // the rest is skipped
    EXPECT_FALSE(Capture.DeviceOpen);
    ASSERT_NE(form2, nullptr);  // the other forms are still made
}

TEST_F(MainWindow, ChartPicturesThatAreMissingOrUnreadableAreSwitchedOff) {
    const std::string good = root + "/good.png";
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(good)));
    const std::string broken = root + "/broken.gif";
    // The file has a GIF signature but no valid picture behind it, so it exists and still can't be
    // decoded. That takes a different path from a missing file, which is switched off without a
    // message.
    std::ofstream(broken) << "GIF89a broken";
    settings([&] {
        View.Image1 = root + "/missing.gif";
        View.Show1 = true;
        View.Image2 = good;
        View.Show2 = true;
    });
    create();
    // Image1 belongs to ChartWave and Image2 to ChartStream, and each is judged alone: the missing
    // first picture turns off Show1 and leaves the second chart's background in place.
    EXPECT_FALSE(View.Show1);
    EXPECT_TRUE(View.Show2);
    EXPECT_TRUE(form1->ChartStream->HasBackImage());
    EXPECT_FALSE(form1->ChartWave->HasBackImage());
    EXPECT_TRUE(boxes.empty());
    destroy();

    // Undecodable, or cut short (Qt's JPEG and GIF readers would give the part they decoded).
    std::vector<std::string> unreadable = {broken};
    for (const char* format : {"JPEG", "PNG", "GIF"}) {
        unreadable.push_back(root + "/cut." + format);
        testsupport::WritePicture(unreadable.back(), testsupport::PictureFile(format, 64, 48),
                                  2.0 / 3);
    }
    for (const std::string& file : unreadable) {
        SCOPED_TRACE(file);
        boxes.clear();
        settings([&] {
            View.Image1 = file;
            View.Show1 = true;
            View.Image2 = good;
            View.Show2 = true;
        });
        create();
        EXPECT_FALSE(View.Show1);
        EXPECT_FALSE(form1->ChartWave->HasBackImage());
        EXPECT_TRUE(View.Show2);
        EXPECT_TRUE(form1->ChartStream->HasBackImage());
        // One box per unreadable file, naming it, even though a good second picture is loaded in
        // the same start-up.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(file), std::string::npos);
        EXPECT_EQ(Window.ScreenPPI, 96);  // start-up went on to its end
        destroy();
    }
}

TEST_F(MainWindow, DeviceIsSetUpAndMonitoredAtStartUp) {
    create();
    EXPECT_EQ(Capture.DeviceName, "Virtual Line In");
    EXPECT_EQ(Window.LastDeviceName, "Virtual Line In");
    EXPECT_TRUE(Capture.DeviceOpen);
    // Exactly one handle shows that start-up opened the device once and left no second one behind.
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 1);
    EXPECT_TRUE(Window.VistaOrLater);
    EXPECT_EQ(form1->menuRecDevice, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Window.ScreenPPI, 96);
    EXPECT_EQ(Slider.PosSliderOrigin, 338);
    EXPECT_EQ(Slider.VolSliderOrigin, 228);
}

TEST_F(MainWindow, FirstInputThatIsOnIsTheOneInUseAndIsSwitchedOnWithTheMaster) {
    using bass_virtual::InputState;
    // The fields are the name, whether the input is switched off, and its level. The master starts
    // switched off in each case below, so finding it on afterwards is start-up's work.
    const InputState off{"x", true, 40}, on{"Line", false, 60};
    struct Case {
        std::vector<InputState> inputs;
        int index;
        std::vector<bool> offAfter;
    };
    // In the first case the search passes two inputs that are off and stops at index 2. In the
    // last none is on, so the index ends at 2, one past the last input. In all three cases input 0
    // ends switched on, and the other inputs keep their state.
    for (const Case& c : std::vector<Case>{
             {{off, off, on, off}, 2, {false, true, false, true}},
             {{on, off}, 0, {false, true}},
             {{off, off}, 2, {false, true}},  // the search ends where the library refuses
         }) {
        bass_virtual::SetCaptureDevices({{"Virtual Line In", {"master", true, 50}, c.inputs}});
        create();
        EXPECT_EQ(Window.InputIndex, c.index);
        const bass_virtual::CaptureDevice device = bass_virtual::GetCaptureDevice(0);
        EXPECT_FALSE(device.master.off);
        // The loop indexes both lists by the same number, so a difference in length must stop the
        // test here.
        ASSERT_EQ(device.inputs.size(), c.offAfter.size());
        for (std::size_t i = 0; i < c.offAfter.size(); ++i) {
            EXPECT_EQ(device.inputs[i].off, c.offAfter[i]) << c.index << " input " << i;
        }
        destroy();
    }
}

TEST_F(MainWindow, NoDeviceFromVersionSixOnAsksForASourceAndOpensTheControlPanel) {
    winmm_virtual::Use();  // no device
    create();
    EXPECT_EQ(boxes, std::vector<std::string>{"Please, select and enable an audio source!"});
    EXPECT_EQ(started, std::vector<std::string>{"pavucontrol --tab=4"});
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(form1->menuRecDevice, nullptr);
    // The menu item itself is gone from the form, not just the pointer to it.
    EXPECT_EQ(form1->findChild<QAction*>("menuRecDevice"), nullptr);
}

TEST_F(MainWindow, BeforeVersionSixNoDeviceAsksNothingAndKeepsTheDeviceItem) {
    winmm_virtual::Use();
    // Must be set before create(), because start-up reads the version and decides from it both
    // whether to ask for a source and whether the device item stays in the menu.
    WinSystem.MajorVersion = [] { return DWORD{5}; };
    create();
    EXPECT_FALSE(Window.VistaOrLater);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(started.empty());
    ASSERT_NE(form1->menuRecDevice, nullptr);
    EXPECT_EQ(form1->menuRecDevice->Caption(), "记录装置");
}

TEST_F(MainWindow, VersionAndMusicFolderServices) {
    EXPECT_EQ(GetWindowsMajorVersion(), 6);
    WinSystem.MajorVersion = [] { return DWORD{0}; };
    EXPECT_EQ(GetWindowsMajorVersion(), 0);
    EXPECT_EQ(GetSpecialFolder(13), root + "/home/Music");
    // A number with no folder behind it gives an empty string, not an error.
    EXPECT_EQ(GetSpecialFolder(99), "");
}

TEST_F(MainWindow, MenusCarryTheirCaptionsAndThePopupItemsStartDisabled) {
    create();
    struct Case {
        TMenuItem* item;
        const char* caption;
        bool enabled;
    };
    for (const Case c :
         {Case{form1->menuFile, "文件", true}, Case{form1->menuRecentFolders, "最近文件夹", true},
          Case{form1->menuLeftImage, "波形背景图像... ", true},
          Case{form1->menuWav2MP3, "转换为 MP3", true},
          Case{form1->menurHelpContents, "帮助内容", true}, Case{form1->pmenuPlay, "播放", false},
          Case{form1->pmenuWav2Mp3, "转换为 MP3", false}}) {
        EXPECT_EQ(c.item->Caption(), c.caption);
        EXPECT_EQ(c.item->Enabled(), c.enabled) << c.caption;
    }
    EXPECT_EQ(form1->menuRecentFolders->Count(), 4);
    EXPECT_EQ(form1->PMenu->Count(), 6);
    EXPECT_EQ(form1->pmenuDelete->ImageIndex(), 3);
    // The index alone is just a number; the icon on the Qt action shows that it was resolved to a
    // picture.
    EXPECT_FALSE(ActionOf(*form1->pmenuDelete)->icon().isNull());
    // The library writes the recent folders' captions through its outlets.
    EXPECT_EQ(FilesUi.menuFolder1, form1->menuFolder1);
    EXPECT_EQ(FilesUi.SGridFiles, form1->SGridFiles);
}

TEST_F(MainWindow, FileTypeIconsAreImagesOfTheFileImageList) {
    create();
    ASSERT_NE(Window.IconWav, nullptr);
    EXPECT_EQ(Window.IconWav->Width(), 16);
    EXPECT_TRUE(Window.IconMP3->Transparent());
    EXPECT_FALSE(Window.IconWav->Image() == Window.IconMP3->Image());
    // Called directly, so that the released icon pointer can be checked while the form still
    // exists.
    form1->FormDestroy(form1);
    EXPECT_EQ(Window.IconWav, nullptr);
}

// --- The two exits ---

TEST_F(MainWindow, CloseAsksOnlyWhileRecordingAndNoKeepsTheWindowOpen) {
    create();
    form1->show();
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_TRUE(fs::exists(root + "/zembrelapp.INI"));

    // Closing only hides the form, so the same object can be shown and closed again.
    form1->show();
    // Only the flag is set; nothing is being recorded. It is cleared at the end so that the forms
    // aren't torn down in a state that says otherwise.
    Transport.Recording = true;
    answer = mrNo;
    form1->close();
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to interrupt recording?"});
    answer = mrYes;
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    Transport.Recording = false;
}

TEST_F(MainWindow, ExitAsksWithItsOwnQuestionAndStopsPlaybackBeforeSaving) {
    create();
    Transport.Recording = true;
    answer = mrNo;
    form1->menuExitClick();
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to interrupt recording?"});
    EXPECT_TRUE(Capture.DeviceOpen);  // nothing more was done
    Transport.Recording = false;
    Transport.Playing = true;
    form1->menuExitClick();
    EXPECT_FALSE(Transport.Playing);
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_TRUE(fs::exists(root + "/zembrelapp.INI"));
    // Still only the question about the recording: playback is stopped without asking.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainWindow, UnwritableSettingsShowTheErrorAndLetTheUserQuitAnyway) {
    create();
    form1->show();
    // The folder in this path doesn't exist, so the settings file can't be created and saving
    // fails.
    SetSettingsFileName(root + "/no such folder/zembrelapp.INI");
    answer = mrNo;
    form1->close();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("no such folder"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "The settings could not be saved. Quit without saving them?");
    EXPECT_TRUE(form1->isVisible());
    // The device is closed on the way out, before the user refuses to quit, so it has to be open
    // again for a window that stays.
    EXPECT_TRUE(Capture.DeviceOpen);  // monitoring came back
    answer = mrYes;
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    // Each failed attempt shows the error and then the question, so two attempts give four boxes.
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(MainWindow, SessionEndClosesWithoutAskingEvenWhenTheSettingsCannotBeWritten) {
    create();
    form1->show();
    SetSettingsFileName(root + "/no such folder/zembrelapp.INI");
    Transport.Recording = true;
    answer = mrNo;  // every question would keep the window open
    form1->EndSession();
    EXPECT_FALSE(form1->isVisible());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(Capture.DeviceOpen);
    Transport.Recording = false;
}

// --- Format labels and slider scales ---

TEST_F(MainWindow, FormatLabelsShowTheRecordingFormat) {
    create();
    struct Case {
        bool wav, mp3;
        int rate, bits, channels, bitRate, vbr, minRate, maxRate, mode;
        const char* kind;
        const char* rateText;
        bool bitsShown;
        const char* stereo;
        int stereoLeft;
        bool wavIcon;
    };
    // Whole kilohertz are shown, so 44100 reads 44 and 11025 reads 11. With VBR at -1 the range
    // 32-320 replaces the single bit rate of 128. When both formats are set, MP3 wins. The channel
    // text comes from Channels for WAV and from Mode for MP3, and "mono" sits at 190 for the one
    // and at 165 for the other.
    const Case cases[] = {
        {true, false, 44100, 16, 2, 0, 0, 0, 0, 0, "WAV", "44 kHz", true, "stereo", 190, true},
        {true, false, 11025, 8, 1, 0, 0, 0, 0, 0, "WAV", "11 kHz", true, "mono", 190, true},
        {false, true, 0, 0, 0, 128, 0, 0, 0, 1, "MP3", "128 kbps", false, "joint stereo", 165,
         false},
        {false, true, 0, 0, 0, 128, -1, 32, 320, 2, "MP3", "32-320 kbps", false, "dual channels",
         190, false},
        {true, true, 22050, 16, 2, 64, 0, 0, 0, 3, "MP3", "64 kbps", false, "mono", 165, false},
    };
    for (const Case& c : cases) {
        Settings.Wav = c.wav;
        Settings.MP3 = c.mp3;
        Settings.SamplesPerSecond = c.rate;
        Settings.BitsPerSample = static_cast<std::uint16_t>(c.bits);
        Settings.Channels = static_cast<std::uint16_t>(c.channels);
        Settings.BitRate = c.bitRate;
        Settings.VBR = c.vbr;
        Settings.MinBitRate = c.minRate;
        Settings.MaxBitRate = c.maxRate;
        Settings.Mode = c.mode;
        ShowFormatLabels();
        EXPECT_EQ(form1->LabWavMP3->Caption(), c.kind) << c.rateText;
        EXPECT_EQ(form1->LabRate->Caption(), c.rateText);
        EXPECT_EQ(form1->LabBits->Visible(), c.bitsShown) << c.rateText;
        EXPECT_EQ(form1->LabStereo->Caption(), c.stereo) << c.rateText;
        EXPECT_EQ(form1->LabStereo->Left(), c.stereoLeft) << c.rateText;
        EXPECT_EQ(form1->ImageWav->Visible(), c.wavIcon) << c.rateText;
        EXPECT_EQ(form1->ImageMP3->Visible(), !c.wavIcon) << c.rateText;
    }
    // A mode the dialog never gives leaves the channel text as it was.
    Settings.Wav = false;
    // The last case left "mono" behind, and it must survive. The bits text reads 16 although the
    // last case shown as WAV had 8, so the caption is kept up to date even while the label is
    // hidden.
    Settings.Mode = 7;
    ShowFormatLabels();
    EXPECT_EQ(form1->LabStereo->Caption(), "mono");
    EXPECT_EQ(form1->LabBits->Caption(), "16 bit");
}

TEST_F(MainWindow, SliderScalesFollowThePlayedLength) {
    Playback.PlayLength = 0;
    SetSliderScales();
    // An empty length gives a scale of 1, where the plain division would give 0. For 1764000 the
    // scale is 1764000 / 150 = 11760. No form is needed for either call.
    EXPECT_FLOAT_EQ(Slider.PosScale, 1.0f);
    EXPECT_FLOAT_EQ(Slider.VolScale, 1.1111112f);
    Playback.PlayLength = 1764000;
    SetSliderScales();
    EXPECT_FLOAT_EQ(Slider.PosScale, 11760.0f);
}

TEST_F(MainWindow, AppTitleComesBackOnRestore) {
    create();
    Application->OnMinimize();
    EXPECT_TRUE(Transport.Minimized);
    // Stands for a title changed while the window was minimized; restoring must replace it.
    Application->SetTitle("Monitoring");
    Application->OnRestore();
    EXPECT_FALSE(Transport.Minimized);
    EXPECT_EQ(Application->Title(), "Zembrel");
}

TEST_F(MainWindow, ControlPanelHintsNameTheSliderUnderThePointer) {
    create();
    struct Case {
        int x, y;
        const char* hint;
    };
    // The points lie on and just past the edges: the volume hint holds from x 229 to 329 and is
    // gone at 330, and both rows 15 and 28 are outside the position slider. The empty hints follow
    // filled ones, so they also show that an old hint is cleared.
    for (const Case c : {Case{229, 16, "Recording / Playback Volume"},
                         Case{329, 27, "Recording / Playback Volume"}, Case{330, 20, ""},
                         Case{341, 20, "Playback Position"}, Case{400, 15, ""}, Case{400, 28, ""},
                         Case{499, 20, "Playback Position"}}) {
        Send(widget(form1->ImageControlRecord), QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
             {c.x, c.y});
        EXPECT_EQ(form1->ImageControlRecord->Hint(), c.hint) << c.x << "," << c.y;
        // The hint must reach the widget's tool tip as well, since that is what Qt displays.
        EXPECT_EQ(widget(form1->ImageControlRecord)->toolTip().toStdString(), c.hint);
    }
}

}  // namespace
