// The application object: its title, minimise and restore events, letting pending window
// messages run in the middle of a long step, and ending the program.
#pragma once

#include <functional>
#include <string>

class TApplication {
public:
    // The title shown for the program while its window is minimised.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // Runs the window events that are waiting (timers, input, painting), then returns.
    void ProcessMessages();
    // Ends the message loop.
    void Terminate();

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // Called by ProcessMessages before it runs the events; tests count or act here.
    std::function<void()> OnProcessMessages;

private:
    std::string title_;
};

extern TApplication* Application;
