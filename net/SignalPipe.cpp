/*
 * Turns SIGTERM and SIGINT into a Qt signal: the handler writes a byte into one end of a socket
 * pair, and a notifier on the other end has the event loop read it and emit terminationAsked().
 * The pair is file-wide because a signal handler is given no object, which is why only one
 * SignalPipe may live at a time. Handlers go in after the pair and notifier exist and come out
 * before they go.
 */
#include "net/SignalPipe.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSocket[2] = {-1, -1};

void onSignal(int signal)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t sent = ::write(signalSocket[0], &byte, 1);
    std::signal(signal, SIG_DFL);
    errno = saved;
}

} // namespace

SignalPipe::SignalPipe(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
    notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalPipe::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

SignalPipe::~SignalPipe()
{
    if (!notifier) return;
    // The default actions return before the descriptors close, so that a late signal does not
    // write into a closed or reused number.
    for (const int signal : {SIGTERM, SIGINT})
        std::signal(signal, SIG_DFL);
    delete notifier;
    notifier = nullptr;
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

void SignalPipe::readSignal()
{
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(signalSocket[1], &byte, 1);
    emit terminationAsked();
}
