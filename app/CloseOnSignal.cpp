#include "CloseOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only do what is safe in a signal handler: it hands the
// signal on through a socket pair, which the event loop watches.
int signalSocket[2] = {-1, -1};
bool windowClosed = false;

void onSignal(int signal)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t sent = ::write(signalSocket[0], &byte, 1);
    std::signal(signal, SIG_DFL);
    errno = saved;
}

} // namespace

void CloseOnTerminationSignals(QWidget* window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
    auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalSocket[1], &byte, 1);
        // A close refused (the settings could not be written) keeps the
        // program; the next signal ends it.
        if (!window->close()) return;
        // A box or dialog open in an event loop of its own would keep the
        // program: every loop ends, the main one too once it runs.
        windowClosed = true;
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

bool ClosedBySignal()
{
    return windowClosed;
}
