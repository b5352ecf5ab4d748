// A UDP socket on its descriptor: recvmsg with the packet information and
// the drop counter in its control data.
#include "net/DatagramSocket.h"

#include "net/Endpoint.h"
#include "net/NativeSocket.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QNetworkInterface>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void setOption(int fd, int level, int name)
{
    const int on = 1;
    ::setsockopt(fd, level, name, &on, sizeof on);
}

bool isMapped(const in6_addr& address)
{
    static const quint8 prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address.s6_addr, prefix, sizeof prefix) == 0;
}

} // namespace

const QHostAddress& DatagramSocket::AddressMemo::of(int family, const void* bytes)
{
    const size_t size = family == 4 ? 4 : 16;
    if (raw[0] == family && std::memcmp(raw.data() + 1, bytes, size) == 0) return address;
    raw.fill(0);
    raw[0] = quint8(family);
    std::memcpy(raw.data() + 1, bytes, size);
    if (family == 4) {
        quint32 network = 0;
        std::memcpy(&network, bytes, 4);
        address = QHostAddress(ntohl(network));
    } else {
        address = QHostAddress(static_cast<const quint8*>(bytes));
    }
    return address;
}

DatagramSocket::~DatagramSocket()
{
    close();
}

void DatagramSocket::close()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
    boundPort = 0;
    boundAddress = QHostAddress();
    dropCount = 0;
    routedTo = routedFrom = QHostAddress();
}

int DatagramSocket::bind(const QHostAddress& requested, quint16 port)
{
    close();
    // Any (both families) is no IPv4 address, though Qt reads it as 0.0.0.0.
    const bool bothFamilies = requested.protocol() == QAbstractSocket::AnyIPProtocol;
    QHostAddress address = bothFamilies ? requested : plainIPv4(requested);
    if (!bothFamilies && address.protocol() != QAbstractSocket::IPv4Protocol &&
        address.protocol() != QAbstractSocket::IPv6Protocol)
        return WsaeAddrNotAvail;
    ipv6 = bothFamilies || address.protocol() == QAbstractSocket::IPv6Protocol;
    fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 && bothFamilies && errno == EAFNOSUPPORT) {
        // A system without IPv6 hears IPv4 alone.
        ipv6 = false;
        address = QHostAddress(QHostAddress::AnyIPv4);
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (fd < 0) return winSockCodeOfSystemError(errno);
    if (ipv6) {
        const int only = bothFamilies ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    std::optional<SocketAddress> local;
    if (bothFamilies && ipv6)
        local = socketAddressOf(QHostAddress(QHostAddress::AnyIPv6), port, true);
    else
        local = socketAddressOf(address, port, ipv6);
    if (!local || ::bind(fd, reinterpret_cast<const sockaddr*>(&local->storage),
                         socklen_t(local->length)) != 0) {
        const int code = local ? winSockCodeOfSystemError(errno) : WsaeAddrNotAvail;
        close();
        return code;
    }
    // Where each datagram was sent to (an IPv6 socket tells it for IPv4
    // datagrams too, as mapped addresses), and the drop counter.
    if (ipv6)
        setOption(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO);
    else
        setOption(fd, IPPROTO_IP, IP_PKTINFO);
    setOption(fd, SOL_SOCKET, SO_RXQ_OVFL);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        boundAddress = plainIPv4(addressOfSocketAddress(bound, &boundPort));
    return 0;
}

int DatagramSocket::acceptOnlyFrom(const QHostAddress& address, quint16 port)
{
    const std::optional<SocketAddress> peer = socketAddressOf(plainIPv4(address), port, ipv6);
    if (fd < 0 || !peer) return WsaeAddrNotAvail;
    const auto* to = reinterpret_cast<const sockaddr*>(&peer->storage);
    return ::connect(fd, to, socklen_t(peer->length)) == 0 ? 0 : winSockCodeOfSystemError(errno);
}

bool DatagramSocket::hasPending() const
{
    if (fd < 0) return false;
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0;
}

int DatagramSocket::receive(char* buffer, int size, QHostAddress* from, quint16* fromPort,
                            QHostAddress* to)
{
    if (fd < 0 || !buffer || size <= 0) return -1;
    sockaddr_storage peer{};
    iovec piece{buffer, size_t(size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(in_pktinfo)) +
                                  CMSG_SPACE(sizeof(quint32))];
    msghdr message{};
    ssize_t got = -1;
    // A failure the system holds for the socket (an ICMP error for an
    // earlier send) comes with one read and is gone; the datagrams stay.
    for (int failures = 0; got < 0 && failures < 2;) {
        message = {};
        message.msg_name = &peer;
        message.msg_namelen = sizeof peer;
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        got = ::recvmsg(fd, &message, MSG_DONTWAIT);
        if (got >= 0) break;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        if (errno != EINTR) ++failures;
    }
    if (got < 0) return -1;

    const void* destinationBytes = nullptr;
    int destinationFamily = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            destinationBytes = &reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr;
            destinationFamily = 4;
        } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
            const in6_addr& a = reinterpret_cast<const in6_pktinfo*>(CMSG_DATA(c))->ipi6_addr;
            destinationBytes = isMapped(a) ? static_cast<const void*>(a.s6_addr + 12) : &a;
            destinationFamily = isMapped(a) ? 4 : 6;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            quint32 dropped = 0;
            std::memcpy(&dropped, CMSG_DATA(c), sizeof dropped);
            dropCount = qMax(dropCount, dropped);
        }
    }
    if (to)
        *to = destinationBytes ? destination.of(destinationFamily, destinationBytes) : boundAddress;

    quint16 senderPort = 0;
    if (peer.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
        senderPort = ntohs(in.sin_port);
        if (from) *from = sender.of(4, &in.sin_addr);
    } else if (peer.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
        senderPort = ntohs(in6.sin6_port);
        if (from && isMapped(in6.sin6_addr)) {
            *from = sender.of(4, in6.sin6_addr.s6_addr + 12);
        } else if (from && in6.sin6_scope_id != 0) {
            // A link-local sender keeps its interface, to be answered on it.
            QHostAddress scoped(in6.sin6_addr.s6_addr);
            scoped.setScopeId(QNetworkInterface::interfaceNameFromIndex(int(in6.sin6_scope_id)));
            *from = scoped;
        } else if (from) {
            *from = sender.of(6, &in6.sin6_addr);
        }
    } else if (from) {
        *from = QHostAddress();
    }
    if (fromPort) *fromPort = senderPort;
    return int(got);
}

void DatagramSocket::updateDrops()
{
    if (fd < 0) return;
    quint32 info[SK_MEMINFO_VARS]{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &length) == 0 &&
        length > socklen_t(SK_MEMINFO_DROPS * sizeof(quint32)))
        dropCount = qMax(dropCount, info[SK_MEMINFO_DROPS]);
}

QHostAddress DatagramSocket::sourceFor(const QHostAddress& to, quint16 port)
{
    const QHostAddress target = plainIPv4(to);
    const bool wildcard = boundAddress == QHostAddress(QHostAddress::AnyIPv4) ||
                          boundAddress == QHostAddress(QHostAddress::AnyIPv6);
    if (fd >= 0 && !wildcard) return boundAddress;
    if (!routedFrom.isNull() && target == routedTo) return routedFrom;
    // A socket connected to the peer, which sends nothing, holds the
    // address the system's route lookup picks.
    const bool toIPv6 = target.protocol() == QAbstractSocket::IPv6Protocol;
    QHostAddress source = anyAddressFor(target);
    const std::optional<SocketAddress> peer = socketAddressOf(target, port ? port : 9, toIPv6);
    const int probe =
        peer ? ::socket(toIPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    if (probe >= 0) {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        quint16 ignored = 0;
        if (::connect(probe, reinterpret_cast<const sockaddr*>(&peer->storage),
                      socklen_t(peer->length)) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            source = plainIPv4(addressOfSocketAddress(local, &ignored));
        ::close(probe);
    }
    routedTo = target;
    routedFrom = source;
    return source;
}
