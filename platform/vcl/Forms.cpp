#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QThread>

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
    }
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
