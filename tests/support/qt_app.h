// The Qt application of a widget test program, and running its events for a while.
#pragma once

#include <chrono>
#include <functional>

class QApplication;

namespace testqt {

// Makes the program's one QApplication on the platform plugin given ("offscreen", "xcb"), with
// name as its program name; init runs once it exists (for resources that must be set up then).
QApplication* NewApplication(const char* platform, const char* name, void (*init)() = nullptr);

// Runs the application's events for a while; watch sees the state after every round.
void Pump(std::chrono::steady_clock::duration d, const std::function<void()>& watch = nullptr);
// Runs events until the condition holds; false when it still does not after the time given.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration limit);

}  // namespace testqt
