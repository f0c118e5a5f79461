#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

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

void TApplication::Terminate() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
}
