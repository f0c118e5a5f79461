// The session's end as the program sees it: the signals that end a session are turned into a
// call on the window thread. The handler only writes a byte into a pipe, the one thing it may
// safely do on whatever thread the signal lands; the pipe's reader runs in the message loop.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "platform/vcl/Forms.h"

namespace {

constexpr int kSessionSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long the end waits for the loops of the closed boxes to return before it looks again.
constexpr int kBoxesClosingMs = 20;
// Boxes closed in one go; a box that will not close is tried again at the next look.
constexpr int kMostBoxes = 16;

int sessionPipe[2] = {-1, -1};

void OnSessionSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block; a full pipe already holds an end.
    [[maybe_unused]] const ssize_t written = ::write(sessionPipe[1], &byte, 1);
    errno = saved;
}

// True when a box or a popup menu was open.
bool CloseBoxes() {
    bool closed = false;
    for (int n = 0; n < kMostBoxes; ++n) {
        QWidget* box = QApplication::activePopupWidget();
        if (box == nullptr) box = QApplication::activeModalWidget();
        if (box == nullptr) break;
        box->close();
        closed = true;
    }
    return closed;
}

}  // namespace

void TApplication::WatchSessionEnd() {
    if (sessionPipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
    if (::pipe2(sessionPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(sessionPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(sessionPipe[0], bytes, sizeof bytes) > 0) {
        }
        EndSession();
    });
    struct sigaction action {};
    action.sa_handler = OnSessionSignal;
    sigemptyset(&action.sa_mask);
    // The other threads' blocking calls go on after the handler instead of failing.
    action.sa_flags = SA_RESTART;
    for (int s : kSessionSignals) sigaction(s, &action, nullptr);
}

// A box would wait for an answer that nobody gives: each is closed unanswered, and the end runs
// once the code that opened it has gone on and the main loop runs again.
void TApplication::EndSession() {
    if (CloseBoxes() || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(kBoxesClosingMs, [this] { EndSession(); });
        return;
    }
    if (OnEndSession) OnEndSession();
}
