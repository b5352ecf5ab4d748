/*
 * Writes and reads the bytes of a capture: a header, then records for links, entries and events,
 * with little-endian numbers and a closing CRC-32C on the header and on each record. The append
 * functions add whole records to the caller's buffer. On the way back readRecord frames one
 * record, and its body goes to readLink, readEntry or readEvent by type. Bodies, payloads and peer
 * texts come back as views, so the data read must outlive them. Entries name their link by number
 * only.
 */
#include "capture/CaptureFormat.h"

#include "log/TrafficLog.h"

#include <QtEndian>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define ORVANEL_CRC_X86 1
#endif

namespace CaptureFormat {

namespace {

// Eight tables for slicing by eight bytes at a time.
struct Tables
{
    // t[s][b] is the CRC state left by byte b followed by s zero bytes, so eight lookups can stand
    // in for eight single steps.
    std::array<std::array<quint32, 256>, 8> t{};
    Tables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // bit-reversed Castagnoli polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

quint32 tableRaw(const uchar* p, size_t n, quint32 c)
{
    const auto& t = tables().t;
    while (n >= 8) {
        quint32 lo;
        quint32 hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        // The state is 32 bits wide, so it folds into the first four bytes only. The first byte
        // has seven after it and uses t[7]; the eighth uses t[0].
        lo = qFromLittleEndian(lo) ^ c;
        hi = qFromLittleEndian(hi);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return c;
}

#ifdef ORVANEL_CRC_X86
// The target attribute allows these instructions here without requiring them of the whole build,
// so call this only when hasHardware is true. A 32-bit build has no eight-byte step and takes
// single bytes.
__attribute__((target("sse4.2"))) quint32 hardwareRaw(const uchar* p, size_t n, quint32 c)
{
#if defined(__x86_64__)
    quint64 c64 = c;
    while (n >= 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        c64 = _mm_crc32_u64(c64, v);
        p += 8;
        n -= 8;
    }
    c = quint32(c64);
#endif
    while (n--)
        c = _mm_crc32_u8(c, *p++);
    return c;
}

// Asked at run time; the processor data may not be set up yet while
// statics are made, hence the explicit init.
bool detectHardware()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2");
}
// Before this is set it reads as false, so a CRC taken while other statics are made uses the
// tables, with the same result.
const bool hasHardware = detectHardware();
#else
const bool hasHardware = false;
#endif

template <typename T> void put(QByteArray& out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> T get(const char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

// Takes 19 bytes whatever the family: 1 for the family, 16 of address, 2 of port. getEnd reads the
// same offsets without a length check, so its callers check first.
void putEnd(QByteArray& out, const LinkAddress& end)
{
    put<quint8>(out, end.family);
    out.append(reinterpret_cast<const char*>(end.bytes.data()), 16);
    put<quint16>(out, end.port);
}

LinkAddress getEnd(const char* p)
{
    LinkAddress end;
    end.family = quint8(p[0]);
    std::memcpy(end.bytes.data(), p + 1, 16);
    end.port = get<quint16>(p + 17);
    return end;
}

// Starts a record in out; finishRecord fills in its length and appends the CRC.
qint64 startRecord(QByteArray& out, RecordType type)
{
    const qint64 start = out.size();
    put<quint32>(out, 0);
    put<quint16>(out, quint16(type));
    return start;
}

void finishRecord(QByteArray& out, qint64 start)
{
    // The length counts the body alone, without the head or the CRC. It must be filled in before
    // the CRC is taken, which covers the head too.
    const quint32 length = quint32(out.size() - start - RecordHeadSize);
    const quint32 le = qToLittleEndian(length);
    std::memcpy(out.data() + start, &le, 4);
    put<quint32>(out, crc32c(QByteArrayView(out).sliced(start)));
}

} // namespace

quint32 crc32cTable(QByteArrayView bytes, quint32 crc)
{
    // Inverted on the way in and out, so the result for one piece can be passed as crc with the
    // next, giving the CRC of both joined.
    return ~tableRaw(reinterpret_cast<const uchar*>(bytes.data()), size_t(bytes.size()), ~crc);
}

quint32 crc32c(QByteArrayView bytes, quint32 crc)
{
#ifdef ORVANEL_CRC_X86
    if (hasHardware)
        return ~hardwareRaw(reinterpret_cast<const uchar*>(bytes.data()), size_t(bytes.size()),
                            ~crc);
#endif
    return crc32cTable(bytes, crc);
}

QByteArray header(QByteArrayView pageName, qint64 startMicros)
{
    const QByteArrayView name = pageName.first(qMin<qsizetype>(pageName.size(), 0xFFFF));
    QByteArray out(Magic, sizeof Magic);
    put<quint16>(out, Version);
    put<quint16>(out, Revision);
    // The whole header, closing CRC included: 26 + 6 + 4 = 36 for a page named "Client".
    put<quint32>(out, quint32(FixedHeaderSize + name.size() + 4));
    put<qint64>(out, startMicros);
    put<quint16>(out, quint16(name.size()));
    out.append(name);
    put<quint32>(out, crc32c(out));
    return out;
}

void appendLink(QByteArray& out, quint32 id, const Link& link)
{
    const QByteArrayView peer = link.peerText.first(qMin<qsizetype>(link.peerText.size(), 0xFFFF));
    const qint64 start = startRecord(out, RecordType::Link);
    put<quint32>(out, id);
    put<quint8>(out, quint8(link.transport));
    put<quint8>(out, link.localOpened ? 1 : 0);
    putEnd(out, link.local);
    putEnd(out, link.remote);
    put<quint16>(out, quint16(peer.size()));
    out.append(peer);
    finishRecord(out, start);
}

// The head in one piece: this runs for every entry of a flood.
void entryHead(char (&head)[EntryHeadSize], quint32 linkId, qint64 size, qint64 timeMicros,
               EntryKind kind)
{
    qToLittleEndian<quint32>(quint32(EntryFixedSize + size), head);
    qToLittleEndian<quint16>(quint16(RecordType::Entry), head + 4);
    qToLittleEndian<quint32>(linkId, head + 6);
    qToLittleEndian<qint64>(timeMicros, head + 10);
    head[18] = char(kind);
}

// Returns where the payload starts in out, not where the record does. With 5 bytes and an empty
// buffer, the length field is 13 + 5 = 18, the record takes 19 + 5 + 4 = 28 bytes, and the result
// is 19.
qint64 appendEntry(QByteArray& out, quint32 linkId, const CaptureEntry& entry)
{
    char head[EntryHeadSize];
    entryHead(head, linkId, entry.bytes.size(), entry.timeMicros, entry.kind);
    const qint64 start = out.size();
    out.append(head, sizeof head);
    out.append(entry.bytes);
    put<quint32>(out, crc32c(QByteArrayView(out).sliced(start)));
    return start + qint64(sizeof head);
}

HeaderFault readHeader(QByteArrayView data, Header& header)
{
    // Data that ends inside the magic is compared as far as it goes and counts as damaged; empty
    // data is no capture.
    const qsizetype magic = qMin<qsizetype>(data.size(), sizeof Magic);
    if (magic == 0 || std::memcmp(data.data(), Magic, size_t(magic)) != 0)
        return HeaderFault::NotCapture;
    if (data.size() < 10) return HeaderFault::Damaged;
    const quint16 version = get<quint16>(data.data() + 8);
    // Tested before the length and CRC, so a newer layout is reported as newer and not as damaged.
    if (version > Version) return HeaderFault::Newer;
    if (version == 0 || data.size() < FixedHeaderSize + 4) return HeaderFault::Damaged;
    const quint32 length = get<quint32>(data.data() + 12);
    const quint16 nameLength = get<quint16>(data.data() + 24);
    // A length above the minimum is accepted: bytes between the name and the CRC are checked by
    // the CRC but otherwise ignored.
    if (length < FixedHeaderSize + nameLength + 4 || length > data.size())
        return HeaderFault::Damaged;
    if (crc32c(data.first(length - 4)) != get<quint32>(data.data() + length - 4))
        return HeaderFault::Damaged;
    header.version = version;
    header.revision = get<quint16>(data.data() + 10);
    header.size = length;
    header.startMicros = get<qint64>(data.data() + 16);
    header.pageName = QString::fromUtf8(data.sliced(FixedHeaderSize, nameLength));
    return HeaderFault::None;
}

RecordFault readRecord(QByteArrayView data, qint64 offset, Record& record, bool check)
{
    const qint64 left = data.size() - offset;
    if (left < RecordHeadSize) return RecordFault::Cut;
    const char* p = data.data() + offset;
    const qint64 length = get<quint32>(p);
    // Compared by subtraction, before the body or CRC is touched. With 28 bytes left, a length of
    // 18 just fits and 19 is a cut record.
    if (length > left - RecordOverhead) return RecordFault::Cut;
    const qint64 crcAt = RecordHeadSize + length;
    if (check && crc32c(QByteArrayView(p, crcAt)) != get<quint32>(p + crcAt))
        return RecordFault::Damaged;
    record.type = get<quint16>(p + 4);
    // With check off, this is what stops a stretch of zeros from passing as a run of empty
    // records.
    if (record.type == 0) return RecordFault::Damaged;
    record.body = QByteArrayView(p + RecordHeadSize, length);
    record.next = offset + crcAt + RecordTailSize;
    return RecordFault::None;
}

void appendEvent(QByteArray& out, const LinkEvent& event)
{
    QByteArray text = event.text.toUtf8();
    // 0xFFFF / 3 is 21845 UTF-16 units of at most three UTF-8 bytes each, so the text fits its
    // 16-bit length.
    if (text.size() > 0xFFFF) text = event.text.left(0xFFFF / 3).toUtf8(); // whole characters
    const qint64 start = startRecord(out, RecordType::Event);
    put<qint64>(out, event.timeMicros);
    put<quint8>(out, quint8(event.kind));
    put<quint16>(out, quint16(text.size()));
    out.append(text);
    if (event.hasLink) {
        put<quint8>(out, quint8(event.link.transport));
        put<quint8>(out, event.link.localOpened ? 1 : 0);
        putEnd(out, event.link.local);
        putEnd(out, event.link.remote);
    }
    finishRecord(out, start);
}

bool readEvent(QByteArrayView body, LinkEvent& event)
{
    if (body.size() < EventFixedSize) return false;
    const char* p = body.data();
    const quint8 kind = quint8(p[8]);
    const quint16 textLength = get<quint16>(p + 9);
    if (!isLinkEventKind(kind) || textLength > body.size() - EventFixedSize) return false;
    event.timeMicros = get<qint64>(p);
    event.kind = LinkEventKind(kind);
    event.text = QString::fromUtf8(body.sliced(EventFixedSize, textLength));
    // The link's fields, when the writer gave them (and gave sound ones).
    event.hasLink = false;
    const qint64 linkAt = EventFixedSize + textLength;
    // No flag says whether a link follows; the bytes left after the text do. It needs 1 + 1 + 19 +
    // 19 = 40, and unsound fields drop the link but keep the event.
    if (body.size() - linkAt >= EventLinkSize) {
        const char* l = p + linkAt;
        const quint8 transport = quint8(l[0]);
        const LinkAddress local = getEnd(l + 2);
        const LinkAddress remote = getEnd(l + 2 + EndSize);
        const auto sound = [](const LinkAddress& end) {
            return end.family == 4 || end.family == 6;
        };
        if ((transport == quint8(LinkTransport::Tcp) || transport == quint8(LinkTransport::Udp)) &&
            sound(local) && sound(remote)) {
            event.hasLink = true;
            event.link.transport = LinkTransport(transport);
            event.link.localOpened = (l[1] & 1) != 0;
            event.link.local = local;
            event.link.remote = remote;
        }
    }
    return true;
}

bool readLink(QByteArrayView body, quint32& id, Link& link)
{
    if (body.size() < LinkFixedSize) return false;
    const char* p = body.data();
    const quint8 transport = quint8(p[4]);
    if (transport != quint8(LinkTransport::Tcp) && transport != quint8(LinkTransport::Udp))
        return false;
    const quint16 peerLength = get<quint16>(p + LinkFixedSize - 2);
    // The size check above keeps this subtraction from going negative. Both tests come before id
    // and link are written, so a refused body leaves them unchanged.
    if (peerLength > body.size() - LinkFixedSize) return false;
    id = get<quint32>(p);
    link.transport = LinkTransport(transport);
    link.localOpened = (p[5] & 1) != 0;
    link.local = getEnd(p + 6);
    link.remote = getEnd(p + 6 + EndSize);
    link.peerText = body.sliced(LinkFixedSize, peerLength);
    return true;
}

bool readEntry(QByteArrayView body, EntryBody& entry)
{
    if (body.size() < EntryFixedSize) return false;
    const char* p = body.data();
    const quint8 kind = quint8(p[12]);
    // Refused before the cast, so that an entry never carries a kind above SendLine.
    if (kind > quint8(EntryKind::SendLine)) return false;
    entry.linkId = get<quint32>(p);
    entry.timeMicros = get<qint64>(p + 4);
    entry.kind = EntryKind(kind);
    entry.payloadStart = EntryFixedSize;
    entry.payload = body.sliced(EntryFixedSize);
    return true;
}

} // namespace CaptureFormat
