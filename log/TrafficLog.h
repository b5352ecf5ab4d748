// TrafficLog: a page's traffic, stored once, with no widget in it. Each
// entry is the raw bytes of one received block or one send, with its kind,
// the text of its peer or destination and its arrival time. The page's
// string pane and hex pane render their text from it (LogView), line for
// line in step: an entry shows as its prefix ("recv from a:p-> " or
// "send to d-> "), its bytes and a closing CR LF; a send without echo as one
// empty line. The bytes live in chunks that never move; per entry there is
// one small fixed record, and the CR LF pairs inside the entries are indexed
// once for both renderings. Entries that no view can show any more are
// given back.
//
// A pane's text of its own is a log of the same kind holding plain text:
// each entry is a piece of the text, shown as it is, with no prefix and no
// closing CR LF, and a CR LF pair may span two pieces.
#pragma once

#include "ChunkMemory.h"
#include "LogEntryText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <vector>

class LogView;

enum class EntryKind : quint8 { Receive, SendEcho, SendLine, Plain };
enum class LogContent : quint8 { Traffic, PlainText };

class TrafficLog
{
public:
    static constexpr qint64 DefaultChunkSize = 2 << 20;

    explicit TrafficLog(qint64 chunkSize = DefaultChunkSize,
                        LogContent content = LogContent::Traffic);
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // A block received from address:port.
    void appendReceive(const QString& address, quint16 port, QByteArrayView block);
    // A send of data to the destination the user sees: with echo its line,
    // without one empty line (the data is not kept then).
    void appendSend(QByteArrayView destination, QByteArrayView data, bool echo);
    // A piece of plain text (a log of LogContent::PlainText only): nothing
    // for an empty piece.
    void appendPlain(QByteArrayView text);
    bool plainText() const { return content == LogContent::PlainText; }

    // Entries are numbered from 0 in arrival order; those before
    // firstEntry() have been given back.
    qint64 firstEntry() const { return dropped; }
    qint64 endEntry() const { return dropped + qint64(records.size()); }
    EntryKind kind(qint64 entry) const;
    QByteArrayView bytes(qint64 entry) const;
    QByteArray peer(qint64 entry) const; // address:port, or the destination
    qint64 time(qint64 entry) const;     // milliseconds since the epoch
    LogEntryText entryText(qint64 entry) const;

    // Where an entry's text starts in a rendering of the whole log since it
    // began; entry may be endEntry(), giving the end of the text.
    qint64 charStart(LogRendering rendering, qint64 entry) const;
    qint64 lineStart(qint64 entry) const;
    // The entry of [from, to) whose text holds the character or the line.
    qint64 entryAtChar(LogRendering rendering, qint64 pos, qint64 from, qint64 to) const;
    qint64 entryAtLine(qint64 line, qint64 from, qint64 to) const;
    // The longest line of the entries [from, to), without its line end
    // (traffic only: in plain text a line may span pieces).
    qint64 longestLine(LogRendering rendering, qint64 from, qint64 to) const;

    qint64 keptBytes() const { return bytesKept; } // payload held in memory

private:
    friend class LogView;
    void attach(LogView* view);
    void detach(LogView* view);
    // Gives back the entries before every view's start.
    void release();

    struct Prefix
    {
        QByteArray text;
        std::vector<quint32> lines; // line starts after CR LF pairs inside it
        EntryKind kind;
        qint64 head; // where the peer text starts
    };
    struct Record
    {
        const char* data;
        // Totals over the entries before this one, since the log began.
        qint64 payloadBefore;
        qint64 prefixBefore;
        qint64 breaksBefore;      // CR LF pairs inside the bytes
        qint64 prefixLinesBefore; // CR LF pairs inside the prefixes
        qint64 time;
        quint32 size;
        quint32 prefix;
    };
    struct StoredChunk
    {
        ChunkMemory::Chunk memory;
        qint64 lastEntry; // the newest entry with bytes in it
    };

    quint32 prefixId(EntryKind kind, QByteArrayView start, QByteArrayView peer);
    void append(quint32 prefix, QByteArrayView bytes);
    const char* store(QByteArrayView bytes);
    const Record& record(qint64 entry) const { return records[size_t(entry - dropped)]; }

    // Entries with a closing CR LF before entry: every one in traffic, none in plain text.
    qint64 closedBefore(qint64 entry) const { return plainText() ? 0 : entry; }

    qint64 chunkSize;
    LogContent content;
    std::deque<StoredChunk> chunks;
    qint64 tailRoom = 0;
    qint64 prefaulted = 0; // bytes of the last chunk backed by memory ahead of use
    std::deque<Record> records;
    std::deque<quint32> breaks; // offset of each LF closing a pair, in its entry
    qint64 dropped = 0;         // entries given back
    qint64 breaksDropped = 0;
    qint64 bytesKept = 0;
    // The totals over every entry so far, as a record would hold them.
    Record totals{};

    std::vector<Prefix> prefixes;
    QHash<QByteArray, quint32> prefixIds;
    // The last receive's peer, so a flood from one peer looks nothing up.
    QString lastAddress;
    quint16 lastPort = 0;
    qint64 lastReceivePrefix = -1;

    std::vector<LogView*> views;
};
