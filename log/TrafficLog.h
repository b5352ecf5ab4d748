// TrafficLog: a page's traffic, stored once, with no widget in it. Each
// entry is the raw bytes of one received block or one send, with its kind,
// the text of its peer or destination and its arrival time. The page's
// string pane and hex pane render their text from it (LogView), line for
// line in step: an entry shows as its prefix ("recv from a:p-> " or
// "send to d-> "), its bytes and a closing CR LF; a send without echo as one
// empty line. Per entry the index keeps a few small fields (EntryIndex),
// among them the count of CR LF pairs inside its bytes; where they are is
// found again from the bytes when asked (EntryBreaks).
// Entries that no view can show any more are given back.
//
// Where the bytes live: an entry appended with its bytes alone gets a copy
// in the log's chunks, which never move. An entry appended with a keeper
// points at the caller's bytes, which must stay where they are while the
// log holds the keeper (a map of a capture, say); the log holds it as long
// as any entry points there. rehome() moves entries already logged to
// another place holding the same bytes (the capture they were written to):
// each entry's pointer is set anew, nothing is copied, and a chunk no entry
// points into any more is given back to the system at once.
//
// A pane's text of its own is a log of the same kind holding plain text:
// each entry is a piece of the text, shown as it is, with no prefix and no
// closing CR LF, and a CR LF pair may span two pieces.
#pragma once

#include "log/ChunkMemory.h"
#include "log/EntryIndex.h"
#include "log/LinkEvents.h"
#include "log/LogEntryText.h"
#include "traffic/PeerText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class LogView;

enum class EntryKind : quint8 { Receive, SendEcho, SendLine, Plain };
enum class LogContent : quint8 { Traffic, PlainText };

class TrafficLog
{
public:
    static constexpr qint64 DefaultChunkSize = 2 << 20;
    // Keeps bytes outside the log where they are while the log holds it.
    using Keeper = std::shared_ptr<const void>;
    // The time an append takes when the caller gives none: the clock's now.
    static constexpr qint64 Now = std::numeric_limits<qint64>::min();

    explicit TrafficLog(qint64 chunkSize = DefaultChunkSize,
                        LogContent content = LogContent::Traffic);
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // Times are microseconds since the epoch.
    // The one way traffic comes in, live or from a capture: a block
    // received from peer (Receive), a send to the destination the user sees
    // (SendEcho: its line; SendLine: a send without echo, one empty line,
    // its bytes not kept). A peer with the serial of the entry before is
    // not looked at again. With a keeper the bytes are not copied: the
    // entry points at them, and the log holds the keeper while it does.
    void appendEntry(EntryKind kind, const PeerText& peer, QByteArrayView bytes,
                     qint64 timeMicros = Now, const Keeper& keeper = {});
    // A piece of plain text (a log of LogContent::PlainText only): nothing
    // for an empty piece.
    void appendPlain(QByteArrayView text);
    bool plainText() const { return content == LogContent::PlainText; }

    // Something that happened to the link now, before the next entry.
    void appendEvent(LinkEventKind kind, const QString& text, qint64 timeMicros = Now);
    const LinkEvents& events() const { return linkEvents; }

    // Moves the bytes of the entries first, first + 1, ... to sameBytes[0],
    // sameBytes[1], ..., places holding the same bytes that keeper keeps
    // (pass one keeper, the same owner, for one place). One pointer update
    // per entry; entries given back and entries without bytes are passed
    // over. A chunk of the log that no entry points into any more is
    // given back to the system before this returns.
    void rehome(qint64 first, std::span<const char* const> sameBytes, const Keeper& keeper);
    void rehome(qint64 entry, const char* sameBytes, const Keeper& keeper)
    {
        rehome(entry, std::span<const char* const>(&sameBytes, 1), keeper);
    }

    // The bytes keeper keeps can no longer be read (the file under a map was
    // cut by another program): each entry pointing there is pointed at bytes
    // of its length that show as missing (LogEntryText::missing), its CR LF
    // pairs kept at its end so that it keeps its lines, and the keeper is
    // let go. Returns how many entries lost their bytes.
    qint64 loseBytesOf(const Keeper& keeper);

    // Entries are numbered from 0 in arrival order; those before
    // firstEntry() have been given back.
    qint64 firstEntry() const { return index.first(); }
    qint64 endEntry() const { return index.end(); }
    EntryKind kind(qint64 entry) const;
    QByteArrayView bytes(qint64 entry) const;
    QByteArray peer(qint64 entry) const; // address:port, or the destination
    qint64 time(qint64 entry) const;     // milliseconds since the epoch
    qint64 timeMicros(qint64 entry) const { return index.timeMicros(entry); }
    LogEntryText entryText(qint64 entry) const;

    // Where an entry's text starts in a rendering of the whole log since it
    // began; entry may be endEntry(), giving the end of the text.
    qint64 charStart(LogRendering rendering, qint64 entry) const;
    qint64 lineStart(qint64 entry) const;
    // The entry of [from, to) whose text holds the character or the line.
    qint64 entryAtChar(LogRendering rendering, qint64 pos, qint64 from, qint64 to) const;
    qint64 entryAtLine(qint64 line, qint64 from, qint64 to) const;
    // The longest line of the entries [from, to), without its line end
    // (traffic only: in plain text a line may span pieces), or atLeast if
    // none is longer: lines no longer than that need not be measured.
    qint64 longestLine(LogRendering rendering, qint64 from, qint64 to, qint64 atLeast = 0) const;

    // What keeps the last entry's bytes where the log has them, unchanged,
    // for as long as it is held (also after the log lets the entry go): for
    // a reader on another thread. Empty when it has none. data and size:
    // the last entry's bytes, as bytes(endEntry() - 1) gives them (plain
    // values: a view filled in through a reference is read back wider than
    // it was written, which waits for every store before it).
    const Keeper& lastEntryKept(const char*& data, qint64& size) const;

    // The payload of the entries kept, wherever their bytes are.
    qint64 keptBytes() const { return bytesKept; }
    // The log's own chunks and what they hold, payload and room.
    qint64 chunkCount() const { return qint64(chunks.size()); }
    qint64 chunkBytes() const;
    // Memory the index of the entries holds (not the bytes, not the
    // prefixes): about 23 bytes per entry, and the breaks of the last few
    // entries scanned.
    qint64 indexBytes() const;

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
    // A place entries' bytes are in: one of the log's chunks, or bytes a
    // keeper keeps. Entries point into it from [firstEntry, lastEntry].
    struct Holding
    {
        // The log's own chunk, shared with whoever holds its keeper; when
        // the last lets go it goes back to the reserve of backed chunks.
        std::shared_ptr<ChunkMemory::Chunk> chunk;
        Keeper keeper;               // the chunk's, or the owner's of bytes outside
        const char* begin = nullptr; // the addresses entries point into
        const char* end = nullptr;
        qint64 firstEntry = 0;
        qint64 lastEntry = 0;
        qint64 users = 0; // entries pointing into it
        bool holds(qint64 entry, const char* at) const
        {
            return entry >= firstEntry && entry <= lastEntry && at >= begin && at < end;
        }
    };

    quint32 prefixId(EntryKind kind, QByteArrayView start, QByteArrayView peer);
    void append(quint32 prefix, QByteArrayView bytes, qint64 timeMicros, const Keeper* keeper);
    const char* store(QByteArrayView bytes);
    qint64 entryLongestLine(LogRendering rendering, qint64 entry,
                            const EntryIndex::Fields& fields) const;
    Holding& outsideHolding(const Keeper& keeper);
    Holding* holdingOf(qint64 entry, const char* at);
    // Gives back the holdings no entry points into.
    void dropUnused();

    // Entries with a closing CR LF before entry: every one in traffic, none in plain text.
    qint64 closedBefore(qint64 entry) const { return plainText() ? 0 : entry; }

    qint64 chunkSize;
    LogContent content;
    std::deque<Holding> chunks;  // the log's own, oldest first
    std::deque<Holding> outside; // bytes kept by others
    // The fills of entries whose bytes were lost, while entries point there.
    struct Fill
    {
        const char* begin;
        const char* end;
        std::weak_ptr<const void> alive;
    };
    std::vector<Fill> fills;
    Holding* lastOutside = nullptr;
    qint64 tailRoom = 0;
    qint64 prefaulted = 0; // bytes of the last chunk backed by memory ahead of use
    EntryIndex index;
    BreakFinder breakFinder;
    qint64 bytesKept = 0;

    std::vector<Prefix> prefixes;
    QHash<QByteArray, quint32> prefixIds;
    // The last peer of each kind and its prefix, so that a flood from one
    // peer looks nothing up, sends between its blocks or not.
    struct LastPrefix
    {
        LastPeer peer;
        quint32 prefix = 0;
    };
    std::array<LastPrefix, 3> lastPrefixes; // by kind: Receive, SendEcho, SendLine

    std::vector<LogView*> views;
    LinkEvents linkEvents;
};
