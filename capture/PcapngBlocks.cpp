#include "capture/PcapngBlocks.h"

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

QByteArray sectionHeaderBlock(QByteArrayView application, const QByteArrayList& comments)
{
    QByteArray body;
    append32(body, 0x1a2b3c4d); // byte-order magic
    append16(body, 1);          // version 1.0
    append16(body, 0);
    append32(body, 0xffffffff); // section length not given
    append32(body, 0xffffffff);
    for (const QByteArray& comment : comments)
        appendOption(body, 1, comment); // opt_comment
    appendOption(body, 4, application); // shb_userappl
    appendEndOfOptions(body);
    return block(SectionHeaderType, body);
}

QByteArray ethernetInterfaceBlock(QByteArrayView name, QByteArrayView description)
{
    QByteArray body;
    append16(body, LinkTypeEthernet);
    append16(body, 0);
    append32(body, 0);                                              // no snapshot limit
    if (!name.isEmpty()) appendOption(body, 2, name);               // if_name
    if (!description.isEmpty()) appendOption(body, 3, description); // if_description
    appendOption(body, 9, QByteArray(1, char(6)));                  // if_tsresol: 10^-6 s
    appendEndOfOptions(body);
    return block(InterfaceDescriptionType, body);
}

void appendEnhancedPacketBlock(QByteArray& out, qint64 timeMicros, PacketDirection direction,
                               QByteArrayView headers, QByteArrayView payload,
                               const QByteArrayList& comments)
{
    const qint64 length = headers.size() + payload.size();
    const quint64 time = quint64(timeMicros);
    const qsizetype start = out.size();
    append32(out, EnhancedPacketType);
    append32(out, 0); // the total length, below
    append32(out, 0); // interface 0
    append32(out, quint32(time >> 32));
    append32(out, quint32(time));
    append32(out, quint32(length)); // captured
    append32(out, quint32(length)); // on the wire
    out.append(headers);
    out.append(payload);
    out.append(padding(length), '\0');
    QByteArray flags;
    append32(flags, quint32(direction));
    appendOption(out, 2, flags); // epb_flags
    for (const QByteArray& comment : comments)
        appendOption(out, 1, comment); // opt_comment
    appendEndOfOptions(out);
    const quint32 total = quint32(out.size() - start + 4);
    qToLittleEndian(total, out.data() + start + 4);
    append32(out, total);
}

void addPacketComments(QByteArray& block, const QByteArrayList& comments)
{
    if (comments.isEmpty()) return;
    block.chop(8); // the end of options and the closing length
    for (const QByteArray& comment : comments)
        appendOption(block, 1, comment);
    appendEndOfOptions(block);
    const quint32 total = quint32(block.size() + 4);
    qToLittleEndian(total, block.data() + 4);
    append32(block, total);
}
