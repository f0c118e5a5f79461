#include "window/FileCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/MP3Record.h"
#include "engine/global.h"
#include "library/Files.h"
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
    StopPlayback();

    const std::string proposed = current.size() > 4 ? current.substr(0, current.size() - 4) : "";
    const std::string extension = ExtensionOf(current);
    const std::string text = InputBox("重命名文件", "", proposed);
    // An empty name would make the file a hidden dot file, which the list no longer shows.
    if (text == proposed || text.empty()) return;

    const std::string target = text + extension;
    struct stat targetStat {};
    // The same file under another name (a link, or a letter case the file system ignores) is
    // the file itself: nothing to replace.
    if (FileExists(target, &targetStat) && !SameFile(currentStat, targetStat) &&
        MessageDlg(text + " 已存在.\rDo you want to replace it?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) != mrYes) {
        return;
    }
    // The rename replaces the other file in one step: if it fails, that file is still there.
    if (const int error = RenameFile(current, target); error != 0) {
        ShowMessage("The file " + current + " cannot be renamed to " + target + ": " +
                    std::strerror(error) + ".");
    } else if (Selection.CurrentFile == current) {
        Selection.CurrentFile = target;
    }
    ListFolder();
}

void DeleteCurrentFile() {
    const std::string current = Selection.CurrentFile;
    if (!FileExists(current)) return;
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
    Selection.ConvertSource = source;
    Selection.ConvertTarget = target;
    if (FileExists(target)) {
        if (MessageDlg(target + " already exists.\rDo you want to overwrite it?",
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
            return;
        }
        // The question let the hot keys run: an MP3 recording may hold the encoder now.
        if (RefuseWhileEncoderBusy()) return;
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
