// The listening descriptor, its notifier and the accepting loop.
#include "net/PlainListener.h"

#include "net/NativeSocket.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long one turn of the event loop accepts: the rest stay queued in the
// kernel, and the listening socket stays readable for the next turn.
constexpr qint64 AcceptingPerTurnNs = 1'000'000;
// Out of descriptors: the clients wait in the queue until this has passed.
constexpr int RetryAfterMs = 100;

[[noreturn]] void fail(int error, const char* function)
{
    throw SocketError(winSockCodeOfSystemError(error), QLatin1String(function));
}

// The failures of accept() that concern only the connection it was taking
// (or the network), after which the next one is accepted as usual.
bool onlyThisConnection(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ENETDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

int systemListenBacklog()
{
    QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
    bool ok = false;
    const int read = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt(&ok) : 0;
    return ok && read > 0 ? read : SOMAXCONN;
}

PlainListener::PlainListener(Take take) : take(std::move(take)) {}

PlainListener::~PlainListener()
{
    delete notifier;
    if (descriptor >= 0) ::close(descriptor);
}

void PlainListener::listen(const QHostAddress& address, quint16 port)
{
    const bool any = address == QHostAddress(QHostAddress::Any);
    const bool ipv6 = any || address.protocol() == QAbstractSocket::IPv6Protocol;
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ipv6Socket = ipv6;
    if (fd < 0 && any && errno == EAFNOSUPPORT) { // a system without IPv6
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ipv6Socket = false;
    }
    if (fd < 0) fail(errno, "Listen");
    const auto closeOnFailure = [fd](int error, const char* function) {
        ::close(fd);
        fail(error, function);
    };
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ipv6Socket) {
        const int v6Only = any ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only);
    }
    // "::" itself: Qt would read it as IPv4's 0.0.0.0.
    const QHostAddress bound = !any         ? address
                               : ipv6Socket ? QHostAddress(QHostAddress::AnyIPv6)
                                            : QHostAddress(QHostAddress::AnyIPv4);
    const std::optional<SocketAddress> wanted = socketAddressOf(bound, port, ipv6Socket);
    if (!wanted) closeOnFailure(EADDRNOTAVAIL, "Bind");
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&wanted->storage),
               socklen_t(wanted->length)) != 0)
        closeOnFailure(errno, "Bind");
    sockaddr_storage local{};
    if (::listen(fd, systemListenBacklog()) != 0) closeOnFailure(errno, "Listen");
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        closeOnFailure(errno, "Listen");
    addressOfSocketAddress(local, &this->port);
    descriptor = fd;
    notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
}

void PlainListener::acceptWaiting()
{
    const QPointer<PlainListener> alive(this);
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < AcceptingPerTurnNs) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int accepted = ::accept4(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            if (onlyThisConnection(errno)) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccepting();
            return; // EAGAIN: none waits
        }
        AcceptedLink link;
        link.descriptor = accepted;
        link.peerAddress = addressOfSocketAddress(peer, &link.peerPort);
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
            link.localAddress = addressOfSocketAddress(local, &link.localPort);
        take(link);
        if (!alive) return;
    }
}

void PlainListener::pauseAccepting()
{
    notifier->setEnabled(false);
    if (!retry) {
        retry = new QTimer(this);
        retry->setSingleShot(true);
        connect(retry, &QTimer::timeout, this, [this] { notifier->setEnabled(true); });
    }
    retry->start(RetryAfterMs);
}
