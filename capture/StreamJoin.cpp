/*
 * Holds back one run of matching entries at a time and appends it to the log when something else
 * arrives. The run starts as views of its first entry; bytes are copied to the scratch file only
 * once a second entry joins. Since the last run stays pending, finish() must be called after the
 * last entry: the destructor does not append it.
 */
#include "capture/StreamJoin.h"

#include <QDir>
#include <QTemporaryFile>
#include <cstring>
#include <sys/mman.h>

// The scratch file, mapped shared and already unlinked.
struct StreamJoin::Scratch
{
    char* map = nullptr;
    qint64 size = 0;

    Scratch(qint64 capacity, const QString& folder)
    {
        if (capacity <= 0) return;
        // A failure at any step moves on to the next place; if none works, map stays null and size
        // 0.
        for (const QString& place : {folder, QDir::tempPath()}) {
            if (place.isEmpty()) continue;
            QTemporaryFile file(place + QStringLiteral("/.orvanel-stream-XXXXXX"));
            // A sparse file: only the joined bytes take room.
            if (!file.open() || !file.resize(capacity)) continue;
            void* p = mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED,
                           file.handle(), 0);
            if (p == MAP_FAILED) continue;
            map = static_cast<char*>(p);
            size = capacity;
            return; // the file is removed here; the mapping keeps its pages
        }
    }
    ~Scratch()
    {
        if (map) munmap(map, size_t(size));
    }
};

StreamJoin::StreamJoin(TrafficLog& log, TrafficLog::Keeper captureKeeper, qint64 capacity,
                       const QString& folder)
    : log(log), captureKeeper(std::move(captureKeeper)),
      scratch(std::make_shared<Scratch>(capacity, folder))
{}

StreamJoin::~StreamJoin() = default;

bool StreamJoin::joinable(const CaptureEntry& entry)
{
    return entry.transport == LinkTransport::Tcp &&
           (entry.kind == EntryKind::Receive || entry.kind == EntryKind::SendEcho);
}

bool StreamJoin::continues(const CaptureEntry& entry) const
{
    const CaptureEntry& first = run.first;
    return run.count > 0 && joinable(entry) && entry.kind == first.kind &&
           entry.remote == first.remote && entry.local == first.local &&
           entry.peerText == first.peerText && run.length + entry.bytes.size() <= MaxJoined &&
           used + entry.bytes.size() <= scratch->size;
}

void StreamJoin::copy(QByteArrayView bytes)
{
    if (!bytes.isEmpty()) std::memcpy(scratch->map + used, bytes.data(), size_t(bytes.size()));
    used += bytes.size();
}

void StreamJoin::add(const CaptureEntry& entry)
{
    if (continues(entry)) {
        // With used at 100, reads of 10, 20 and 5 bytes set start to 100 and land at 100, 110 and
        // 130, giving a length of 35. Only the current run is copied, so its bytes lie side by
        // side.
        if (run.count == 1) {
            run.start = used;
            copy(run.first.bytes);
        }
        copy(entry.bytes);
        run.length += entry.bytes.size();
        ++run.count;
        return;
    }
    // The pending run goes first, so the log keeps the capture's order.
    flush();
    if (joinable(entry)) {
        run = Run{entry, -1, entry.bytes.size(), 1};
        return;
    }
    log.appendEntry(entry.kind, peerOf(entry), entry.bytes, entry.timeMicros, captureKeeper);
}

void StreamJoin::addEvent(const LinkEvent& event)
{
    flush();
    log.appendEvent(event.kind, event.text, event.timeMicros);
}

void StreamJoin::finish()
{
    flush();
}

// A run of one is appended with the capture's keeper, a joined one with scratch, because that is
// where its bytes lie. used is not wound back, so later runs never overwrite bytes the log points
// at.
void StreamJoin::flush()
{
    if (run.count == 0) return;
    const CaptureEntry& first = run.first;
    if (run.count == 1)
        log.appendEntry(first.kind, peerOf(first), first.bytes, first.timeMicros, captureKeeper);
    else
        log.appendEntry(first.kind, peerOf(first),
                        QByteArrayView(scratch->map + run.start, run.length), first.timeMicros,
                        scratch);
    run = Run{};
}
