/*
 * Converts socket addresses to the family, bytes and port a capture stores, and puts two such ends
 * together with the transport, the opening side and the serial to make a link.
 */
#include "app/CaptureLinks.h"

#include <cstring>

LinkAddress captureAddressOf(const QHostAddress& address, quint16 port)
{
    LinkAddress end;
    end.port = port;
    // By its protocol: Qt would read "::" as 0.0.0.0 too, and give a link
    // from the IPv6 wildcard two ends of different families.
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        const quint32 ip4 = address.toIPv4Address();
        end.family = 4;
        for (int i = 0; i < 4; ++i)
            end.bytes[size_t(i)] = quint8(ip4 >> (24 - 8 * i));
        return end;
    }
    const Q_IPV6ADDR ip6 = address.toIPv6Address();
    static constexpr quint8 mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ip6.c, mapped, sizeof mapped) == 0) {
        end.family = 4;
        std::memcpy(end.bytes.data(), ip6.c + 12, 4);
        return end;
    }
    end.family = 6;
    std::memcpy(end.bytes.data(), ip6.c, 16);
    return end;
}

CaptureLink captureLinkOf(const LinkEnds& ends)
{
    return {{ends.protocol == Protocol::Udp ? LinkTransport::Udp : LinkTransport::Tcp,
             captureAddressOf(ends.localAddress, ends.localPort),
             captureAddressOf(ends.peerAddress, ends.peerPort), ends.localOpened},
            ends.serial};
}
