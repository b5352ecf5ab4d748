#include "PcapngBlocks.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr quint32 SectionHeaderType = 0x0a0d0d0a;
constexpr quint32 InterfaceDescriptionType = 0x00000001;
constexpr quint32 EnhancedPacketType = 0x00000006;
constexpr quint16 LinkTypeEthernet = 1;

void append16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

qsizetype padding(qint64 length)
{
    return qsizetype((4 - length % 4) % 4);
}

// An option: its code, its length, its value padded to 32 bits.
void appendOption(QByteArray& out, quint16 code, QByteArrayView value)
{
    append16(out, code);
    append16(out, quint16(value.size()));
    out.append(value);
    out.append(padding(value.size()), '\0');
}

void appendEndOfOptions(QByteArray& out)
{
    append32(out, 0);
}

// The block's type and total length around its body.
QByteArray block(quint32 type, const QByteArray& body)
{
    const quint32 total = quint32(12 + body.size());
    QByteArray out;
    append32(out, type);
    append32(out, total);
    out.append(body);
    append32(out, total);
    return out;
}

} // namespace

QByteArray SectionHeaderBlock(QByteArrayView application)
{
    QByteArray body;
    append32(body, 0x1a2b3c4d); // byte-order magic
    append16(body, 1);          // version 1.0
    append16(body, 0);
    append32(body, 0xffffffff); // section length not given
    append32(body, 0xffffffff);
    appendOption(body, 4, application); // shb_userappl
    appendEndOfOptions(body);
    return block(SectionHeaderType, body);
}

QByteArray EthernetInterfaceBlock()
{
    QByteArray body;
    append16(body, LinkTypeEthernet);
    append16(body, 0);
    append32(body, 0);                             // no snapshot limit
    appendOption(body, 9, QByteArray(1, char(6))); // if_tsresol: 10^-6 s
    appendEndOfOptions(body);
    return block(InterfaceDescriptionType, body);
}

bool WriteEnhancedPacketBlock(QIODevice& out, qint64 timeMicros, PacketDirection direction,
                              QByteArrayView headers, QByteArrayView payload)
{
    const qint64 length = headers.size() + payload.size();
    const qsizetype pad = padding(length);
    constexpr qint64 OptionsSize = 4 + 4 + 4; // epb_flags, end of options
    const quint32 total = quint32(28 + length + pad + OptionsSize + 4);
    const quint64 time = quint64(timeMicros);

    QByteArray head;
    append32(head, EnhancedPacketType);
    append32(head, total);
    append32(head, 0); // interface 0
    append32(head, quint32(time >> 32));
    append32(head, quint32(time));
    append32(head, quint32(length)); // captured
    append32(head, quint32(length)); // on the wire
    head.append(headers);

    QByteArray tail(pad, '\0');
    QByteArray flags;
    append32(flags, quint32(direction));
    appendOption(tail, 2, flags); // epb_flags
    appendEndOfOptions(tail);
    append32(tail, total);

    return out.write(head) == head.size() &&
           out.write(payload.data(), payload.size()) == payload.size() &&
           out.write(tail) == tail.size();
}
