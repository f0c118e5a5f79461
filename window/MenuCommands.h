// The main window's menus outside the file operations and the transport: the choice of the
// recordings folder (the folder browser, the four recent folders, the folder icon and label
// above the file grid) and the switch to it, the states of the File and Options menus as they
// open, the View menu's switches and colours, the recording mixer and sound control panel, the
// background-picture, format and About dialogs, and the help page. The handlers are TForm1's
// (window/main.h).
#pragma once

#include <cstdint>
#include <string>

// The folder browser's title.
inline constexpr const char* kBrowseFolderTitle = "Select or create a folder";

// Applies the CurrentFolder a caller has just set, PreviousFolder being the folder left: the file
// in hand is dropped, a playback ends as the stop button ends it (its pause included), the
// folder becomes the current directory and is listed, and the recent folders are updated. A folder
// that cannot be made the current directory is reported with the reason and nothing changes:
// CurrentFolder goes back to PreviousFolder. True when the change happened.
bool ChangeFolder();
// The folder browser, opening on CurrentFolder, then ChangeFolder for a confirmed folder other
// than the current one. Nothing while recording, also when a recording started while the
// browser was open (the hot keys work there).
void SelectRecordingsFolder();
// Opens recent folder n (1 to 4), or drops it from the list with a message when it no longer
// exists. Nothing for an empty entry or while recording.
void OpenRecentFolder(std::int32_t n);
// The message for a recent folder that no longer exists.
std::string MissingFolderMessage(const std::string& folder);
