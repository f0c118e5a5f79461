#include "window/MenuCommands.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/Graph.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "window/About.h"
#include "window/FileGrid.h"
#include "window/ShowImg.h"
#include "window/Transport.h"
#include "window/main.h"

namespace {

bool AnyRecentFolder() {
    for (int k = 0; k < 4; ++k) {
        if (!Folders.RecentFolders[k].empty()) return true;
    }
    return false;
}

void ChooseChannelColor(std::uint32_t& color) {
    TColorDialog* dialog = Form1->ColorDialog1;
    dialog->Color = color;
    if (!dialog->Execute()) return;
    color = dialog->Color;
    ApplyChannelColors();
}

// Envelope true: the level history as lines.
void ShowLevelHistoryAs(bool lines) {
    TMenuItem* chosen = lines ? Form1->menuPeakLines : Form1->menuPeakBars;
    TMenuItem* other = lines ? Form1->menuPeakBars : Form1->menuPeakLines;
    if (!chosen->Checked()) {
        chosen->SetChecked(true);
        other->SetChecked(false);
        View.Envelope = lines;
    }
    // Also when the mode was already on: the chart is laid out afresh and its history emptied.
    LayoutCharts();
    ClearLevelHistory();
}

}  // namespace

bool ChangeFolder() {
    // The folder becomes the current directory first, so that one that cannot be entered is not
    // taken at all: the listed names are resolved against the current directory.
    if (!SetCurrentDirectoryA(Folders.CurrentFolder.c_str())) {
        const std::error_code reason(errno, std::generic_category());
        const std::string refused = Folders.CurrentFolder;
        Folders.CurrentFolder = Folders.PreviousFolder;
        ShowMessage("The folder " + refused + " cannot be opened: " + reason.message() +
                    ". The recordings folder stays " + Folders.CurrentFolder + ".");
        return false;
    }
    Selection.CurrentFile.clear();
    Selection.CurrentFileTitle.clear();
    // As the stop button ends it: a pause left behind would make the next recording start
    // paused, capture nothing and be swept at its stop.
    StopPlayback();
    Screen->SetCursor(crHourGlass);
    ScanFolder();
    Screen->SetCursor(crDefault);
    SortFileList();
    UpdateRecentFolders();
    return true;
}

void SelectRecordingsFolder() {
    if (Transport.Recording) return;
    Folders.PreviousFolder = Folders.CurrentFolder;
    std::string chosen = Folders.CurrentFolder;
    if (!BrowseForFolder(kBrowseFolderTitle, chosen) || chosen.empty()) return;
    // The hot keys work while the browser is open: a recording started there keeps its folder.
    if (Transport.Recording) {
        ShowMessage("The recordings folder cannot change while a recording runs.");
        return;
    }
    Folders.CurrentFolder = chosen;
    if (Folders.CurrentFolder != Folders.PreviousFolder) ChangeFolder();
}

std::string MissingFolderMessage(const std::string& folder) {
    return "Folder - " + folder + " does not exist any more.";
}

void OpenRecentFolder(std::int32_t n) {
    if (n < 1 || n > 4) return;
    const std::string entry = Folders.RecentFolders[n - 1];
    // The items are disabled while recording; a recording may have started since the menu opened.
    if (entry.empty() || Transport.Recording) return;
    Folders.PreviousFolder = Folders.CurrentFolder;
    std::error_code ec;
    if (std::filesystem::is_directory(entry, ec)) {
        Folders.CurrentFolder = entry;
        ChangeFolder();
        return;
    }
    ShowMessage(MissingFolderMessage(entry));
    Folders.RecentFolders[n - 1].clear();
    Folders.PreviousFolder.clear();
    UpdateRecentFolders();
}

// --- The File menu ---

void TForm1::menuFileClick(TObject*) {
    menuRename->SetEnabled(false);
    menuDelete->SetEnabled(false);
    menuWav2MP3->SetEnabled(false);
    if (Transport.Recording) {
        menuSelectFolder->SetEnabled(false);
        menuRecentFolders->SetEnabled(false);
        return;
    }
    menuSelectFolder->SetEnabled(true);
    menuRecentFolders->SetEnabled(AnyRecentFolder());
    if (!Selection.CurrentFile.empty()) {
        menuRename->SetEnabled(true);
        menuDelete->SetEnabled(true);
    }
    if (UpperExtension(Selection.CurrentFile) == ".WAV") menuWav2MP3->SetEnabled(true);
}

void TForm1::menuSelectFolderClick(TObject*) {
    SelectRecordingsFolder();
}
void TForm1::ImageFolderClick(TObject*) {
    SelectRecordingsFolder();
}
void TForm1::LabFolderClick(TObject*) {
    SelectRecordingsFolder();
}

void TForm1::menuFolder1Click(TObject*) {
    OpenRecentFolder(1);
}
void TForm1::menuFolder2Click(TObject*) {
    OpenRecentFolder(2);
}
void TForm1::menuFolder3Click(TObject*) {
    OpenRecentFolder(3);
}
void TForm1::menuFolder4Click(TObject*) {
    OpenRecentFolder(4);
}

// --- The View menu ---

void TForm1::menuClipDetectClick(TObject*) {
    const bool on = !menuClipDetect->Checked();
    menuClipDetect->SetChecked(on);
    View.ClippingDetection = on;
}

void TForm1::menuPeakLinesClick(TObject*) {
    ShowLevelHistoryAs(true);
}
void TForm1::menuPeakBarsClick(TObject*) {
    ShowLevelHistoryAs(false);
}

// The background picture of one chart; also while recording.
void TForm1::menuLeftImageClick(TObject*) {
    Window.ImageTargetWave = true;
    if (FormShowImage != nullptr) FormShowImage->ShowModal();
}
void TForm1::menuRightImageClick(TObject*) {
    Window.ImageTargetWave = false;
    if (FormShowImage != nullptr) FormShowImage->ShowModal();
}

void TForm1::menuLeftColorClick(TObject*) {
    ChooseChannelColor(View.LeftColor);
}
void TForm1::menuRightColorClick(TObject*) {
    ChooseChannelColor(View.RightColor);
}

// --- The Options and Help menus ---

void TForm1::menuOptionsClick(TObject*) {
    const bool on = !Transport.Recording;
    menuRecControl->SetEnabled(on);
    // The item is gone from version 6 on.
    if (!Window.VistaOrLater && menuRecDevice != nullptr) menuRecDevice->SetEnabled(on);
    menuRecSettings->SetEnabled(on);
}

// The format labels are refreshed also when the dialog did not open (while recording).
void TForm1::menuRecSettingsClick(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::menuRecControlClick(TObject*) {
    StartRecordingMixer();
}

void TForm1::menuRecDeviceClick(TObject*) {
    if (Transport.Recording) return;
    WinExec("control mmsys.cpl,,2", SW_SHOWNORMAL);
}

void TForm1::menurHelpContentsClick(TObject*) {
    ShellExecuteA(WindowHandle(this), "open", HelpPagePath().c_str(), nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
}

void TForm1::menuAboutClick(TObject*) {
    if (FormAbout != nullptr) FormAbout->ShowModal();
}
