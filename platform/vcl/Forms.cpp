#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/vcl/CustomForm.h"

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

// Not Qt's application display name: Qt would append it to every window title.
void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (mainForm_ != nullptr) mainForm_->ApplyWindowTitle();
}

void TApplication::SetMainForm(TForm* form) {
    mainForm_ = form;
    if (mainForm_ != nullptr) mainForm_->ApplyWindowTitle();
}

void TApplication::ProcessMessages() {
    if (OnProcessMessages) OnProcessMessages();
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

// Ends the message loop without closing the windows first (quit() would run their close
// queries); the forms are destroyed after the loop. Outside a running loop nothing happens, so
// that no later loop (a message box's) ends at once.
void TApplication::Terminate() {
    if (QCoreApplication::instance() == nullptr) return;
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}
