#include "log/TrafficLog.h"

#include "log/EntryTimes.h"
#include "log/FreshChunks.h"
#include "log/LogView.h"
#include "log/PartitionIndex.h"
#include "log/PrefetchForWrite.h"
#include "traffic/EntryLayout.h"

#include <algorithm>
#include <cstring>

namespace {
// Memory is backed this far ahead of the writes, in one call each time:
// small enough to keep each call short, large enough to save most faults.
constexpr qint64 PrefaultStep = 256 << 10;
// Lines are fetched for writing this far ahead of the entry stored.
constexpr qint64 WriteAhead = 4 << 10;

const PeerText NoPeer;

// Chunks of the usual size come ready from one reserve for every page's
// log: one thread, two chunks ahead. With a capture on, chunks come back as
// fast as they go, a few at a time as the file catches up: eight kept
// (16 MiB) ride that out, where fewer had a fresh chunk made and another
// freed for about every second one.
FreshChunks& readyChunks()
{
    static FreshChunks reserve(TrafficLog::DefaultChunkSize, 2, 8);
    return reserve;
}
} // namespace

TrafficLog::TrafficLog(qint64 chunkSize, LogContent content)
    : chunkSize(std::max<qint64>(1, chunkSize)), content(content)
{}

TrafficLog::~TrafficLog()
{
    // A view never outlives its log in the program; one that does shows nothing.
    for (LogView* view : views)
        view->logGone();
}

void TrafficLog::appendEntry(EntryKind kind, const PeerText& peer, QByteArrayView bytes,
                             qint64 timeMicros, const Keeper& keeper)
{
    const Keeper* kept = keeper ? &keeper : nullptr;
    if (kind == EntryKind::Plain) {
        if (!bytes.isEmpty()) append(prefixId(EntryKind::Plain, {}, {}), bytes, timeMicros, kept);
        return;
    }
    // A send without echo is one empty line, whatever its peer.
    const bool line = kind == EntryKind::SendLine;
    const PeerText& named = line ? NoPeer : peer;
    LastPrefix& last = lastPrefixes[size_t(kind)];
    if (!last.peer.same(named)) {
        const QByteArrayView start = kind == EntryKind::Receive ? EntryLayout::ReceivePrefixStart
                                     : line                     ? QByteArrayView()
                                                                : EntryLayout::SendPrefixStart;
        last.prefix = prefixId(kind, start, named.text);
        last.peer.remember(named);
    }
    append(last.prefix, line ? QByteArrayView() : bytes, timeMicros, kept);
}

void TrafficLog::appendPlain(QByteArrayView text)
{
    appendEntry(EntryKind::Plain, {}, text);
}

void TrafficLog::appendEvent(LinkEventKind kind, const QString& text, qint64 timeMicros)
{
    if (timeMicros == Now) timeMicros = nowMicros();
    linkEvents.append({endEntry(), timeMicros, kind, text});
}

quint32 TrafficLog::prefixId(EntryKind kind, QByteArrayView start, QByteArrayView peer)
{
    QByteArray text;
    if (kind != EntryKind::SendLine && kind != EntryKind::Plain)
        text = EntryLayout::prefix(start, peer);
    // The panes cannot show a NUL; a peer text shows it as the data does.
    text.replace('\0', '\1');
    const auto known = prefixIds.constFind(text);
    if (known != prefixIds.cend()) return known.value();

    Prefix prefix{text, {}, kind, start.size()};
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i - 1] == '\r' && text[i] == '\n') prefix.lines.push_back(quint32(i + 1));
    const auto id = quint32(prefixes.size());
    index.addShape({quint32(text.size()), quint32(prefix.lines.size())});
    prefixes.push_back(std::move(prefix));
    prefixIds.insert(text, id);
    return id;
}

void TrafficLog::append(quint32 prefix, QByteArrayView bytes, qint64 timeMicros,
                        const Keeper* keeper)
{
    // In plain text a CR ending one piece and an LF starting the next are a pair.
    bool pairAcross = false;
    if (plainText() && endEntry() > firstEntry() && !bytes.isEmpty() && bytes.front() == '\n') {
        const QByteArrayView last = this->bytes(endEntry() - 1);
        pairAcross = !last.isEmpty() && last.back() == '\r';
    }
    if (timeMicros == Now) timeMicros = nowMicros();

    const char* at = nullptr;
    if (!bytes.isEmpty()) {
        if (keeper) {
            Holding& holding = outsideHolding(*keeper);
            if (holding.users == 0 || bytes.data() < holding.begin) holding.begin = bytes.data();
            holding.end = std::max(holding.end, bytes.data() + bytes.size());
            holding.lastEntry = endEntry();
            ++holding.users;
            at = bytes.data();
        } else {
            at = store(bytes);
        }
        bytesKept += bytes.size();
    }

    // Only a CR LF pair inside the entry breaks a line.
    const qint64 pairs = countBreaks(bytes) + (pairAcross ? 1 : 0);
    index.push(at, bytes.size(), prefix, pairs, timeMicros);
    if (!plainText()) {
        const qint64 entry = endEntry() - 1;
        const EntryIndex::Fields fields{at, bytes.size(), prefix, pairs};
        index.noteLongest(entry, entryLongestLine(LogRendering::String, entry, fields),
                          entryLongestLine(LogRendering::Hex, entry, fields));
    }
}

// Entries do not straddle chunks, so each one's bytes are in one piece; the
// room left at the end of a chunk is at most one entry's worth.
const char* TrafficLog::store(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    if (size > tailRoom) {
        const qint64 bytesForChunk = std::max(chunkSize, size);
        FreshChunks& reserve = readyChunks();
        const bool ready = bytesForChunk == reserve.chunkSize();
        Holding chunk;
        chunk.chunk = std::shared_ptr<ChunkMemory::Chunk>(
            new ChunkMemory::Chunk(ready ? reserve.take() : ChunkMemory::allocate(bytesForChunk)),
            [](ChunkMemory::Chunk* gone) {
                // Backed memory the next chunk can use as it is.
                readyChunks().giveBack(std::move(*gone));
                delete gone;
            });
        chunk.keeper = chunk.chunk;
        chunk.begin = chunk.chunk->get();
        chunk.end = chunk.begin + bytesForChunk;
        chunk.firstEntry = endEntry();
        chunks.push_back(std::move(chunk));
        tailRoom = bytesForChunk;
        prefaulted = ready ? bytesForChunk : 0;
    }
    Holding& chunk = chunks.back();
    const qint64 used = chunk.chunk->get_deleter().bytes - tailRoom;
    if (used + size > prefaulted) {
        ChunkMemory::prefault(*chunk.chunk, prefaulted, std::max(PrefaultStep, size));
        prefaulted += std::max(PrefaultStep, size);
    }
    char* at = chunk.chunk->get() + used;
    std::memcpy(at, bytes.data(), size_t(size));
    // The room the next entries take, a few entries ahead: a chunk back
    // from the capture was last read by the writer's thread.
    const qint64 ahead = std::min<qint64>(tailRoom - size, WriteAhead + size) - WriteAhead;
    if (ahead > 0) prefetchRangeForWrite(at + size + WriteAhead, ahead);
    chunk.lastEntry = endEntry(); // the entry about to be recorded
    ++chunk.users;
    tailRoom -= size;
    return at;
}

TrafficLog::Holding& TrafficLog::outsideHolding(const Keeper& keeper)
{
    const auto sameOwner = [&](const Holding& h) {
        return !h.keeper.owner_before(keeper) && !keeper.owner_before(h.keeper);
    };
    if (lastOutside && sameOwner(*lastOutside)) return *lastOutside;
    const auto found = std::find_if(outside.begin(), outside.end(), sameOwner);
    if (found != outside.end()) return *(lastOutside = &*found);
    Holding holding;
    holding.keeper = keeper;
    holding.firstEntry = endEntry();
    holding.lastEntry = endEntry();
    outside.push_back(std::move(holding));
    return *(lastOutside = &outside.back());
}

TrafficLog::Holding* TrafficLog::holdingOf(qint64 entry, const char* at)
{
    // An entry stored here went to the one chunk whose entries span it.
    const auto chunk =
        std::upper_bound(chunks.begin(), chunks.end(), entry,
                         [](qint64 e, const Holding& h) { return e < h.firstEntry; });
    if (chunk != chunks.begin() && std::prev(chunk)->holds(entry, at)) return &*std::prev(chunk);
    for (auto it = outside.rbegin(); it != outside.rend(); ++it)
        if (it->holds(entry, at)) return &*it;
    return nullptr;
}

void TrafficLog::rehome(qint64 first, std::span<const char* const> sameBytes, const Keeper& keeper)
{
    // The new place's bounds and the users moved are summed here and
    // written once: a flood moves thousands of entries at a time.
    Holding* to = nullptr;
    Holding* from = nullptr;
    qint64 fromMoved = 0;
    qint64 moved = 0;
    const char* begin = nullptr;
    const char* end = nullptr;
    qint64 firstMoved = 0;
    qint64 lastMoved = 0;
    const auto leave = [&] {
        if (from && from != to) from->users -= fromMoved;
        fromMoved = 0;
    };
    for (size_t i = 0; i < sameBytes.size(); ++i) {
        const qint64 entry = first + qint64(i);
        if (entry < firstEntry() || entry >= endEntry()) continue;
        const EntryIndex::Bytes bytes = index.bytesOf(entry);
        const char* now = bytes.data;
        const qint64 size = bytes.size;
        const char* at = sameBytes[i];
        if (size == 0 || now == at) continue;
        if (!to) to = &outsideHolding(keeper);
        if (!from || !from->holds(entry, now)) {
            leave();
            from = holdingOf(entry, now);
        }
        if (from != to) {
            ++fromMoved;
            ++moved;
        }
        if (!begin) firstMoved = entry; // entries come in order
        if (!begin || at < begin) begin = at;
        end = std::max(end, at + size);
        lastMoved = entry;
        bytes.data = at;
    }
    leave();
    if (to && begin) {
        if (to->users == 0 || begin < to->begin) to->begin = begin;
        to->end = std::max(to->end, end);
        to->firstEntry = std::min(to->firstEntry, firstMoved);
        to->lastEntry = std::max(to->lastEntry, lastMoved);
        to->users += moved;
    }
    dropUnused();
}

qint64 TrafficLog::loseBytesOf(const Keeper& keeper)
{
    const auto found = std::find_if(outside.begin(), outside.end(), [&](const Holding& h) {
        return !h.keeper.owner_before(keeper) && !keeper.owner_before(h.keeper);
    });
    if (found == outside.end()) return 0;
    const Holding from = *found; // a copy: rehome() drops the holding
    const qint64 first = std::max(from.firstEntry, firstEntry());
    const qint64 last = std::min(from.lastEntry, endEntry() - 1);
    const auto lost = [&](qint64 entry) {
        return index.size(entry) > 0 && from.holds(entry, index.data(entry));
    };
    qint64 longest = 0;
    qint64 pairs = 0;
    for (qint64 entry = first; entry <= last; ++entry) {
        if (!lost(entry)) continue;
        longest = std::max(longest, index.size(entry));
        pairs = std::max(pairs, index.breaks(entry));
    }
    if (longest == 0) return 0;

    // '?' for every byte, then the pairs: an entry of n bytes and k pairs
    // reads the n - 2k bytes before the pairs and its k pairs.
    const size_t length = size_t(longest + 2 * pairs);
    std::shared_ptr<char[]> fill(new char[length]);
    std::memset(fill.get(), '?', size_t(longest));
    for (qint64 i = 0; i < pairs; ++i)
        std::memcpy(fill.get() + longest + 2 * i, "\r\n", 2);
    const Keeper fillKeeper(fill, fill.get());
    fills.push_back({fill.get(), fill.get() + length, fillKeeper});

    qint64 count = 0;
    qint64 runFirst = 0;
    std::vector<const char*> run;
    const auto flush = [&] {
        if (!run.empty()) rehome(runFirst, run, fillKeeper);
        run.clear();
    };
    for (qint64 entry = first; entry <= last; ++entry) {
        if (!lost(entry)) {
            flush();
            continue;
        }
        if (run.empty()) runFirst = entry;
        run.push_back(fill.get() + longest - (index.size(entry) - 2 * index.breaks(entry)));
        ++count;
    }
    flush();
    breakFinder.forget(); // the breaks found were in the bytes lost
    return count;
}

void TrafficLog::dropUnused()
{
    if (!chunks.empty() && chunks.back().users == 0) tailRoom = 0; // the last chunk goes too
    const auto unused = [](const Holding& h) { return h.users <= 0; };
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), unused), chunks.end());
    outside.erase(std::remove_if(outside.begin(), outside.end(), unused), outside.end());
    lastOutside = nullptr;
    fills.erase(std::remove_if(fills.begin(), fills.end(),
                               [](const Fill& fill) { return fill.alive.expired(); }),
                fills.end());
}

EntryKind TrafficLog::kind(qint64 entry) const
{
    return prefixes[index.prefix(entry)].kind;
}

QByteArrayView TrafficLog::bytes(qint64 entry) const
{
    return QByteArrayView(index.data(entry), index.size(entry));
}

QByteArray TrafficLog::peer(qint64 entry) const
{
    const Prefix& prefix = prefixes[index.prefix(entry)];
    if (prefix.kind == EntryKind::SendLine || prefix.kind == EntryKind::Plain) return {};
    return prefix.text.mid(prefix.head,
                           prefix.text.size() - prefix.head - EntryLayout::PrefixEnd.size());
}

qint64 TrafficLog::time(qint64 entry) const
{
    const qint64 micros = timeMicros(entry);
    return micros >= 0 ? micros / 1000 : -((999 - micros) / 1000);
}

LogEntryText TrafficLog::entryText(qint64 entry) const
{
    const Prefix& prefix = prefixes[index.prefix(entry)];
    LogEntryText text;
    text.prefix = prefix.text;
    text.prefixLines = &prefix.lines;
    text.bytes = bytes(entry);
    text.breakCount = index.breaks(entry);
    text.finder = &breakFinder;
    text.entry = entry;
    text.lineEnd = plainText() ? 0 : 2;
    for (const Fill& fill : fills)
        if (text.bytes.data() >= fill.begin && text.bytes.data() < fill.end) text.missing = true;
    return text;
}

namespace {
qint64 charsBefore(LogRendering rendering, const EntryTotals& r, qint64 lineEnds)
{
    if (rendering == LogRendering::String) return r.prefix + r.payload + lineEnds;
    return r.prefix + EntryLayout::HexItemWidth * r.payload + 2 * r.breaks + lineEnds;
}
} // namespace

qint64 TrafficLog::charStart(LogRendering rendering, qint64 entry) const
{
    return charsBefore(rendering, index.before(entry), 2 * closedBefore(entry));
}

qint64 TrafficLog::lineStart(qint64 entry) const
{
    const EntryTotals r = index.before(entry);
    return r.prefixLines + r.breaks + closedBefore(entry);
}

qint64 TrafficLog::entryAtChar(LogRendering rendering, qint64 pos, qint64 from, qint64 to) const
{
    // The last entry of the range that starts at or before pos.
    return index.lastAtOrBefore(from, to, pos, [&](const EntryTotals& r, qint64 entry) {
        return charsBefore(rendering, r, 2 * closedBefore(entry));
    });
}

qint64 TrafficLog::entryAtLine(qint64 line, qint64 from, qint64 to) const
{
    return index.lastAtOrBefore(from, to, line, [&](const EntryTotals& r, qint64 entry) {
        return r.prefixLines + r.breaks + closedBefore(entry);
    });
}

namespace {
// The longest line of bytes after a prefix of the given length, in one pass
// over them, without keeping where the pairs are.
qint64 longestLineOf(LogRendering rendering, qint64 prefix, QByteArrayView bytes)
{
    const qint64 width = rendering == LogRendering::String ? 1 : EntryLayout::HexItemWidth;
    qint64 longest = 0;
    qint64 start = 0; // of the line, in the bytes
    qint64 before = prefix;
    forEachBreak(bytes, [&](quint32 lf) {
        // The string pane ends the line before its CR, the hex pane after the LF's item.
        const qint64 shown =
            rendering == LogRendering::String ? lf - 1 - start : width * (lf + 1 - start);
        longest = std::max(longest, before + shown);
        before = 0;
        start = lf + 1;
    });
    return std::max(longest, before + width * (bytes.size() - start));
}
} // namespace

qint64 TrafficLog::entryLongestLine(LogRendering rendering, qint64 entry,
                                    const EntryIndex::Fields& fields) const
{
    // Most entries are one line: their length follows from the index alone.
    const Prefix& prefix = prefixes[fields.prefix];
    const qint64 width = rendering == LogRendering::String ? 1 : EntryLayout::HexItemWidth;
    if (fields.breaks == 0 && prefix.lines.empty()) return prefix.text.size() + width * fields.size;
    return prefix.lines.empty() ? longestLineOf(rendering, prefix.text.size(),
                                                QByteArrayView(fields.data, fields.size))
                                : entryText(entry).longestLine(rendering);
}

qint64 TrafficLog::longestLine(LogRendering rendering, qint64 from, qint64 to, qint64 atLeast) const
{
    // No line of an entry is longer than its whole text, so an entry of
    // several lines that is not longer than the longest so far is passed over.
    const qint64 width = rendering == LogRendering::String ? 1 : EntryLayout::HexItemWidth;
    qint64 longest = atLeast;
    const auto walk = [&](qint64 first, qint64 end) {
        index.walk(
            first, end, [&](qint64 entry, const EntryTotals&, const EntryIndex::Fields& fields) {
                const Prefix& prefix = prefixes[fields.prefix];
                const qint64 whole = prefix.text.size() + width * fields.size +
                                     (rendering == LogRendering::String ? 0 : 2 * fields.breaks);
                if (whole > longest)
                    longest = std::max(longest, entryLongestLine(rendering, entry, fields));
            });
    };
    // Whole blocks from their headers; the entries at either end one by one.
    const qint64 block = EntryIndex::BlockSize;
    const qint64 firstWhole = (from + block - 1) / block * block;
    const qint64 endWhole = to / block * block;
    if (plainText() || firstWhole >= endWhole) {
        walk(from, to);
        return longest;
    }
    walk(from, firstWhole);
    const int which = rendering == LogRendering::String ? 0 : 1;
    for (qint64 start = firstWhole; start < endWhole; start += block)
        longest = std::max(longest, index.blockLongest(start, which));
    walk(endWhole, to);
    return longest;
}

qint64 TrafficLog::chunkBytes() const
{
    qint64 bytes = 0;
    for (const Holding& chunk : chunks)
        bytes += chunk.chunk->get_deleter().bytes;
    return bytes;
}

const TrafficLog::Keeper& TrafficLog::lastEntryKept(const char*& data, qint64& size) const
{
    static const Keeper none;
    data = nullptr;
    size = 0;
    if (endEntry() == firstEntry()) return none;
    const char* at = index.data(endEntry() - 1);
    data = at;
    size = index.size(endEntry() - 1);
    if (!chunks.empty() && chunks.back().holds(endEntry() - 1, at)) return chunks.back().keeper;
    for (auto it = outside.rbegin(); it != outside.rend(); ++it)
        if (it->holds(endEntry() - 1, at)) return it->keeper;
    return none;
}

qint64 TrafficLog::indexBytes() const
{
    return index.allocatedBytes() + breakFinder.allocatedBytes();
}

void TrafficLog::attach(LogView* view)
{
    views.push_back(view);
}

void TrafficLog::detach(LogView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    release();
}

void TrafficLog::release()
{
    if (views.empty()) return; // nobody has said what it shows yet
    qint64 eventsShown = linkEvents.end();
    for (const LogView* view : views)
        eventsShown = std::min(eventsShown, view->eventsFrom);
    linkEvents.dropBefore(eventsShown);
    qint64 keep = endEntry();
    for (const LogView* view : views)
        keep = std::min(keep, view->startEntry());
    const qint64 dropped = firstEntry();
    if (keep <= dropped) return;

    // A place that entries still point into after keep loses the users
    // before it; one that only earlier entries point into goes.
    for (auto* places : {&chunks, &outside}) {
        for (Holding& holding : *places) {
            if (holding.lastEntry < keep) {
                holding.users = 0;
            } else if (holding.firstEntry < keep) {
                const qint64 from = std::max(holding.firstEntry, dropped);
                for (qint64 entry = from; entry < keep; ++entry)
                    if (index.size(entry) > 0 && holding.holds(entry, index.data(entry)))
                        --holding.users;
            }
        }
    }
    dropUnused();

    const EntryTotals kept = index.before(keep);
    bytesKept -= kept.payload - index.before(dropped).payload;
    index.dropBefore(keep);
}
