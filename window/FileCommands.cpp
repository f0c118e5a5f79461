#include "window/FileCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/MP3Record.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "window/FileGrid.h"
#include "window/Playback.h"
#include "window/Transport.h"
#include "window/convert.h"
#include "window/main.h"

FileCommandsSystemCalls FileCommandsSystem;

namespace {

int RenameFile(const std::string& from, const std::string& to) {
    if (FileCommandsSystem.Rename) return FileCommandsSystem.Rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int DeleteFile(const std::string& path) {
    if (FileCommandsSystem.Delete) return FileCommandsSystem.Delete(path);
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

// A file (not a folder) at the path, links followed.
bool FileExists(const std::string& path, struct stat* st = nullptr) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
    if (st != nullptr) *st = s;
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path: "." for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether two paths name one directory entry, whether or not it exists: the same name in the
// same folder, or, on a file system that ignores letter case, the same entry of something that
// has no other name (two names of a file with hard links are two entries).
bool SameEntry(const std::string& a, const std::string& b) {
    struct stat folderA {};
    struct stat folderB {};
    if (FileTitleOf(a) == FileTitleOf(b) && ::stat(FolderOf(a).c_str(), &folderA) == 0 &&
        ::stat(FolderOf(b).c_str(), &folderB) == 0 && SameFile(folderA, folderB)) {
        return true;
    }
    struct stat entryA {};
    struct stat entryB {};
    return ::lstat(a.c_str(), &entryA) == 0 && ::lstat(b.c_str(), &entryB) == 0 &&
           SameFile(entryA, entryB) && entryA.st_nlink == 1;
}

// The text of the symbolic link at path; empty when it is none.
std::string LinkText(const std::string& path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0) return "";
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Whether the symbolic link at from, renamed to to, would lead to itself: its chain of links,
// read from its new folder, comes to the entry it would then take. The rename would replace that
// entry, the file itself or a link on the way to it, and leave nothing to reach.
bool WouldLinkToItself(const std::string& from, const std::string& to) {
    constexpr int kLinkHops = 40;  // the system's own limit on links in a row
    std::string link = from;
    std::string folder = FolderOf(to);
    for (int hop = 0; hop < kLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        const std::string text = LinkText(link);
        if (text.empty()) return false;
        std::string next = text.front() == '/' ? std::string() : folder + '/';
        next += text;
        if (SameEntry(next, to)) return true;
        // Back at the link's old place, which the rename empties: no file to reach at all.
        if (SameEntry(next, from)) return false;
        link = next;
        folder = FolderOf(next);
    }
    return false;
}

// Why a rename does not happen, as the user is told it.
std::string CannotRename(const std::string& from, const std::string& to, const std::string& why) {
    return "The file " + from + " cannot be renamed to " + to + ": " + why + ".";
}

// A recording, of this program or another, holds its file open for as long as it runs: the
// commands leave such a file alone.
bool RefuseWhileRecorded(const std::string& path, const std::string& action) {
    if (!TFileShareProbe(AT_FDCWD, path).Held()) return false;
    ShowMessage("The file " + path + " is being recorded and cannot be " + action + ".");
    return true;
}

void ListFolder() {
    Screen->SetCursor(crHourGlass);
    ScanFolder();
    Screen->SetCursor(crDefault);
    SortFileList();
}

}  // namespace

void RenameCurrentFile() {
    // The file in hand now is the one renamed, whatever a recording started while a box is
    // open makes CurrentFile.
    const std::string current = Selection.CurrentFile;
    struct stat currentStat {};
    if (!FileExists(current, &currentStat)) return;
    if (RefuseWhileRecorded(current, "renamed")) return;
    StopPlayback();

    const std::string proposed = current.size() > 4 ? current.substr(0, current.size() - 4) : "";
    const std::string extension = ExtensionOf(current);
    const std::string text = InputBox("重命名文件", "", proposed);
    if (text == proposed || text.empty()) return;

    const std::string target = text + extension;
    // The scan skips dot files: the file would drop out of the list for good.
    if (FileTitleOf(target).starts_with('.')) {
        ShowMessage(CannotRename(current, target,
                                 "a name that begins with a dot makes the file hidden, and the "
                                 "list would no longer show it"));
        return;
    }
    if (WouldLinkToItself(current, target)) {
        ShowMessage(CannotRename(current, target,
                                 "it is a link, and under that name it would be a link to "
                                 "itself"));
        return;
    }
    struct stat targetStat {};
    // The same file under another name (a link, or a letter case the file system ignores) is
    // the file itself: nothing to replace.
    if (FileExists(target, &targetStat) && !SameFile(currentStat, targetStat) &&
        MessageDlg(text + " 已存在.\rDo you want to replace it?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes) {
        return;
    }
    // The boxes let the hot keys run: a recording may have made the target meanwhile.
    if (RefuseWhileRecorded(target, "replaced")) return;
    // The rename replaces the other file in one step: if it fails, that file is still there.
    if (const int error = RenameFile(current, target); error != 0) {
        ShowMessage(CannotRename(current, target, std::strerror(error)));
    } else if (Selection.CurrentFile == current) {
        Selection.CurrentFile = target;
    }
    ListFolder();
}

void DeleteCurrentFile() {
    const std::string current = Selection.CurrentFile;
    if (!FileExists(current)) return;
    if (RefuseWhileRecorded(current, "deleted")) return;
    if (MessageDlg("Are you sure you want to delete " + FileTitleOf(current) + "?",
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
        return;
    }
    StopPlayback();
    Application->ProcessMessages();
    if (const int error = DeleteFile(current); error != 0) {
        ShowMessage("The file " + current + " cannot be deleted: " + std::strerror(error) + ".");
    } else if (Selection.CurrentFile == current) {
        Selection.CurrentFile.clear();
    }
    Application->ProcessMessages();
    ListFolder();
}

namespace {

// Nothing of the encoder's present user is touched: no target deleted, no dialog shown.
bool RefuseWhileEncoderBusy() {
    if (!Mp3EncoderBusy()) return false;
    ShowMessage(Mp3Encoder.LameUser == Mp3EncoderUser::Conversion ? kBusyConvertingAgain
                                                                  : kBusyRecording);
    return true;
}

}  // namespace

void ConvertCurrentFile() {
    // The file in hand now is the one converted, whatever a recording started during the
    // question makes CurrentFile.
    const std::string source = Selection.CurrentFile;
    if (UpperExtension(source) != ".WAV") return;
    if (RefuseWhileEncoderBusy()) return;
    const std::string target = ChangeFileExt(source, ".mp3");
    if (RefuseWhileRecorded(source, "converted")) return;
    if (RefuseWhileRecorded(target, "overwritten")) return;
    Selection.ConvertSource = source;
    Selection.ConvertTarget = target;
    if (FileExists(target)) {
        if (MessageDlg(target + " already exists.\rDo you want to overwrite it?",
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
            return;
        }
        // The question let the hot keys run: an MP3 recording may hold the encoder now, and a
        // recording the file in hand.
        if (RefuseWhileEncoderBusy()) return;
        if (RefuseWhileRecorded(source, "converted")) return;
        Selection.ConvertSource = source;
        Selection.ConvertTarget = target;
    }
    // The target as a full path, for the delete after a cancel: the folder, and so the current
    // directory, may change while the conversion lets window messages run.
    std::error_code ec;
    std::string targetPath = std::filesystem::absolute(target, ec).string();
    if (ec) targetPath = target;
    DeleteFile(target);

    TStringGridControl* grid = Form1 != nullptr ? Form1->SGridFiles : nullptr;
    if (grid != nullptr) grid->SetEnabled(false);
    if (FormConvert != nullptr) FormConvert->Show();
    Transport.Converting = true;
    ConvertWavToMp3();
    if (!Transport.Converting) DeleteFile(targetPath);  // cancelled
    if (grid != nullptr) grid->SetEnabled(true);
    Application->ProcessMessages();
    Screen->SetCursor(crHourGlass);
    ScanFolder();
    Screen->SetCursor(crDefault);
    if (FormConvert != nullptr) {
        FormConvert->Close();
    } else {
        Transport.Converting = false;
    }
    SortFileList();
}

void CancelConversion() {
    if (!Transport.Converting) return;
    if (FormConvert != nullptr) {
        FormConvert->BtnCancelClick(FormConvert);
    } else {
        Transport.Converting = false;
    }
}

void TForm1::menuRenameClick(TObject*) {
    RenameCurrentFile();
}
void TForm1::menuDeleteClick(TObject*) {
    DeleteCurrentFile();
}
void TForm1::menuWav2MP3Click(TObject*) {
    ConvertCurrentFile();
}
void TForm1::pmenuRenameClick(TObject*) {
    if (!Transport.Recording) RenameCurrentFile();
}
void TForm1::pmenuDeleteClick(TObject*) {
    if (!Transport.Recording) DeleteCurrentFile();
}
void TForm1::pmenuWav2Mp3Click(TObject*) {
    if (!Transport.Recording) ConvertCurrentFile();
}
