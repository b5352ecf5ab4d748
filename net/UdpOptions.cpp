// The UDP choices on a socket's descriptor (Linux and other POSIX systems).
#include "net/UdpOptions.h"

#include "net/Endpoint.h"
#include "net/NativeSocket.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Puts a UDP socket's chosen options on its descriptor, changes its multicast memberships, and
// turns a group into text and back. The functions that change the socket return 0 or a WinSock
// code, made from errno where a system call failed; UdpPort turns the codes it acts on into
// exceptions. Its bind applies the options first and then joins each group, and a later change
// takes the same path. Interface names become indexes anew at each call, 0 standing for the
// system's choice.
int setInt(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0
               ? 0
               : winSockCodeOfSystemError(errno);
}

bool isIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

int interfaceIndex(const QString& name)
{
    // if_nametoindex also gives 0 for an unknown name, so callers test the name itself to tell
    // that from the system's choice.
    return name.isEmpty() ? 0 : int(::if_nametoindex(name.toUtf8().constData()));
}

// The address as its own family's socket address (no mapping: the group
// calls name the family themselves).
sockaddr_storage plainSocketAddress(const QHostAddress& address)
{
    const std::optional<SocketAddress> made = socketAddressOf(address, 0, !isIPv4(address));
    // When no address could be made, the zeroed storage names no family, and refusing it is left
    // to the system.
    return made ? made->storage : sockaddr_storage{};
}

} // namespace

QString multicastGroupText(const MulticastGroup& group)
{
    if (group.source.isNull()) return group.group.toString();
    return group.group.toString() + QStringLiteral(" from ") + group.source.toString();
}

std::optional<MulticastGroup> multicastGroupOf(const QString& text)
{
    const QStringList parts = text.simplified().split(u' ');
    // Two parts, or another word in the middle, are refused; "from" must be lower case. Extra
    // blanks do no harm, as simplified() has folded them.
    if (parts.size() != 1 && !(parts.size() == 3 && parts[1] == u"from")) return std::nullopt;
    MulticastGroup made{plainIPv4(QHostAddress(parts[0])), {}};
    if (!made.group.isMulticast()) return std::nullopt;
    if (parts.size() == 3) {
        made.source = plainIPv4(QHostAddress(parts[2]));
        if (made.source.isNull() || made.source.protocol() != made.group.protocol())
            return std::nullopt;
    }
    return made;
}

int applyUdpOptions(int fd, bool ipv6, const UdpOptions& options)
{
    if (int code = setInt(fd, SOL_SOCKET, SO_BROADCAST, options.broadcast ? 1 : 0)) return code;
    // Linux doubles the size it is given, so half is passed: 65536 goes in as 32768 and is granted
    // as 65536. A request of 1 would halve to 0 and is raised to 1.
    if (options.receiveBufferBytes > 0) {
        // The system halves what it grants past its own limit; a privileged
        // user gets the size asked for.
        const int half = qMax(1, options.receiveBufferBytes / 2);
#ifdef SO_RCVBUFFORCE
        // The forced call needs a privilege; when it fails, the plain one asks again within the
        // system's limit. Where the macro is not defined, the plain call stands alone.
        if (setInt(fd, SOL_SOCKET, SO_RCVBUFFORCE, half) != 0)
#endif
            if (int code = setInt(fd, SOL_SOCKET, SO_RCVBUF, half)) return code;
    }
    const int index = interfaceIndex(options.multicastInterface);
    // An unknown interface stops here, before any multicast option is set; broadcast and buffer
    // size have already taken effect.
    if (!options.multicastInterface.isEmpty() && index == 0) return WsaeAddrNotAvail;
    const int hops = qBound(0, options.multicastHops, 255);
    const int loop = options.multicastLoop ? 1 : 0;
    // A dual-stack socket sends to IPv4 groups too: both families' options.
    if (ipv6) {
        if (int code = setInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, hops)) return code;
        if (int code = setInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, loop)) return code;
        if (int code = setInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, index)) return code;
    }
    // An IPv6-only socket has no IPv4 options: only an IPv4 socket must take them.
    const auto ipv4Option = [&](int code) { return ipv6 ? 0 : code; };
    // The call is made on an IPv6 socket too, as the argument is evaluated first; the lambda only
    // drops its code.
    if (int code = ipv4Option(setInt(fd, IPPROTO_IP, IP_MULTICAST_TTL, hops))) return code;
    if (int code = ipv4Option(setInt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, loop))) return code;
    // With index 0 and no address, this hands the choice of interface back to the system, undoing
    // an earlier one.
    ip_mreqn out{};
    out.imr_ifindex = index;
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out) != 0 && !ipv6)
        return winSockCodeOfSystemError(errno);
    return 0;
}

int changeMembership(int fd, bool ipv6, const QString& interfaceName, const MulticastGroup& group,
                     bool join)
{
    const int index = interfaceIndex(interfaceName);
    if (!interfaceName.isEmpty() && index == 0) return WsaeAddrNotAvail;
    if (!group.group.isMulticast()) return WsaeInval;
    // An IPv4 group on a dual-stack socket is the IPv4 level's.
    const int level = isIPv4(group.group) ? IPPROTO_IP : IPPROTO_IPV6;
    if (!ipv6 && level == IPPROTO_IPV6) return WsaeInval;
    int result = 0;
    if (group.source.isNull()) {
        // The request holds a full socket address, so one layout serves both families at either
        // level.
        group_req request{};
        request.gr_interface = uint32_t(index);
        request.gr_group = plainSocketAddress(group.group);
        result = ::setsockopt(fd, level, join ? MCAST_JOIN_GROUP : MCAST_LEAVE_GROUP, &request,
                              sizeof request);
    } else {
        group_source_req request{};
        request.gsr_interface = uint32_t(index);
        request.gsr_group = plainSocketAddress(group.group);
        request.gsr_source = plainSocketAddress(group.source);
        result = ::setsockopt(fd, level, join ? MCAST_JOIN_SOURCE_GROUP : MCAST_LEAVE_SOURCE_GROUP,
                              &request, sizeof request);
    }
    return result == 0 ? 0 : winSockCodeOfSystemError(errno);
}

// On Linux this is the doubled figure, the one applyUdpOptions aims at; 0 when the query fails.
int receiveBufferOf(int fd)
{
    int size = 0;
    socklen_t length = sizeof size;
    return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 ? size : 0;
}
