/*
 * Makes the application and runs its events by hand in short rounds instead of through exec;
 * PumpUntil tests its condition between calls of Pump.
 */
#include "tests/support/qt_app.h"

#include <QApplication>
#include <QThread>
#include <string>

namespace testqt {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

QApplication* NewApplication(const char* platform, const char* name, void (*init)()) {
    // Qt chooses its platform while the application is constructed, so the variable must be set
    // before.
    qputenv("QT_QPA_PLATFORM", platform);
    // The application keeps the arguments for its whole life.
    static std::string program;
    static int argc = 1;
    static char* argv[] = {nullptr, nullptr};
    program = name;
    argv[0] = program.data();
    auto* app = new QApplication(argc, argv);
    if (init != nullptr) init();
    return app;
}

void Pump(Clock::duration d, const std::function<void()>& watch) {
    for (const auto end = Clock::now() + d; Clock::now() < end;) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (watch) watch();
        QThread::msleep(2);
    }
}

bool PumpUntil(const std::function<bool()>& condition, Clock::duration limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
        if (condition()) return true;
        Pump(10ms);
    }
    // The condition may have come true during the last round, so it gets one more look after the
    // time is up.
    return condition();
}

}  // namespace testqt
