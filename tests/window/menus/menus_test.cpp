// The main menu and the folder choice in the whole main window offscreen, on the virtual capture
// device and the audio library's virtual output, with the dialogs made in the program's order: the
// items are chosen through their actions and the menus opened through their widgets, as the form
// binds them; the folder browser, the colour dialog, the message boxes and program starts are
// answered or noted by the test.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/vcl/SysUtils.h"
#include "tests/window/dialogs/fixture.h"
#include "window/MenuCommands.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;

// Drives the main window's menus and checks what they leave behind in the shared state: folder,
// recent list, file in hand, recording and playback flags, view settings and captions. A test
// first sets up what it needs on disk or in the settings, then calls Start, which builds the
// window, and after that prepares the answers the dialogs will give. Menu items are clicked
// through their actions, or their handlers are called directly where the item is disabled and the
// handler itself must refuse. The shared state and the process's current directory outlive a
// single click, so checks after a click also catch side effects. A second fixture further down
// covers the items that open the program's own modal dialogs.
class Menus : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The device has to be there before Start creates the window.
        AddDevice();
        Settings.Wav = true;
    }
    // The window of the given Windows generation, recording WAV at 44100 Hz, 16 bits, stereo.
    void Start(int windowsVersion = 6) {
        // Replaced before Create because the window decides while it is built whether the
        // recording device item exists: with 5 menuRecDevice is there, with 6 it is null.
        WinSystem.MajorVersion = [windowsVersion] { return static_cast<DWORD>(windowsVersion); };
        Create();
        // Set after Create, since Create reads the stored settings (the relative folder test
        // depends on that) and could overwrite a format chosen earlier.
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        UpdateStatus();  // the folder label shows the folder
    }
    // Opens the menu as the user does, which runs its opening handler, and closes it again.
    void Open(QMenu* menu) {
        // popup emits aboutToShow before it returns and does not block as exec would, so the
        // opening handler has run by the time hide closes the menu.
        menu->popup(QPoint(10, 10));
        menu->hide();
    }
    // A folder beside the recordings folder, made on disk.
    std::string MakeFolder(const std::string& name) {
        // The same name may be asked for twice: create_directories accepts a folder that already
        // exists.
        const std::string path = dir / name;
        fs::create_directories(path);
        return path;
    }
    // The folder browser answers with the folder (cancels when it is empty); what it was shown
    // is kept.
    void BrowserAnswers(std::optional<std::string> choice) {
        // The choice is captured by value, so the answer stays valid after this call. No value
        // means cancel and leaves the folder argument untouched; an empty string is a confirmed
        // dialog that gives no path, which is a different case.
        DialogSystem.BrowseFolder = [this, choice](const std::string& title, std::string& folder) {
            browserTitle = title;
            browserStart = folder;
            ++browserOpened;
            // Runs before the answer is given, so a test can change the disk or start a recording
            // while the browser counts as open.
            if (onBrowse) onBrowse();
            if (!choice) return false;
            folder = *choice;
            return true;
        };
    }
    // PreviousFolder is made equal to CurrentFolder first, so the update sees no folder that was
    // left and the four entries stay in the order given. Without that, the current folder could be
    // moved in front of them.
    void SetRecent(const std::array<std::string, 4>& entries) {
        for (int k = 0; k < 4; ++k) Folders.RecentFolders[k] = entries[k];
        Folders.PreviousFolder = Folders.CurrentFolder;
        UpdateRecentFolders();
    }
    std::array<std::string, 4> Recent() const {
        return {Folders.RecentFolders[0], Folders.RecentFolders[1], Folders.RecentFolders[2],
                Folders.RecentFolders[3]};
    }
    // sendEvent delivers straight to the widget and returns after its handlers have run, so the
    // result can be checked on the next line. The release carries no pressed buttons because Qt
    // reports the state after the event.
    void Click(TControl* c) {
        QWidget* w = c->Widget();
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    static std::string Cwd() { return fs::current_path().string(); }

    // The menu bar's menus, as the form names them.
    QMenu* Menu(const char* name) const { return form1->findChild<QMenu*>(name); }

    // browserStart keeps the folder the browser was opened on, copied before the answer overwrites
    // it.
    std::string browserTitle, browserStart;
    int browserOpened = 0;
    std::function<void()> onBrowse;
};

// --- The File and Options menus as they open ---

TEST_F(Menus, WhileRecordingEveryFolderFileAndOptionItemIsDisabledAndTheFolderIsInert) {
    // Version 5, so that the recording device item exists and can be checked with the others.
    Start(5);
    ASSERT_NE(form1->menuRecDevice, nullptr);
    // A recent entry and a browser answer are ready, so a click that got through during the
    // recording would visibly change the folder or the open count.
    SetRecent({MakeFolder("A"), "", "", ""});
    BrowserAnswers(MakeFolder("Y"));
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    // The enabled states are worked out when a menu opens, so both menus are opened after the
    // recording has started and again after it has stopped.
    Open(Menu("menuFile"));
    Open(Menu("menuOptions"));
    for (TMenuItem* item : {form1->menuSelectFolder, form1->menuRecentFolders, form1->menuRename,
                            form1->menuDelete, form1->menuWav2MP3, form1->menuRecControl,
                            form1->menuRecDevice, form1->menuRecSettings}) {
        EXPECT_FALSE(item->Enabled()) << item->Caption();
    }
    const std::string recording = Selection.CurrentFile;
    Click(form1->ImageFolder);
    Click(form1->LabFolder);
    // Called directly to go round the disabled items: the handlers must refuse by themselves while
    // recording.
    form1->menuSelectFolderClick();
    form1->menuFolder1Click();
    EXPECT_EQ(browserOpened, 0);
    EXPECT_EQ(Folders.CurrentFolder, folder.string());
    EXPECT_EQ(Selection.CurrentFile, recording);

    StopAll();
    Open(Menu("menuFile"));
    Open(Menu("menuOptions"));
    // Rename, delete and convert are left out here, as they depend on the file in hand and not
    // just on the recording having ended.
    for (TMenuItem* item : {form1->menuSelectFolder, form1->menuRecentFolders,
                            form1->menuRecControl, form1->menuRecDevice, form1->menuRecSettings}) {
        EXPECT_TRUE(item->Enabled()) << item->Caption();
    }
    // The icon and the label choose the folder like the menu item.
    Click(form1->ImageFolder);
    Click(form1->LabFolder);
    // The first click moves to Y and the second gets Y again, which is no change of folder, but
    // the browser opens both times.
    EXPECT_EQ(browserOpened, 2);
}

TEST_F(Menus, FileMenuEnablesTheFileCommandsByTheFileInHandAndTheSubmenuByTheEntries) {
    Start();
    struct Case {
        const char* file;
        bool renameDelete, convert;
    };
    // None of these files is made on disk, so the items go by the name alone. Convert needs a last
    // extension of wav in any case: "take.wav.mp3" ends in mp3, and in "/a/x.wav/take" the wav
    // belongs to the directory.
    const Case cases[] = {
        {"", false, false},
        {"take.mp3", true, false},
        {"take.wav", true, true},
        {"take.Wav", true, true},
        {"/a/b/record001.WAV", true, true},
        {"take.wav.mp3", true, false},
        {"/a/x.wav/take", true, false},
        {"take", true, false},
    };
    for (const Case& c : cases) {
        Selection.CurrentFile = c.file;
        Open(Menu("menuFile"));
        EXPECT_EQ(form1->menuRename->Enabled(), c.renameDelete) << c.file;
        EXPECT_EQ(form1->menuDelete->Enabled(), c.renameDelete) << c.file;
        EXPECT_EQ(form1->menuWav2MP3->Enabled(), c.convert) << c.file;
    }
    SetRecent({"", "", "", ""});
    Open(Menu("menuFile"));
    EXPECT_FALSE(form1->menuRecentFolders->Enabled());
    // An entry after a gap counts.
    Folders.RecentFolders[3] = MakeFolder("D");
    Open(Menu("menuFile"));
    EXPECT_TRUE(form1->menuRecentFolders->Enabled());
}

TEST_F(Menus, OptionsMenuLeavesTheRemovedDeviceItemAloneFromVersionSixOn) {
    Start(6);
    EXPECT_EQ(form1->menuRecDevice, nullptr);
    // Disabled beforehand so that the check below shows the opening handler ran on to this item,
    // past the null device item.
    form1->menuRecSettings->SetEnabled(false);
    Open(Menu("menuOptions"));
    EXPECT_TRUE(form1->menuRecControl->Enabled());
    EXPECT_TRUE(form1->menuRecSettings->Enabled());
}

TEST_F(Menus, RecordingDeviceItemOfAnOldSystemStartsTheControlPanelUnlessRecording) {
    Start(5);
    ASSERT_NE(form1->menuRecDevice, nullptr);
    // Drops any program starts noted so far, so the comparison holds just the one made by the
    // click.
    started.clear();
    form1->menuRecDevice->Click();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"pavucontrol", "--tab=4"}}));
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    started.clear();
    // The handler is called without its item, so the refusal during a recording must come from the
    // handler.
    form1->menuRecDeviceClick();
    EXPECT_TRUE(started.empty());
}

// --- The recent folders ---

TEST_F(Menus, OpeningARecentFolderMakesItCurrentAndPutsTheFolderLeftInFront) {
    Start();
    const std::string a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C"),
                      d = MakeFolder("D");
    const std::string x = folder.string();
    // The content is no real WAV data; the folder list takes the file all the same.
    testfiles::WriteFile(b + "/take.wav", std::string(100, 'x'));
    SetRecent({a, b, c, d});
    Selection.CurrentFile = "old.wav";
    // Item numbers start at 1 and the array at 0, so this opens RecentFolders[1], which is b.
    form1->menuFolder2->Click();
    EXPECT_EQ(Folders.CurrentFolder, b);
    EXPECT_EQ(Cwd(), b);
    // The opened folder leaves the list and the folder left goes in front: {a, b, c, d} becomes
    // {x, a, c, d}, with nothing pushed off the end.
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{x, a, c, d}));
    EXPECT_EQ(form1->menuFolder1->Caption(), "1. " + x);
    EXPECT_EQ(form1->menuFolder2->Caption(), "2. " + a);
    EXPECT_EQ(FileList.FileCount, 1);
    // The file list counts from 1, so index 1 is its first entry.
    EXPECT_EQ(FileList.FileNames[1], "take.wav");
    EXPECT_EQ(Selection.CurrentFile, "");
    EXPECT_TRUE(messages.empty());
}

// A hand-edited relative recent folder names the folder of that name in the directory the
// program started in: it is listed, opened and recorded into as that full path, and the exit
// writes the full path.
TEST_F(Menus, ARelativeRecentFolderIsTheFolderOfTheStartDirectory) {
    const std::string sub = MakeFolder("sub");
    // Loaded before the change so that SaveSettings writes the other values back as they were
    // read. The reset that follows empties the memory, so what Start shows must come from the
    // stored settings.
    LoadSettings();
    Folders.RecentFolders[0] = "sub";
    SaveSettings();
    ResetSharedState();
    // Must come before Start, because the relative name is resolved against the directory current
    // at that moment: "sub" becomes the folder sub inside dir.
    fs::current_path(dir.path());  // the start directory
    Start();
    const std::string x = folder.string();
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{sub, "", "", ""}));
    EXPECT_EQ(form1->menuFolder1->Caption(), "1. " + sub);

    form1->menuFolder1->Click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Folders.CurrentFolder, sub);
    EXPECT_EQ(Cwd(), sub);
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{x, "", "", ""}));

    StartRecording();
    // The recording can fail without a message, and front() on an empty list is undefined, hence
    // the test inside the failure text.
    ASSERT_TRUE(Transport.Recording) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(Selection.CurrentFile, sub + "/record001.wav");
    RecTicks(25);
    StopAll();
    EXPECT_TRUE(messages.empty()) << messages.front();
    // 44 bytes is the size of the plain WAV header, so anything above it is recorded sound.
    EXPECT_GT(fs::file_size(sub + "/record001.wav"), 44u);
    // If the name had stayed relative, "sub" used after entering that folder would have led to
    // sub/sub.
    EXPECT_FALSE(fs::exists(sub + "/sub"));

    bool canClose = true;
    // The close query writes the settings. Resetting and loading again proves that the full path
    // was stored and not just held in memory.
    form1->FormCloseQuery(form1, canClose);
    ResetSharedState();
    LoadSettings();
    EXPECT_EQ(Folders.CurrentFolder, sub);
    EXPECT_EQ(Folders.RecentFolders[0], x);
}

TEST_F(Menus, ARecentFolderGoneFromDiskIsReportedAndDroppedAndNothingElseChanges) {
    Start();
    const std::string a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C"),
                      d = MakeFolder("D");
    const std::string x = folder.string();
    WriteWav("song.wav", 44100, 2, 16, 88200);
    ScanFolder();
    SortFileList();
    Play(WriteWav("song.wav", 44100, 2, 16, 88200));
    ASSERT_TRUE(Transport.Playing);
    // Kept to show that the same stream goes on playing, rather than a new one started after the
    // failed change.
    const HSTREAM stream = Playback.PlayStream;
    SetRecent({a, b, c, d});
    // fs::remove takes away an empty directory too, so b is gone while its entry is still in the
    // list.
    fs::remove(b);
    form1->menuFolder2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{MissingFolderMessage(b)});
    // rfind with position 0 can match at the very start only, so this checks that the message
    // begins with the folder.
    EXPECT_EQ(MissingFolderMessage(b).rfind("Folder - " + b, 0), 0u);
    // The missing entry is taken out and the later ones move up: {a, b, c, d} becomes {a, c, d,
    // ""}. The current folder is not added, since it was not left.
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{a, c, d, ""}));
    EXPECT_EQ(form1->menuFolder3->Caption(), "3. " + d);
    EXPECT_EQ(form1->menuFolder4->Caption(), "");
    EXPECT_EQ(Folders.CurrentFolder, x);
    EXPECT_EQ(Cwd(), x);
    EXPECT_EQ(FileList.FileCount, 1);
    EXPECT_TRUE(Transport.Playing);
    EXPECT_EQ(Playback.PlayStream, stream);

    // The emptied item stays in the submenu and does nothing.
    messages.clear();
    form1->menuFolder4->Click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{a, c, d, ""}));
    EXPECT_EQ(Folders.CurrentFolder, x);
}

// --- The folder browser ---

TEST_F(Menus, BrowserOpensOnTheCurrentFolderAndACancelNoPathOrTheSameFolderChangeNothing) {
    Start();
    const std::string a = MakeFolder("A");
    const std::string x = folder.string();
    SetRecent({a, "", "", ""});
    // A file that only a new scan would list.
    testfiles::WriteFile(x + "/late.wav", std::string(100, 'x'));
    Selection.CurrentFile = "kept.wav";
    // Three answers that must count as no change: a cancel, a confirmed dialog without a path, and
    // the folder already open.
    for (const std::optional<std::string>& choice :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>(x)}) {
        BrowserAnswers(choice);
        form1->menuSelectFolder->Click();
        EXPECT_EQ(browserTitle, "Select or create a folder");
        EXPECT_EQ(browserStart, x);
        EXPECT_EQ(Folders.CurrentFolder, x);
        // Still 0 although late.wav lies in the folder, so no new scan took place.
        EXPECT_EQ(FileList.FileCount, 0);
        EXPECT_EQ(Recent(), (std::array<std::string, 4>{a, "", "", ""}));
        EXPECT_EQ(Selection.CurrentFile, "kept.wav");
    }
    EXPECT_EQ(browserOpened, 3);
}

TEST_F(Menus, ANewFolderFromTheBrowserIsListedAndTheFolderLeftLeadsTheRecentList) {
    Start();
    const std::string a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C"),
                      d = MakeFolder("D"), y = MakeFolder("Y");
    const std::string x = folder.string();
    testfiles::WriteFile(y + "/one.wav", std::string(100, 'x'));
    testfiles::WriteFile(y + "/two.mp3", std::string(100, 'x'));
    SetRecent({a, b, c, d});
    Selection.CurrentFile = "old.wav";
    Selection.CurrentFileTitle = "old.wav";
    BrowserAnswers(y);
    Click(form1->LabFolder);
    EXPECT_EQ(Folders.CurrentFolder, y);
    EXPECT_EQ(Cwd(), y);
    EXPECT_EQ(FileList.FileCount, 2);
    // y was not in the list, so putting x in front pushes the last entry out: {a, b, c, d} becomes
    // {x, a, b, c}, and d is lost.
    EXPECT_EQ(Recent(), (std::array<std::string, 4>{x, a, b, c}));
    EXPECT_EQ(Selection.CurrentFile, "");
    EXPECT_EQ(Selection.CurrentFileTitle, "");
    // The cursor must be back to normal once the folder has been read.
    EXPECT_EQ(Screen->Cursor(), crDefault);
    UpdateStatus();
    EXPECT_EQ(form1->LabFolder->Caption(), y);
}

// A folder change ends a playback as the stop button does, a paused one with its pause: the
// status and the volume thumb are those of monitoring, and the next recording records from its
// start instead of running paused, capturing nothing and being swept at its stop.
TEST_F(Menus, AFolderChangeEndsThePlaybackPauseIncludedAndTheNextRecordingRecords) {
    Start();
    const std::string y = MakeFolder("Y");
    struct Case {
        const char* route;
        std::function<void()> change;
    };
    // Three ways to change the folder, each run with a playing and a paused file, which makes six
    // rounds. The lambdas work by reference on y and the fixture, so they set up their answer
    // afresh in each round.
    const Case routes[] = {
        {"folder icon",
         [&] {
             BrowserAnswers(y);
             form1->ImageFolderClick(form1->ImageFolder);
         }},
        {"File > Select folder",
         [&] {
             BrowserAnswers(y);
             form1->menuSelectFolderClick();
         }},
        {"recent folder",
         [&] {
             SetRecent({y, "", "", ""});
             form1->menuFolder1Click();
         }},
    };
    for (const Case& c : routes) {
        for (const bool paused : {false, true}) {
            const std::string at = std::string(c.route) + (paused ? ", paused" : "");
            // The round before ended in y, so both the program's folder and the process's
            // directory are put back; otherwise choosing y would be no change.
            Folders.CurrentFolder = folder.string();
            ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
            Play(WriteWav("song.wav", 44100, 2, 16, 88200));
            RecTicks(3);
            if (paused) DispatchHotKey(kHotKeyPause);
            ASSERT_EQ(Transport.Paused, paused) << at;
            const HSTREAM stream = Playback.PlayStream;
            c.change();
            ASSERT_EQ(Folders.CurrentFolder, y) << at;
            EXPECT_FALSE(Transport.Playing) << at;
            EXPECT_FALSE(Transport.Paused) << at;
            // BASS returns the highest QWORD value as an error, here because the handle no longer
            // names a stream. The handle was saved before the change for this check.
            EXPECT_EQ(BASS_ChannelGetLength(stream), ~QWORD{0}) << at;  // released
            EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1)) << at;
            UpdateStatus();
            EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring") << at;

            DispatchHotKey(kHotKeyRecord);
            ASSERT_TRUE(Transport.Recording) << at;
            const std::string take = Selection.CurrentFile;
            RecTicks(20);
            DispatchHotKey(kHotKeyStop);
            ASSERT_FALSE(Transport.Recording) << at;
            ASSERT_TRUE(fs::exists(take)) << at << ": the recording was swept";
            // 44100 samples of 2 bytes for 2 channels make 176400 bytes a second. The 20 ticks
            // should give about 2.0 seconds, or 352800 bytes after the header, with 0.15 seconds
            // either way allowed.
            EXPECT_NEAR(static_cast<double>(fs::file_size(take) - 44) / 176400, 2.0, 0.15) << at;
            // Removed so that the next round does not find this take in y.
            fs::remove(take);
        }
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A chosen folder that cannot be made the current directory is not taken: the user is told
// which and why, and the folder, its list, the file in hand and the recent list stay.
TEST_F(Menus, AFolderThatCannotBeEnteredIsReportedWithTheReasonAndNotTaken) {
    Start();
    const std::string a = MakeFolder("A");
    const std::string x = folder.string();
    WriteWav("song.wav", 44100, 2, 16, 88200);
    ScanFolder();
    SortFileList();
    SetRecent({a, "", "", ""});
    struct Case {
        std::string chosen;
        const char* reason;
    };
    const std::string removed = MakeFolder("gone");
    const std::string plain = dir / "plain.wav";
    testfiles::WriteFile(plain, "x");
    // Also runs in the second round, when the folder is already gone; fs::remove then just returns
    // false.
    onBrowse = [&] { fs::remove(removed); };  // removed while the browser is open
    for (const Case& c :
         {Case{removed, "No such file or directory"}, Case{plain, "Not a directory"}}) {
        // Cleared in each round so that the size check counts one message for this choice alone.
        messages.clear();
        Selection.CurrentFile = "song.wav";
        BrowserAnswers(c.chosen);
        form1->menuSelectFolder->Click();
        ASSERT_EQ(messages.size(), 1u) << c.chosen;
        EXPECT_NE(messages[0].find(c.chosen), std::string::npos) << messages[0];
        // The reasons are the system's own texts for a missing path and for a path that is a plain
        // file.
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_EQ(Folders.CurrentFolder, x);
        EXPECT_EQ(Cwd(), x);
        EXPECT_EQ(FileList.FileCount, 1);
        EXPECT_EQ(Selection.CurrentFile, "song.wav");
        EXPECT_EQ(Recent(), (std::array<std::string, 4>{a, "", "", ""}));
    }
}

TEST_F(Menus, ARecordingStartedWhileTheBrowserIsOpenKeepsItsFolder) {
    Start();
    const std::string y = MakeFolder("Y");
    const std::string x = folder.string();
    BrowserAnswers(y);
    // The recording starts after the menu item was accepted but before the browser answers, so the
    // recording check must be made again once the browser returns. A check made only on opening
    // would move the folder under a running recording.
    onBrowse = [] { StartRecording(); };  // F5 works while the browser is open
    form1->menuSelectFolder->Click();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(Folders.CurrentFolder, x);
    EXPECT_EQ(Cwd(), x);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Selection.CurrentFile, x + "/record001.wav");
}

// --- The View menu ---

TEST_F(Menus, ClipDetectionTogglesItsMarkAndTheSetting) {
    Start();
    const bool first = View.ClippingDetection;
    // Starts from whatever value was loaded. With false at first, three clicks give true, false,
    // true, so both directions are covered.
    for (const bool expected : {!first, first, !first}) {
        form1->menuClipDetect->Click();
        EXPECT_EQ(form1->menuClipDetect->Checked(), expected);
        EXPECT_EQ(View.ClippingDetection, expected);
    }
}

TEST_F(Menus, PeakBarsAndLinesAreARadioPairAndEveryClickLaysOutAndEmptiesTheHistory) {
    Start();
    struct Case {
        TMenuItem* item;
        bool envelope;
        double axisMinimum;
    };
    // Bars are drawn around a middle line, so their axis starts at minus half the chart height,
    // while lines start at 0. A height of 200 gives -100.
    const double half = -(form1->ChartStream->Height() / 2);
    const Case cases[] = {{form1->menuPeakLines, true, 0},
                          {form1->menuPeakLines, true, 0},  // already checked
                          {form1->menuPeakBars, false, half},
                          {form1->menuPeakBars, false, half},
                          {form1->menuPeakLines, true, 0}};
    for (const Case& c : cases) {
        RecTicks(5);
        // Makes sure the ticks filled the history, as the zero expected after the click would
        // prove nothing otherwise.
        ASSERT_NE(Meter.LevelHistoryLeft[1], 0);
        form1->ChartStream->LeftAxis().SetMinimum(123);  // a layout gone stale
        c.item->Click();
        EXPECT_EQ(View.Envelope, c.envelope);
        EXPECT_EQ(form1->menuPeakLines->Checked(), c.envelope);
        EXPECT_EQ(form1->menuPeakBars->Checked(), !c.envelope);
        EXPECT_EQ(form1->ChartStream->LeftAxis().Minimum(), c.axisMinimum);
        EXPECT_EQ(Meter.LevelHistoryLeft[1], 0);
        EXPECT_EQ(Meter.LevelHistoryRight[1], 0);
    }
}

TEST_F(Menus, ChannelColourDialogIsPresetAndAConfirmColoursTheChannelsSeries) {
    Start();
    View.LeftColor = 0x0000FF;
    View.RightColor = 0x00FF00;
    // Brings the series in line with the colours set above, so the cancel has known series colours
    // to leave alone.
    ApplyChannelColors();
    std::vector<std::uint32_t> presets;
    std::optional<std::uint32_t> answer;
    // The argument carries the preset in and the choice out. Because answer is captured by
    // reference, the dialog cancels until the test gives it a value, and confirms from then on.
    DialogSystem.ChooseColor = [&](std::uint32_t& color) {
        presets.push_back(color);
        if (!answer) return false;
        color = *answer;
        return true;
    };
    // A cancel changes neither the colour nor the series.
    form1->menuLeftColor->Click();
    EXPECT_EQ(View.LeftColor, 0x0000FFu);
    EXPECT_EQ(GraphUi.Series4->SeriesColor(), 0x0000FFu);
    EXPECT_EQ(GraphUi.Series6->SeriesColor(), 0x0000FFu);

    // Red is the lowest byte, so 0x302010 splits into red 0x10, green 0x20 and blue 0x30.
    answer = 0x302010;
    form1->menuLeftColor->Click();
    EXPECT_EQ(View.LeftColor, 0x302010u);
    EXPECT_EQ(GraphUi.Series4->SeriesColor(), 0x302010u);
    EXPECT_EQ(GraphUi.Series6->SeriesColor(), 0x302010u);
    EXPECT_EQ(GraphUi.Series3->SeriesColor(), 0x00FF00u);
    EXPECT_EQ(GraphUi.Series7->SeriesColor(), 0x00FF00u);
    EXPECT_EQ((std::array{View.LeftRed, View.LeftGreen, View.LeftBlue}),
              (std::array{0x10, 0x20, 0x30}));

    // The same colour for both channels: all four series and both bar sets alike.
    form1->menuRightColor->Click();
    // One preset for each opening: the left colour twice, as the cancel kept it, then the right
    // channel's own colour and not the one just chosen for the left.
    EXPECT_EQ(presets, (std::vector<std::uint32_t>{0x0000FF, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(View.RightColor, 0x302010u);
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{GraphUi.Series3, GraphUi.Series4,
                                                                GraphUi.Series6, GraphUi.Series7}) {
        EXPECT_EQ(s->SeriesColor(), 0x302010u);
    }
    EXPECT_EQ((std::array{View.RightRed, View.RightGreen, View.RightBlue}),
              (std::array{View.LeftRed, View.LeftGreen, View.LeftBlue}));
}

// --- Options and Help ---

TEST_F(Menus, RecordingMixerFallsBackToTheControlPanelWhenItDoesNotStart) {
    Start();
    struct Case {
        UINT result;
        std::size_t starts;
    };
    // Results above 30 count as started and give one start; 30 and 2 lead to a second attempt.
    // That attempt gets the same failing result here, and no third one may follow.
    for (const Case c : {Case{33, 1}, Case{32, 1}, Case{31, 1}, Case{30, 2}, Case{2, 2}}) {
        std::vector<std::vector<std::string>> seen;
        WinSystem.StartProgram = [&](const std::vector<std::string>& argv) -> UINT {
            seen.push_back(argv);
            return c.result;
        };
        form1->menuRecControl->Click();
        EXPECT_EQ(seen.size(), c.starts) << c.result;
        for (const auto& argv : seen) {
            EXPECT_EQ(argv, (std::vector<std::string>{"pavucontrol", "--tab=4"}));
        }
        // The control panel's mixer button does the same.
        seen.clear();
        form1->ImageControlMouseUp(form1->ImageControl, TMouseButton::mbLeft, TShiftState(), 5, 5);
        EXPECT_EQ(seen.size(), c.starts) << c.result;
    }
}

TEST_F(Menus, HelpOpensThePageBesideTheProgramThatDescribesTheMenusAsBuilt) {
    Start();
    form1->menurHelpContents->Click();
    const std::string page = fs::path(ExecutablePath()).parent_path() / "zembrelapp.html";
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", page}}));
    ASSERT_TRUE(fs::is_regular_file(page));
    std::ifstream in(page);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();

    // One line a menu: its title, then its items' captions in menu order.
    const auto line = [](const std::string& title, const std::vector<std::string>& items) {
        // With title A and items b and c this gives "A: [b] [c]", so a failed comparison shows the
        // menus in readable form.
        std::string out = title + ":";
        for (const std::string& item : items) out += " [" + item + "]";
        return out;
    };
    // The page's menu section: each menu a <dt> with its title, and its items in bold in the
    // <dd> that follows.
    const std::size_t from = text.find("<h2>菜单</h2>");
    ASSERT_NE(from, std::string::npos);
    // The search for the next heading starts one character on so as not to find the same one
    // again. If there is none, the length is far too large and substr stops at the end of the
    // text.
    const std::string section = text.substr(from, text.find("<h2>", from + 1) - from);
    // The dot of this regex syntax does not match line breaks, hence [\s\S]. The lazy *? stops at
    // the first closing tag, so an entry does not swallow the ones after it.
    const std::regex menuEntry(R"(<dt>([^<]*)</dt>\s*<dd>([\s\S]*?)</dd>)");
    const std::regex bold(R"(<b>([^<]*)</b>)");
    std::vector<std::string> described;
    for (auto m = std::sregex_iterator(section.begin(), section.end(), menuEntry);
         m != std::sregex_iterator(); ++m) {
        // A named copy, because the regex iterators below point into the string and it has to
        // outlive them.
        const std::string body = (*m)[2].str();
        std::vector<std::string> items;
        for (auto b = std::sregex_iterator(body.begin(), body.end(), bold);
             b != std::sregex_iterator(); ++b) {
            items.push_back((*b)[1].str());
        }
        described.push_back(line((*m)[1].str(), items));
    }

    // The menu bar as the window built it, without the items start-up removed.
    const auto* bar = form1->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> built;
    for (QAction* entry : bar->actions()) {
        // Entries of the bar that open no menu have no section to compare with.
        if (entry->menu() == nullptr) continue;
        std::vector<std::string> items;
        // Covers the direct items only: a submenu counts by its own caption, and its items are not
        // listed.
        for (QAction* action : entry->menu()->actions()) {
            // Captions as the form gives them, their trailing blank aside.
            if (!action->isSeparator()) items.push_back(action->text().trimmed().toStdString());
        }
        built.push_back(line(entry->menu()->title().toStdString(), items));
    }
    // Compares order, titles and captions at once, so adding, renaming or moving a menu item
    // requires the same change in the help page.
    EXPECT_EQ(described, built);
}

// --- The menus' dialogs ---

class MenuDialogs : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The forms are made first and the format set afterwards, so the tests start from WAV
        // whatever creating the forms left in the settings.
        CreateForms();
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
    }
};

TEST_F(MenuDialogs, PictureItemsShowTheDialogForTheirChartAlsoWhileRecording) {
    struct Case {
        // A pointer to member, so the table can name the item and the click looks it up in form1.
        TMenuItem* TForm1::*item;
        bool wave, recording;
    };
    for (const Case c :
         {Case{&TForm1::menuLeftImage, true, false}, Case{&TForm1::menuRightImage, false, false},
          Case{&TForm1::menuLeftImage, true, true}, Case{&TForm1::menuRightImage, false, true}}) {
        if (c.recording) StartRecording();
        ASSERT_EQ(Transport.Recording, c.recording);
        // Set to the opposite of what is expected, and target likewise, so the check fails if the
        // click does not set the flag or the dialog does not appear.
        Window.ImageTargetWave = !c.wave;
        bool target = !c.wave;
        RunModal(
            showImage, [&] { (form1->*c.item)->Click(); },
            [&] { target = Window.ImageTargetWave; });
        EXPECT_EQ(target, c.wave) << c.recording;
        // Also called in rounds without a recording; it makes sure the next round starts from a
        // stopped state.
        StopAll();
    }
}

TEST_F(MenuDialogs, FormatItemShowsTheDialogUnlessRecordingAndRefreshesTheLabelsEitherWay) {
    form1->LabWavMP3->SetCaption("stale");
    RunModal(
        recSettings, [&] { form1->menuRecSettings->Click(); }, nullptr);
    // Read from the settings rather than fixed, so the check holds for whichever format is set
    // once the dialog has closed.
    EXPECT_EQ(form1->LabWavMP3->Caption(), Settings.MP3 ? "MP3" : "WAV");

    Settings.Wav = true;
    Settings.MP3 = false;
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    form1->LabWavMP3->SetCaption("stale");
    bool opened = false;
    // Queued before the click: if the dialog did open, its own event loop would run this, note the
    // fact and close it, so the test fails instead of hanging.
    QTimer::singleShot(0, recSettings, [&] {
        opened = recSettings->isVisible();
        if (opened) recSettings->close();
    });
    form1->menuRecSettings->Click();
    // With no dialog opened, the timer has not fired yet. It must run here, while the local flag
    // it refers to still exists.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(form1->LabWavMP3->Caption(), "WAV");
}

TEST_F(MenuDialogs, AboutItemShowsTheAboutBox) {
    // Set by the callback that runs with the box open, so it stays false if the box does not show.
    bool shown = false;
    RunModal(
        about, [&] { form1->menuAbout->Click(); }, [&] { shown = true; });
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace playback_test
