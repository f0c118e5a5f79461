// The status display of the main window, refreshed by the 500 ms status tick: the application
// title while minimised, the status word with its colours, the time labels, the folder and file
// line, the window caption and the resting places of the two slider thumbs. The same tick ends a
// playback that has reached its end and watches wave-input device 0: before Windows 6 it moves
// monitoring to a changed device, from Windows 6 on it starts the program again.
#pragma once

#include <functional>
#include <string>

// What the device watch asks of the system; tests put their own in. An empty entry stands for
// the system's own: whether a top-level window has exactly this title (FindWindowA).
struct StatusSystemCalls {
    std::function<bool(const std::string& title)> WindowExists{};
};
extern StatusSystemCalls StatusSystem;

// The message shown before the program starts itself again.
inline constexpr const char* kRestartMessage =
    "You must restart the program for the changes to take effect.";

// The whole refresh and the device watch, in the tick's order.
void UpdateStatus();
