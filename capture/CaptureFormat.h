// CaptureFormat: the bytes of a capture file, written by CaptureWriter and
// read by CaptureReader; docs/capture-format.md describes them for a reader
// in another language. Little-endian throughout.
//
//   file   = header, record*
//   header = magic (8) "\x89ORV\r\n\x1a\n", version u16, revision u16,
//            header length u32 (all of the header, the CRC included),
//            start time i64 (µs since the epoch), name length u16, name (UTF-8),
//            CRC-32C u32 over every header byte before it
//   record = body length u32, type u16, body, CRC-32C u32 over length, type and body
//
// Records are appended and never changed. A reader skips record types it
// does not know (their CRC is still checked), and a body may be longer than
// the fields a reader knows: later fields are added at a body's end, except
// in an entry, whose payload runs to the end of its body.
#pragma once

#include "capture/CaptureEntry.h"
#include "log/LinkEvents.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace CaptureFormat {

inline constexpr char Magic[8] = {'\x89', 'O', 'R', 'V', '\r', '\n', '\x1a', '\n'};
inline constexpr quint16 Version = 1;
// Additions within a version, which a reader of an earlier revision skips
// unharmed: 1 adds the capture paused and resumed events and the link
// fields of an event, 2 the events of attempts under way and of trust (13..18).
// Files of revision 0 read as before.
inline constexpr quint16 Revision = 2;
inline constexpr qint64 FixedHeaderSize = 8 + 2 + 2 + 4 + 8 + 2; // before the name
inline constexpr qint64 RecordHeadSize = 4 + 2;                  // length, type
inline constexpr qint64 RecordTailSize = 4;                      // the CRC
inline constexpr qint64 RecordOverhead = RecordHeadSize + RecordTailSize;

enum class RecordType : quint16 {
    Link = 1,  // a link that entries refer to by its id
    Entry = 2, // one logged entry
    Event = 3, // a link event (connected, closed, ...) before the entry that follows it
};

// Link body: id u32 (0, 1, 2, ... in file order), transport u8 (6 TCP, 17 UDP),
// flags u8 (bit 0: this program opened the link), local end, remote end,
// peer text length u16, peer text. An end: family u8 (4 or 6), address 16
// bytes (IPv4 in the first four, the rest zero), port u16.
inline constexpr qint64 EndSize = 1 + 16 + 2;
inline constexpr qint64 LinkFixedSize = 4 + 1 + 1 + 2 * EndSize + 2;
// Entry body: link id u32, time i64 (µs since the epoch), kind u8 (0 receive,
// 1 send with echo, 2 send without echo), payload (the rest of the body).
inline constexpr qint64 EntryFixedSize = 4 + 8 + 1;
// Event body: time i64 (µs since the epoch), kind u8 (LinkEventKind, 1..18),
// text length u16, text (UTF-8); then, from revision 1 and when the event is
// about one link, that link's transport u8, flags u8 (as a link's) and its
// two ends. It belongs before the next entry record. One that does not
// decode (a kind added later) is skipped, not damage.
inline constexpr qint64 EventFixedSize = 8 + 1 + 2;
inline constexpr qint64 EventLinkSize = 1 + 1 + 2 * EndSize;

// CRC-32C (Castagnoli, reflected, initial and final value 0xFFFFFFFF), with
// the processor's crc32 instruction where it has one, else tables. `crc` is
// a previous result, to go on over more bytes.
quint32 crc32c(QByteArrayView bytes, quint32 crc = 0);
// The table version alone, to check one against the other.
quint32 crc32cTable(QByteArrayView bytes, quint32 crc = 0);

QByteArray header(QByteArrayView pageName, qint64 startMicros);

// The link fields of an entry: what a link record holds besides its id.
struct Link
{
    LinkTransport transport = LinkTransport::Tcp;
    LinkAddress local;
    LinkAddress remote;
    bool localOpened = true;
    QByteArrayView peerText; // at most 65,535 bytes are kept
};

// Appends a whole record to out; appendEntry gives the offset of the
// payload in out.
void appendLink(QByteArray& out, quint32 id, const Link& link);
qint64 appendEntry(QByteArray& out, quint32 linkId, const CaptureEntry& entry);
// An entry record's head and fixed fields, for a payload of `size` bytes
// that follows it (then the CRC over both).
inline constexpr qint64 EntryHeadSize = RecordHeadSize + EntryFixedSize;
void entryHead(char (&head)[EntryHeadSize], quint32 linkId, qint64 size, qint64 timeMicros,
               EntryKind kind);
// The event's time, kind and text (its first 65,535 bytes of UTF-8), and
// its link when it has one.
void appendEvent(QByteArray& out, const LinkEvent& event);

struct Header
{
    quint16 version = 0;
    quint16 revision = 0;
    qint64 size = 0; // where the first record starts
    qint64 startMicros = 0;
    QString pageName;
};
enum class HeaderFault { None, NotCapture, Newer, Damaged };
// Reads the header at the start of data; on a fault, header is left as is.
HeaderFault readHeader(QByteArrayView data, Header& header);

// One record read at offset in data, whose checksum and length were checked.
struct Record
{
    quint16 type = 0;
    QByteArrayView body;
    qint64 next = 0; // where the record after it starts
};
enum class RecordFault { None, Cut, Damaged };
// Cut: the record goes past the end of data (no more is written yet, or the
// writer was stopped in it). Damaged: a whole record whose checksum or
// length does not hold. `check` false skips the checksum, for a record
// read again after it was checked.
RecordFault readRecord(QByteArrayView data, qint64 offset, Record& record, bool check = true);

// Decodes bodies read by readRecord: false when the body is too short or
// holds values no writer makes.
bool readLink(QByteArrayView body, quint32& id, Link& link);
struct EntryBody
{
    quint32 linkId = 0;
    qint64 timeMicros = 0;
    EntryKind kind;
    QByteArrayView payload;
    qint64 payloadStart = 0; // in the body
};
bool readEntry(QByteArrayView body, EntryBody& entry);
// The event's time, kind, text and link; its entry is left as is.
bool readEvent(QByteArrayView body, LinkEvent& event);

} // namespace CaptureFormat
