// The listening descriptor, its notifier and the accepting loop.
#include "PlainListener.h"

#include "NativeSocket.h"
#include "SocketCodes.h"
#include "SocketError.h"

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

QHostAddress addressOf(const sockaddr_storage& storage, quint16* port)
{
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    if (storage.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    else if (storage.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    else
        return {};
    return QHostAddress(address);
}

[[noreturn]] void fail(int error, const char* function)
{
    throw SocketError(WinSockCodeOfSystemError(error), QLatin1String(function));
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

int SystemListenBacklog()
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
    sockaddr_storage local{};
    int length = 0;
    if (any && ipv6Socket) { // "::" itself: Qt would read it as IPv4's 0.0.0.0
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_any;
        in6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else if (!socketAddressOf(any ? QHostAddress(QHostAddress::AnyIPv4) : address, port,
                                ipv6Socket, &local, &length)) {
        closeOnFailure(EADDRNOTAVAIL, "Bind");
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), socklen_t(length)) != 0)
        closeOnFailure(errno, "Bind");
    if (::listen(fd, SystemListenBacklog()) != 0) closeOnFailure(errno, "Listen");
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        closeOnFailure(errno, "Listen");
    addressOf(local, &this->port);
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
        link.peerAddress = addressOf(peer, &link.peerPort);
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
            link.localAddress = addressOf(local, &link.localPort);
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
