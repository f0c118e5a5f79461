// Message and confirmation boxes. They are modal and run the window's message loop, so timers
// keep firing while one is open. Tests install a hook that sees every box and gives its answer.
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

// With a hook installed no box is shown: the hook sees the call and returns the answer.
using MessageHook = std::function<int(const MessageBoxCall&)>;
void SetMessageHook(MessageHook hook);

// The colour dialog: Execute shows it preset to Color; true when the user confirmed, with the
// chosen colour in Color (0x00BBGGRR). Tests install a hook that answers instead of the user.
class TColorDialog {
public:
    std::uint32_t Color = 0;
    bool Execute();
};
using ColorDialogHook = std::function<bool(std::uint32_t& color)>;
void SetColorDialogHook(ColorDialogHook hook);
