#include "runtime/desktop/termination_signals.h"

#include <QMetaObject>

#ifdef _WIN32
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quarnel {

namespace {
TerminationSignals* g_instance = nullptr;
}

TerminationSignals& TerminationSignals::install() {
    if (!g_instance) g_instance = new TerminationSignals;
    return *g_instance;
}

void TerminationSignals::deliver(int signalNumber) { Q_EMIT requested(signalNumber); }

#ifdef _WIN32

namespace {
// Runs on a thread the system creates; hands the request to the UI thread.
BOOL WINAPI onConsoleControl(DWORD type) {
    if (!g_instance) return FALSE;
    QMetaObject::invokeMethod(g_instance, "requested", Qt::QueuedConnection, Q_ARG(int, int(type)));
    // For console close the process ends when this returns; give the close
    // sequence its time (the system allows about five seconds).
    if (type == CTRL_CLOSE_EVENT) Sleep(3000);
    return TRUE;
}
}  // namespace

TerminationSignals::TerminationSignals() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

#else

namespace {
// Written by the signal handler, read on the UI thread: the only thing a
// handler may safely do is write(2).
int g_pipe[2] = {-1, -1};

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals() {
    // A standard output or peer that went away is a failed write to handle,
    // not a reason to end the process without the close sequence.
    ::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1) deliver(byte);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

#endif

}  // namespace quarnel

#include "moc_termination_signals.cpp"
