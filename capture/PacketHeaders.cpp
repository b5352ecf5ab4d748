#include "capture/PacketHeaders.h"

#include <QtEndian>

namespace {

// The ones' complement sum of RFC 1071 over pieces laid end to end; a piece
// of odd length shifts the next one by a byte.
class InternetChecksum
{
public:
    void add(QByteArrayView bytes)
    {
        const auto* p = reinterpret_cast<const quint8*>(bytes.data());
        qsizetype n = bytes.size();
        if (n > 0 && odd) {
            sum += *p++;
            --n;
            odd = false;
        }
        for (; n >= 2; n -= 2, p += 2)
            sum += quint32(p[0]) << 8 | p[1];
        if (n == 1) {
            sum += quint32(p[0]) << 8;
            odd = true;
        }
    }
    quint16 result() const
    {
        quint64 s = sum;
        while (s >> 16)
            s = (s & 0xffff) + (s >> 16);
        return quint16(~s);
    }

private:
    quint64 sum = 0;
    bool odd = false;
};

void put16(QByteArray& out, qsizetype at, quint16 value)
{
    qToBigEndian(value, out.data() + at);
}

void append16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArrayView addressBytes(const LinkAddress& address)
{
    return QByteArrayView(reinterpret_cast<const char*>(address.bytes.data()),
                          address.family == 4 ? 4 : 16);
}

// The header of the IP packet that carries `transport`, and the
// transport's checksum over the pseudo-header, the transport header (its
// checksum field zero) and the payload, written into `transport` at
// `checksumAt`.
QByteArray ipHeader(const LinkAddress& from, const LinkAddress& to, quint8 protocol,
                    QByteArray& transport, qsizetype checksumAt, QByteArrayView payload,
                    bool zeroMeansNone)
{
    const quint32 upperLength = quint32(transport.size() + payload.size());
    InternetChecksum sum;
    sum.add(addressBytes(from));
    sum.add(addressBytes(to));
    QByteArray pseudo;
    if (from.family == 4) {
        append16(pseudo, protocol);
        append16(pseudo, quint16(upperLength));
    } else {
        append32(pseudo, upperLength);
        append32(pseudo, protocol);
    }
    sum.add(pseudo);
    sum.add(transport);
    sum.add(payload);
    quint16 checksum = sum.result();
    // UDP sends "no checksum" as 0, so a computed 0 goes as its other form.
    if (zeroMeansNone && checksum == 0) checksum = 0xffff;
    put16(transport, checksumAt, checksum);

    QByteArray ip;
    if (from.family == 4) {
        ip.append(char(0x45)); // version 4, 20-byte header
        ip.append(char(0));
        append16(ip, quint16(20 + upperLength));
        // Never fragmented (DF): the identification may stay 0 (RFC 6864).
        append16(ip, 0);
        append16(ip, 0x4000);
        ip.append(char(64)); // TTL
        ip.append(char(protocol));
        append16(ip, 0);
        ip.append(addressBytes(from));
        ip.append(addressBytes(to));
        InternetChecksum header;
        header.add(ip);
        put16(ip, 10, header.result());
    } else {
        append32(ip, 0x60000000); // version 6, no traffic class, no flow label
        append16(ip, quint16(upperLength));
        ip.append(char(protocol));
        ip.append(char(64)); // hop limit
        ip.append(addressBytes(from));
        ip.append(addressBytes(to));
    }
    return ip;
}

QByteArray ethernet(const LinkAddress& from, bool fromLocal)
{
    const auto& source = fromLocal ? LocalMac : RemoteMac;
    const auto& destination = fromLocal ? RemoteMac : LocalMac;
    QByteArray frame;
    frame.append(reinterpret_cast<const char*>(destination.data()), 6);
    frame.append(reinterpret_cast<const char*>(source.data()), 6);
    append16(frame, from.family == 4 ? 0x0800 : 0x86dd);
    return frame;
}

} // namespace

QByteArray tcpPacketHeaders(const LinkAddress& from, const LinkAddress& to, bool fromLocal,
                            const TcpSegment& segment, QByteArrayView payload)
{
    QByteArray tcp;
    append16(tcp, from.port);
    append16(tcp, to.port);
    append32(tcp, segment.seq);
    append32(tcp, segment.ack);
    tcp.append(char((20 + segment.options.size()) / 4 << 4));
    tcp.append(char(segment.flags));
    append16(tcp, segment.window);
    append16(tcp, 0); // checksum
    append16(tcp, 0); // urgent pointer
    tcp.append(segment.options);
    const QByteArray ip = ipHeader(from, to, 6, tcp, 16, payload, false);
    return ethernet(from, fromLocal) + ip + tcp;
}

QByteArray udpPacketHeaders(const LinkAddress& from, const LinkAddress& to, bool fromLocal,
                            QByteArrayView payload)
{
    QByteArray udp;
    append16(udp, from.port);
    append16(udp, to.port);
    append16(udp, quint16(8 + payload.size()));
    append16(udp, 0); // checksum
    const QByteArray ip = ipHeader(from, to, 17, udp, 6, payload, true);
    return ethernet(from, fromLocal) + ip + udp;
}
