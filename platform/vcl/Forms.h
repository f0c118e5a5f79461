// The application object: its title, minimise and restore events, letting pending window
// messages run in the middle of a long step, and ending the program.
#pragma once

#include <functional>
#include <string>

class TForm;

class TApplication {
  public:
    // The title shown for the program while its window is minimised: the main form's window
    // then carries it (what the task bar shows); otherwise the window carries its caption.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    // The form that stands for the program (the first form window made); nullptr for none.
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form);

    // Runs the window events that are waiting (timers, input, painting), then returns.
    void ProcessMessages();
    // Ends the message loop.
    void Terminate();
    // From now on SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a closed terminal) end the
    // session: OnEndSession is called on the window thread instead of the process dying.
    void WatchSessionEnd();

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // The session ends. Called from the main message loop once every modal box and popup menu
    // that was open has been closed unanswered, as by Escape, and their own loops have returned.
    std::function<void()> OnEndSession;
    // Called by ProcessMessages before it runs the events; tests count or act here.
    std::function<void()> OnProcessMessages;

  private:
    void EndSession();

    std::string title_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;
