// PacketHeaders: the Ethernet, IP and TCP or UDP headers of one made-up
// packet between the two ends of a captured link, checksums filled in, for
// the packet analysers to read the captured bytes as if from the wire.
#pragma once

#include "capture/CaptureEntry.h"

#include <QByteArray>
#include <QByteArrayView>

// Made-up Ethernet addresses, locally administered and unicast (0x02 in the
// first byte), so that no analyser takes them for a real vendor's card.
inline constexpr std::array<quint8, 6> LocalMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline constexpr std::array<quint8, 6> RemoteMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};

// The largest payloads one IP packet carries: the IPv4 total length and the
// IPv6 payload length are 16 bits (no jumbograms).
inline constexpr qint64 MaxUdpPayloadIpv4 = 65535 - 20 - 8; // 65,507
inline constexpr qint64 MaxUdpPayloadIpv6 = 65535 - 8;
inline constexpr qint64 MaxTcpPayloadIpv4 = 65535 - 20 - 20; // with no TCP options

namespace TcpFlag {
inline constexpr quint8 Fin = 0x01, Syn = 0x02, Rst = 0x04, Psh = 0x08, Ack = 0x10;
}

struct TcpSegment
{
    quint32 seq = 0;
    quint32 ack = 0;
    quint8 flags = 0;
    quint16 window = 0;
    QByteArray options; // a multiple of four bytes
};

// The packet from one end to the other; `fromLocal` picks the Ethernet
// addresses. Both ends have the same family, and the payload fits (see the
// limits above): the caller checks.
QByteArray tcpPacketHeaders(const LinkAddress& from, const LinkAddress& to, bool fromLocal,
                            const TcpSegment& segment, QByteArrayView payload);
QByteArray udpPacketHeaders(const LinkAddress& from, const LinkAddress& to, bool fromLocal,
                            QByteArrayView payload);
