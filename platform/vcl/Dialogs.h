// Message, confirmation and input boxes, the colour and file-open dialogs and the folder browser.
// They are modal and run the window's message loop, so timers keep firing while one is open.
// Tests put their own answers in through DialogSystem.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons and results, as bit values for the buttons and small numbers for the results.
constexpr int mbYes = 1 << 0;
constexpr int mbNo = 1 << 1;
constexpr int mbOK = 1 << 2;
constexpr int mbCancel = 1 << 3;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

struct MessageBoxCall {
    std::string text;
    TMsgDlgType type;
    int buttons;  // mbYes | mbNo, mbOK, ...
};

// A box with an OK button.
void ShowMessage(const std::string& text);
// A box with the given buttons; returns the result of the button pressed (mrYes, mrNo, ...).
int MessageDlg(const std::string& text, TMsgDlgType type, int buttons);

struct InputBoxCall {
    std::string caption;
    std::string prompt;
    std::string text;  // the edit field's text when the box opens
};

// A box with an edit field and OK and Cancel: the text given back after OK, the text it
// opened with after Cancel or the close box, and also after OK when the field was left as it
// was shown (byte for byte, though the text was not valid UTF-8).
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& text);

// The colour dialog: Execute shows it preset to Color; true when the user confirmed, with the
// chosen colour in Color (0x00BBGGRR).
class TColorDialog {
  public:
    std::uint32_t Color = 0;
    bool Execute();
};

// The file-open dialog: Execute shows it with the filter's entries ("name|patterns|...", the
// patterns of an entry separated by ';') and, when the user picks a file, gives its full path in
// FileName and returns true. Cancelled, it returns false and FileName is left as it was.
class TOpenDialog {
  public:
    std::string Filter;
    std::string FileName;
    bool Execute();
};

// The folder browser: a folder dialog with the title, opening on folder, with a button that
// makes a new folder. True when the user confirmed a choice, with its file-system path in folder
// ("" when the chosen item has none); false on a cancel, folder unchanged.
bool BrowseForFolder(const std::string& title, std::string& folder);

// The boxes and dialogs the user answers; tests put their own in. An empty entry shows the real
// one. Message answers ShowMessage and MessageDlg with a result (mrYes, mrOk, ...); ChooseColor
// answers the colour dialog, true with the chosen colour in its argument; InputBox answers the
// input box with the text given back; OpenFile answers the file-open dialog, true with the chosen
// file in its FileName; BrowseFolder answers the folder browser as BrowseForFolder does.
struct DialogSystemCalls {
    std::function<int(const MessageBoxCall&)> Message{};
    std::function<bool(std::uint32_t& color)> ChooseColor{};
    std::function<std::string(const InputBoxCall&)> InputBox{};
    std::function<bool(TOpenDialog& dialog)> OpenFile{};
    std::function<bool(const std::string& title, std::string& folder)> BrowseFolder{};
};
extern DialogSystemCalls DialogSystem;
