// The three commands on the file in hand, CurrentFile: rename it, delete it, and convert it from
// WAV to MP3 beside itself with the progress dialog FormConvert. Each lists the folder again
// afterwards. A rename or a delete that fails says why and leaves CurrentFile as it was. Each
// acts on the file in hand when it was given to its end: a recording that a hot key starts while
// one of its boxes is open runs, and keeps CurrentFile. The File menu's and the popup menu's
// handlers of the three are TForm1's.
#pragma once

#include <functional>
#include <string>

// The file system calls of the commands; tests put their own in. Each gives 0 or the errno of
// its failure. An empty entry stands for the system's own: rename(2), which replaces an existing
// target in one step, and unlink(2).
struct FileCommandsSystemCalls {
    std::function<int(const std::string& from, const std::string& to)> Rename;
    std::function<int(const std::string& path)> Delete;
};
extern FileCommandsSystemCalls FileCommandsSystem;

// Asks for a new name in an input box and renames CurrentFile, after asking before it replaces
// another file. A name that is the same file (a link, another letter case on a file system that
// ignores it) is renamed without a question, and never deleted. Refused with a message: a name
// that begins with a dot (the file would be hidden), and a link renamed to a name under which it
// would lead to itself.
void RenameCurrentFile();
// Asks, stops a playback and deletes CurrentFile.
void DeleteCurrentFile();
// Converts a ".wav" CurrentFile (any letter case) into the MP3 file of the same name, asking
// before it overwrites one; refused with a message while the encoder is in use.
void ConvertCurrentFile();
// Cancels a running conversion as the dialog's cancel button does: it stops after the chunk in
// hand and its target is deleted. The exits call it.
void CancelConversion();
