#include "TrafficLog.h"

#include "FreshChunks.h"
#include "LogView.h"
#include "PartitionIndex.h"
#include "EntryLayout.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace {
// Memory is backed this far ahead of the writes, in one call each time:
// small enough to keep each call short, large enough to save most faults.
constexpr qint64 PrefaultStep = 256 << 10;

// Chunks of the usual size come ready from one reserve for every page's
// log: one thread, two chunks ahead.
FreshChunks& readyChunks()
{
    static FreshChunks reserve(TrafficLog::DefaultChunkSize, 2);
    return reserve;
}
} // namespace

TrafficLog::TrafficLog(qint64 chunkSize, LogContent content)
    : chunkSize(std::max<qint64>(1, chunkSize)), content(content)
{
}

TrafficLog::~TrafficLog()
{
    // A view never outlives its log in the program; one that does shows nothing.
    for (LogView* view : views)
        view->logGone();
}

void TrafficLog::appendReceive(const QString& address, quint16 port, QByteArrayView block)
{
    if (lastReceivePrefix < 0 || port != lastPort || address != lastAddress) {
        lastReceivePrefix = prefixId(EntryKind::Receive, EntryLayout::ReceivePrefixStart,
                                     EntryLayout::peer(address, port));
        lastAddress = address;
        lastPort = port;
    }
    append(quint32(lastReceivePrefix), block);
}

void TrafficLog::appendSend(QByteArrayView destination, QByteArrayView data, bool echo)
{
    if (echo)
        append(prefixId(EntryKind::SendEcho, EntryLayout::SendPrefixStart, destination), data);
    else
        append(prefixId(EntryKind::SendLine, {}, {}), {});
}

void TrafficLog::appendPlain(QByteArrayView text)
{
    if (text.isEmpty()) return;
    append(prefixId(EntryKind::Plain, {}, {}), text);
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
    prefixes.push_back(std::move(prefix));
    prefixIds.insert(text, id);
    return id;
}

void TrafficLog::append(quint32 prefix, QByteArrayView bytes)
{
    // In plain text a CR ending one piece and an LF starting the next are a pair.
    const bool pairAcross = plainText() && !records.empty() && records.back().size > 0 &&
                            records.back().data[records.back().size - 1] == '\r' &&
                            !bytes.isEmpty() && bytes.front() == '\n';
    Record entry = totals;
    entry.data = store(bytes);
    entry.time = QDateTime::currentMSecsSinceEpoch();
    entry.size = quint32(bytes.size());
    entry.prefix = prefix;
    records.push_back(entry);

    // Only a CR LF pair inside the entry breaks a line; LF is rare in
    // binary data, so memchr does most of the walking.
    const char* data = bytes.data();
    const char* end = data + bytes.size();
    qint64 pairs = 0;
    if (pairAcross) {
        breaks.push_back(0);
        ++pairs;
    }
    for (const char* p = data; p < end;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) break;
        if (lf > data && lf[-1] == '\r') {
            breaks.push_back(quint32(lf - data));
            ++pairs;
        }
        p = lf + 1;
    }
    totals.payloadBefore += bytes.size();
    totals.prefixBefore += prefixes[prefix].text.size();
    totals.breaksBefore += pairs;
    totals.prefixLinesBefore += qint64(prefixes[prefix].lines.size());
}

// Entries do not straddle chunks, so each one's bytes are in one piece; the
// room left at the end of a chunk is at most one entry's worth.
const char* TrafficLog::store(QByteArrayView bytes)
{
    if (bytes.isEmpty()) return nullptr;
    const qint64 size = bytes.size();
    if (size > tailRoom) {
        const qint64 bytesForChunk = std::max(chunkSize, size);
        FreshChunks& reserve = readyChunks();
        const bool ready = bytesForChunk == reserve.chunkSize();
        chunks.push_back({ready ? reserve.take() : ChunkMemory::allocate(bytesForChunk), 0});
        tailRoom = bytesForChunk;
        prefaulted = ready ? bytesForChunk : 0;
    }
    StoredChunk& chunk = chunks.back();
    const qint64 used = chunk.memory.get_deleter().bytes - tailRoom;
    if (used + size > prefaulted) {
        ChunkMemory::prefault(chunk.memory, prefaulted, std::max(PrefaultStep, size));
        prefaulted += std::max(PrefaultStep, size);
    }
    char* at = chunk.memory.get() + used;
    std::memcpy(at, bytes.data(), size_t(size));
    chunk.lastEntry = endEntry(); // the entry about to be recorded
    tailRoom -= size;
    bytesKept += size;
    return at;
}

EntryKind TrafficLog::kind(qint64 entry) const
{
    return prefixes[record(entry).prefix].kind;
}

QByteArrayView TrafficLog::bytes(qint64 entry) const
{
    const Record& r = record(entry);
    return QByteArrayView(r.data, r.size);
}

QByteArray TrafficLog::peer(qint64 entry) const
{
    const Prefix& prefix = prefixes[record(entry).prefix];
    if (prefix.kind == EntryKind::SendLine || prefix.kind == EntryKind::Plain) return {};
    return prefix.text.mid(prefix.head, prefix.text.size() - prefix.head - EntryLayout::PrefixEnd.size());
}

qint64 TrafficLog::time(qint64 entry) const
{
    return record(entry).time;
}

LogEntryText TrafficLog::entryText(qint64 entry) const
{
    const Record& r = record(entry);
    const Prefix& prefix = prefixes[r.prefix];
    const qint64 next =
        entry + 1 < endEntry() ? record(entry + 1).breaksBefore : totals.breaksBefore;
    LogEntryText text;
    text.prefix = prefix.text;
    text.prefixLines = &prefix.lines;
    text.bytes = QByteArrayView(r.data, r.size);
    text.breaks = &breaks;
    text.firstBreak = r.breaksBefore - breaksDropped;
    text.breakCount = next - r.breaksBefore;
    text.lineEnd = plainText() ? 0 : 2;
    return text;
}

qint64 TrafficLog::charStart(LogRendering rendering, qint64 entry) const
{
    const Record& r = entry < endEntry() ? record(entry) : totals;
    const qint64 lineEnds = 2 * closedBefore(entry);
    if (rendering == LogRendering::String) return r.prefixBefore + r.payloadBefore + lineEnds;
    return r.prefixBefore + EntryLayout::HexItemWidth * r.payloadBefore + 2 * r.breaksBefore +
           lineEnds;
}

qint64 TrafficLog::lineStart(qint64 entry) const
{
    const Record& r = entry < endEntry() ? record(entry) : totals;
    return r.prefixLinesBefore + r.breaksBefore + closedBefore(entry);
}

qint64 TrafficLog::entryAtChar(LogRendering rendering, qint64 pos, qint64 from, qint64 to) const
{
    // The last entry of the range that starts at or before pos.
    return partitionIndex(from + 1, to,
                          [&](qint64 entry) { return charStart(rendering, entry) <= pos; }) -
           1;
}

qint64 TrafficLog::entryAtLine(qint64 line, qint64 from, qint64 to) const
{
    return partitionIndex(from + 1, to, [&](qint64 entry) { return lineStart(entry) <= line; }) - 1;
}

qint64 TrafficLog::longestLine(LogRendering rendering, qint64 from, qint64 to) const
{
    // Most entries are one line: their length follows from the records alone.
    qint64 longest = 0;
    auto it = records.begin() + (from - dropped);
    for (qint64 entry = from; entry < to; ++entry, ++it) {
        const auto next = it + 1;
        const Record& after = entry + 1 < endEntry() ? *next : totals;
        const bool oneLine = after.breaksBefore == it->breaksBefore &&
                             after.prefixLinesBefore == it->prefixLinesBefore;
        const qint64 prefix = after.prefixBefore - it->prefixBefore;
        const qint64 payload = after.payloadBefore - it->payloadBefore;
        const qint64 length = !oneLine ? entryText(entry).longestLine(rendering)
                              : rendering == LogRendering::String ? prefix + payload
                                                                  : prefix + EntryLayout::HexItemWidth * payload;
        longest = std::max(longest, length);
    }
    return longest;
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
    qint64 keep = endEntry();
    for (const LogView* view : views)
        keep = std::min(keep, view->startEntry());
    if (keep <= dropped) return;

    while (!chunks.empty() && chunks.front().lastEntry < keep) {
        // The last chunk keeps taking bytes until it is full.
        if (chunks.size() == 1) tailRoom = 0;
        chunks.pop_front();
    }
    const Record& kept = keep < endEntry() ? record(keep) : totals;
    const qint64 keptBreaks = kept.breaksBefore;
    bytesKept -= kept.payloadBefore - record(dropped).payloadBefore;
    records.erase(records.begin(), records.begin() + (keep - dropped));
    breaks.erase(breaks.begin(), breaks.begin() + (keptBreaks - breaksDropped));
    breaksDropped = keptBreaks;
    dropped = keep;
}
