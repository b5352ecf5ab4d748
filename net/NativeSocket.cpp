// Linger, half-close and datagram sends on a socket descriptor.
#include "net/NativeSocket.h"

#include "net/Endpoint.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QFile>
#include <QNetworkInterface>
#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

void setLingerZero(qintptr descriptor)
{
    if (descriptor < 0) return;
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

void setLingerOff(qintptr descriptor)
{
    if (descriptor < 0) return;
    linger value{};
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

void setKeepAlive(qintptr descriptor)
{
    if (descriptor < 0) return;
    const int on = 1;
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// A peer's FIN leaves the socket in CLOSE_WAIT (our end still open); a
// reset takes it straight to CLOSE.
bool endedByReset(qintptr descriptor)
{
    if (descriptor < 0) return false;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
    return info.tcpi_state == TCP_CLOSE;
}

namespace {

// An address and port as Linux's /proc/net/tcp and tcp6 print them: each
// 32-bit word of the address as the machine reads it, in hex, then the port.
QByteArray procNetEnd(const QHostAddress& address, quint16 port)
{
    QByteArray bytes;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = qToBigEndian(address.toIPv4Address());
        bytes = QByteArray(reinterpret_cast<const char*>(&v4), 4);
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char*>(v6.c), 16);
    }
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size(); at += 4) {
        quint32 word = 0;
        std::memcpy(&word, bytes.constData() + at, 4);
        text += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return text + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

} // namespace

bool endedInTimeWait(const QHostAddress& local, quint16 localPort, const QHostAddress& peer,
                     quint16 peerPort)
{
#ifdef Q_OS_LINUX
    const auto listed = [&](const QString& path, const QHostAddress& a, const QHostAddress& b) {
        QFile table(path);
        return table.open(QIODevice::ReadOnly) &&
               table.readAll().contains(procNetEnd(a, localPort) + ' ' + procNetEnd(b, peerPort) +
                                        " 06"); // TIME_WAIT
    };
    if (local.protocol() != QAbstractSocket::IPv4Protocol)
        return listed(QStringLiteral("/proc/net/tcp6"), local, peer);
    // An IPv6 socket reaches IPv4 peers by mapped addresses.
    const auto mapped = [](const QHostAddress& a) {
        return QHostAddress(QStringLiteral("::ffff:") + a.toString());
    };
    return listed(QStringLiteral("/proc/net/tcp"), local, peer) ||
           listed(QStringLiteral("/proc/net/tcp6"), mapped(local), mapped(peer));
#else
    Q_UNUSED(local)
    Q_UNUSED(localPort)
    Q_UNUSED(peer)
    Q_UNUSED(peerPort)
    return false;
#endif
}

void closeDescriptor(qintptr descriptor)
{
    if (descriptor < 0) return;
    ::close(int(descriptor));
}

void shutdownSending(qintptr descriptor)
{
    if (descriptor < 0) return;
    ::shutdown(int(descriptor), SHUT_WR);
}

namespace {

// Whether the socket is an IPv6 one (which may reach IPv4 peers too).
bool isIPv6Socket(qintptr descriptor)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(int(descriptor), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    return local.ss_family == AF_INET6;
}

} // namespace

// An IPv6 socket reaches an IPv4 peer at its IPv4-mapped address.
std::optional<SocketAddress> socketAddressOf(const QHostAddress& to, quint16 port,
                                             bool forIPv6Socket)
{
    SocketAddress target;
    // By the protocol: Qt reads "::" as 0.0.0.0 too.
    const bool ipv4 = plainIPv4(to).protocol() == QAbstractSocket::IPv4Protocol;
    const quint32 address = ipv4 ? plainIPv4(to).toIPv4Address() : 0;
    if (ipv4 && forIPv6Socket) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&target.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const quint32 network = htonl(address);
        in6->sin6_addr.s6_addr[10] = 0xff;
        in6->sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(&in6->sin6_addr.s6_addr[12], &network, sizeof network);
        target.length = sizeof(sockaddr_in6);
        return target;
    }
    if (ipv4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&target.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address);
        target.length = sizeof(sockaddr_in);
        return target;
    }
    if (to.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&target.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = to.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
    // A link-local address names its interface by name or by number.
    const QString scope = to.scopeId();
    if (!scope.isEmpty()) {
        bool numeric = false;
        const uint index = scope.toUInt(&numeric);
        in6->sin6_scope_id =
            numeric ? index : uint(QNetworkInterface::interfaceIndexFromName(scope));
    }
    target.length = sizeof(sockaddr_in6);
    return target;
}

QHostAddress addressOfSocketAddress(const sockaddr_storage& storage, quint16* port)
{
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    if (storage.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    else if (storage.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    else
        return QHostAddress();
    return QHostAddress(address);
}

int sendDatagram(qintptr descriptor, const QByteArray& data, const QHostAddress& to, quint16 port)
{
    if (descriptor < 0) return WsaeNotConn;
    const std::optional<SocketAddress> target = socketAddressOf(to, port, isIPv6Socket(descriptor));
    if (!target) return WsaeAddrNotAvail;
    const auto* address = reinterpret_cast<const sockaddr*>(&target->storage);
    for (;;) {
        const ssize_t sent = ::sendto(int(descriptor), data.constData(), size_t(data.size()), 0,
                                      address, socklen_t(target->length));
        if (sent >= 0) return 0;
        if (errno != EINTR) return winSockCodeOfSystemError(errno);
    }
}
