#include "capture/CaptureWriter.h"

#include "capture/CaptureFormat.h"
#include "capture/RecordGather.h"
#include "capture/SpscBlockQueue.h"

#include <QFile>
#include <QHash>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

// One record to write: an entry whose bytes the writer reads where they
// are, or (bytes null) the next of the records made whole on the page's
// thread (links, events, entries whose bytes are copied). Plain data, so
// that queuing an entry costs the page a few stores.
struct Piece
{
    const char* bytes = nullptr;
    qint64 size = 0;
    qint64 timeMicros = 0;
    quint32 linkId = 0;
    EntryKind kind{};
    bool keeperFollows = false; // the next keeper holds these bytes and the ones after them
};

struct CaptureWriter::Shared
{
    Limits limits;
    int fd = -1;

    // From the page's thread to the writer's, in order: the pieces, and
    // beside them what the pieces name, queued before the piece that does.
    SpscBlockQueue<Piece> queue;
    SpscBlockQueue<QByteArray> records;
    SpscBlockQueue<CaptureWriter::Keeper> keepers;

    // Guarded by mutex: what the thread is told.
    std::mutex mutex;
    std::condition_variable wake;
    // Link events queued and maybe not written yet: each record's end in the
    // file and its size, and the sum of the sizes.
    std::deque<std::pair<qint64, qint64>> events;
    qint64 eventBytes = 0;
    bool closing = false;
    // The thread waits to be woken (it does not look again by itself
    // before the flush interval).
    std::atomic<bool> waiting{false};
    QString message;
    std::function<void()> notify;
    std::thread thread;

    // The page's thread only (each side's fields on cache lines of their own).
    alignas(64) qint64 nextOffset = 0; // where the next record starts in the file
    qint64 wokenAt = 0;                // appended bytes when the thread was last woken
    bool closed = false;
    Keeper lastKeeper; // the keeper last queued
    QHash<QByteArray, quint32> linkIds;
    bool haveLast = false;
    CaptureFormat::Link last; // the last entry's link, but for its peer text
    QByteArray lastPeer;
    quint32 lastId = 0;

    // The writer's thread only.
    alignas(64) RecordGather gather;
    std::vector<Keeper> gatheredKeepers; // of bytes gathered and not yet written
    std::vector<QByteArray> gathered;    // records gathered and not yet written
    qint64 droppedTo = 0;                // the file's cache before this offset may be dropped
    Keeper held;                         // keeps the bytes of the pieces being written
    Clock::time_point paceStart;         // for Limits::maxWriteRate
    qint64 paced = 0;
};

namespace {

QString stopText(int error, const QString& path)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Capture stopped: the disk is full (%1).").arg(path);
    case EIO:
        return QStringLiteral("Capture stopped: the disk could not be written (%1).").arg(path);
    case EFBIG:
        return QStringLiteral("Capture stopped: the file is too large (%1).").arg(path);
    default:
        return QStringLiteral("Capture stopped: %1 (%2).")
            .arg(QString::fromLocal8Bit(strerror(error)), path);
    }
}

// What the writer has put in the file stays in the system's cache only
// this far behind the end: the panes read the newest bytes, and the rest
// is read back from the disk when someone scrolls there.
constexpr qint64 CachedBehind = qint64(16) << 20;

// How soon the thread looks again while a flood goes on.
constexpr std::chrono::milliseconds FloodLook{2};

// Starts writing [from, to) to the disk, waits until what lies more than
// CachedBehind behind it is there, and lets the system drop those pages, so
// that a long capture recycles a few megabytes of cache instead of taking
// fresh memory for every page (dear on a virtual machine, and crowding out
// every other file's cache). A page a reader has mapped stays. The wait is
// this thread's alone: a disk slower than the traffic makes the queue grow,
// and the page holds its reads back as it does for any slow disk.
void passToDisk(int fd, qint64 from, qint64 to, qint64& droppedTo)
{
    ::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
    const qint64 drop = to - CachedBehind - droppedTo;
    if (drop <= 0) return;
    ::sync_file_range(fd, droppedTo, drop,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                          SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(fd, droppedTo, drop, POSIX_FADV_DONTNEED);
    droppedTo += drop;
}

// The link fields of an entry in a form to look up.
QByteArray linkKey(const CaptureEntry& e)
{
    QByteArray key;
    key.reserve(2 + 2 * 19 + e.peerText.size());
    key.append(char(e.transport)).append(char(e.localOpened));
    for (const LinkAddress* end : {&e.local, &e.remote}) {
        key.append(char(end->family));
        key.append(reinterpret_cast<const char*>(end->bytes.data()), 16);
        key.append(char(end->port >> 8)).append(char(end->port & 0xFF));
    }
    key.append(e.peerText);
    return key;
}

} // namespace

CaptureWriter::CaptureWriter(const QString& path, QByteArrayView pageName, qint64 startMicros)
    : CaptureWriter(path, pageName, startMicros, Limits{})
{}

CaptureWriter::CaptureWriter(const QString& path, QByteArrayView pageName, qint64 startMicros,
                             const Limits& limits)
    : filePath(path), shared(std::make_unique<Shared>())
{
    shared->limits = limits;
    const QByteArray name = QFile::encodeName(path);
    shared->fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (shared->fd < 0) {
        shared->message = QStringLiteral("Capture not started: %1 (%2).")
                              .arg(QString::fromLocal8Bit(strerror(errno)), path);
        halted.store(true, std::memory_order_release);
        return;
    }
    // Held until the file is closed: a pruning in any copy of the program
    // leaves a capture alone while someone holds it. Taken before the header
    // is written, so a pruning that holds the file first sees no capture in
    // it; a file system without flock() keeps the capture unlocked.
    while (::flock(shared->fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    const QByteArray head = CaptureFormat::header(pageName, startMicros);
    RecordGather first;
    first.addRecord(head.constData(), head.size());
    if (const int error = first.writeTo(shared->fd, written)) {
        shared->message = stopText(error, path);
        halted.store(true, std::memory_order_release);
        return;
    }
    shared->nextOffset = head.size();
    shared->thread = std::thread([this] { run(); });
}

CaptureWriter::~CaptureWriter()
{
    close();
}

void CaptureWriter::close()
{
    shared->closed = true; // no append comes after this
    shared->lastKeeper.reset();
    {
        std::lock_guard lock(shared->mutex);
        shared->closing = true;
    }
    shared->wake.notify_one();
    if (shared->thread.joinable()) shared->thread.join();
    if (shared->fd >= 0) {
        ::close(shared->fd);
        shared->fd = -1;
    }
    halted.store(true, std::memory_order_release);
}

void CaptureWriter::setNotify(std::function<void()> notify)
{
    std::lock_guard lock(shared->mutex);
    shared->notify = std::move(notify);
}

QString CaptureWriter::stopMessage() const
{
    std::lock_guard lock(shared->mutex);
    return shared->message;
}

quint32 CaptureWriter::linkId(const CaptureEntry& entry, bool& isNew)
{
    isNew = false;
    // A flood on one link looks nothing up and makes no key.
    const Shared& s = *shared;
    if (s.haveLast && entry.transport == s.last.transport && entry.local == s.last.local &&
        entry.remote == s.last.remote && entry.localOpened == s.last.localOpened &&
        entry.peerText == QByteArrayView(s.lastPeer))
        return s.lastId;
    QByteArray key = linkKey(entry);
    auto it = shared->linkIds.constFind(key);
    if (it == shared->linkIds.cend()) {
        it = shared->linkIds.insert(key, quint32(shared->linkIds.size()));
        isNew = true;
    }
    shared->haveLast = true;
    shared->last = {entry.transport, entry.local, entry.remote, entry.localOpened, {}};
    shared->lastPeer = entry.peerText.toByteArray();
    shared->lastId = *it;
    return shared->lastId;
}

qint64 CaptureWriter::eventsUnwritten()
{
    Shared& s = *shared;
    std::lock_guard lock(s.mutex);
    const qint64 done = writtenBytes();
    while (!s.events.empty() && s.events.front().first <= done) {
        s.eventBytes -= s.events.front().second;
        s.events.pop_front();
    }
    return s.eventBytes;
}

qint64 CaptureWriter::tryAppend(const CaptureEntry& entry, const Keeper& keeper)
{
    // The limit is the traffic's: the few bytes of link events come on top.
    const qint64 limit = shared->limits.hardLimit;
    if (queuedBytes() > limit && !halted.load(std::memory_order_acquire) &&
        queuedBytes() - eventsUnwritten() > limit) {
        refusedCount.fetch_add(1, std::memory_order_relaxed);
        return -1;
    }
    return append(entry, keeper);
}

qint64 CaptureWriter::append(const CaptureEntry& entry, const Keeper& keeper)
{
    return append(link(entry), entry, keeper);
}

quint32 CaptureWriter::link(const CaptureEntry& entry)
{
    Shared& s = *shared;
    bool isNew = false;
    const quint32 id = linkId(entry, isNew);
    if (!isNew || s.closed || halted.load(std::memory_order_acquire)) return id;
    QByteArray record;
    CaptureFormat::appendLink(
        record, id,
        {entry.transport, entry.local, entry.remote, entry.localOpened, entry.peerText});
    const qint64 size = record.size();
    queueRecord(std::move(record));
    s.nextOffset += size;
    queued(size);
    return id;
}

qint64 CaptureWriter::append(quint32 link, const CaptureEntry& entry, const Keeper& keeper)
{
    Shared& s = *shared;
    if (s.closed || halted.load(std::memory_order_acquire)) return -1;
    const qint64 recordStart = s.nextOffset;
    qint64 payload = 0;
    qint64 added = 0;
    if (keeper && !entry.bytes.isEmpty()) {
        Piece& piece = s.queue.next();
        piece.bytes = entry.bytes.data();
        piece.size = entry.bytes.size();
        piece.timeMicros = entry.timeMicros;
        piece.linkId = link;
        piece.kind = entry.kind;
        piece.keeperFollows = keeper != s.lastKeeper;
        if (piece.keeperFollows) {
            s.lastKeeper = keeper;
            s.keepers.push(Keeper(keeper));
        }
        s.queue.publish();
        payload = CaptureFormat::EntryHeadSize;
        added = CaptureFormat::RecordOverhead + CaptureFormat::EntryFixedSize + entry.bytes.size();
    } else {
        QByteArray record;
        payload = CaptureFormat::appendEntry(record, link, entry);
        added = record.size();
        queueRecord(std::move(record));
    }
    s.nextOffset += added;
    queued(added);
    return recordStart + payload;
}

void CaptureWriter::queueRecord(QByteArray record)
{
    shared->records.push(std::move(record));
    shared->queue.push(Piece{});
}

// Counts bytes the page queued; past the lag limit the writer lags, and a
// buffer's worth wakes its thread.
void CaptureWriter::queued(qint64 added)
{
    Shared& s = *shared;
    const qint64 total = appended.load(std::memory_order_relaxed) + added;
    appended.store(total, std::memory_order_relaxed);
    if (total - drained.load(std::memory_order_relaxed) > s.limits.lagLimit)
        lag.store(true, std::memory_order_relaxed);
    if (total - s.wokenAt < s.limits.bufferSize) return;
    s.wokenAt = total;
    // A thread that looks again by itself need not be woken: waking it
    // costs this thread dearly on a virtual machine. The fence pairs with
    // the thread's before it waits: either it sees the bytes, or this sees
    // it waiting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!s.waiting.load(std::memory_order_relaxed)) return;
    // Through the mutex, so that a thread about to wait sees the bytes.
    {
        std::lock_guard lock(s.mutex);
    }
    s.wake.notify_one();
}

bool CaptureWriter::appendEvent(const LinkEvent& event)
{
    Shared& s = *shared;
    if (s.closed || halted.load(std::memory_order_acquire)) return false;
    QByteArray record;
    CaptureFormat::appendEvent(record, event);
    const qint64 size = record.size();
    {
        std::lock_guard lock(s.mutex);
        s.events.emplace_back(s.nextOffset + size, size);
        s.eventBytes += size;
    }
    queueRecord(std::move(record));
    s.nextOffset += size;
    // A few bytes: the flush interval writes them, as it does a quiet link's entry.
    queued(size);
    return true;
}

void CaptureWriter::run()
{
    pthread_setname_np(pthread_self(), "capture-writer");
    Shared& s = *shared;
    bool flooded = false; // the last look found a flood going on
    for (;;) {
        bool closing = false;
        {
            std::unique_lock lock(s.mutex);
            if (flooded) {
                // While a flood lasts, the thread looks again by itself.
                s.wake.wait_for(lock, FloodLook, [&] { return s.closing; });
            } else {
                // A buffer's worth, the close or the flush interval:
                // whatever is queued then is written.
                s.waiting.store(true, std::memory_order_relaxed);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                s.wake.wait_for(lock, s.limits.flushInterval,
                                [&] { return s.closing || queuedBytes() >= s.limits.bufferSize; });
                s.waiting.store(false, std::memory_order_relaxed);
            }
            closing = s.closing;
        }
        flooded = queuedBytes() >= s.limits.bufferSize / 4;
        int error = 0;
        s.queue.drain([&](Piece& piece) {
            CaptureWriter::Keeper keeper;
            QByteArray record;
            if (piece.keeperFollows) s.keepers.pop(keeper);
            if (!piece.bytes) s.records.pop(record);
            if (error) return; // what comes after a failure is let go
            if (keeper) {
                // The bytes gathered so far stay held until they are written.
                s.gatheredKeepers.push_back(std::move(s.held));
                s.held = std::move(keeper);
            }
            if (piece.bytes) {
                s.gather.addEntry(piece.linkId, piece.timeMicros, piece.kind, piece.bytes,
                                  piece.size);
            } else {
                s.gathered.push_back(std::move(record)); // its bytes stay where they are
                s.gather.addRecord(s.gathered.back().constData(), s.gathered.back().size());
            }
            if (s.gather.size() >= s.limits.bufferSize) error = writeGathered();
        });
        if (!error && !s.gather.empty()) error = writeGathered();
        if (error) {
            std::function<void()> notify;
            {
                std::lock_guard lock(s.mutex);
                stop(error);
                notify = s.notify;
            }
            if (notify) notify();
            return;
        }
        if (closing) {
            s.held.reset();
            return;
        }
    }
}

// Writes what is gathered: 0, or the error that stopped it.
int CaptureWriter::writeGathered()
{
    Shared& s = *shared;
    const qint64 from = writtenBytes();
    const int error = s.gather.writeTo(s.fd, written);
    s.gatheredKeepers.clear();
    s.gathered.clear();
    if (error) return error;
    const qint64 size = writtenBytes() - from;
    passToDisk(s.fd, from, from + size, s.droppedTo);
    pace(size);
    const qint64 taken = drained.load(std::memory_order_relaxed) + size;
    drained.store(taken, std::memory_order_relaxed);
    if (lag.load(std::memory_order_relaxed) &&
        appended.load(std::memory_order_relaxed) - taken <= s.limits.lagLimit / 2) {
        lag.store(false, std::memory_order_relaxed);
        std::function<void()> notify;
        {
            std::lock_guard lock(s.mutex);
            notify = s.notify;
        }
        if (notify) notify();
    }
    return 0;
}

// Holds the writer's thread back to Limits::maxWriteRate, when there is one.
void CaptureWriter::pace(qint64 bytes)
{
    Shared& s = *shared;
    if (s.limits.maxWriteRate <= 0) return;
    const Clock::time_point now = Clock::now();
    if (s.paced == 0) s.paceStart = now;
    s.paced += bytes;
    std::this_thread::sleep_until(
        s.paceStart + std::chrono::microseconds(s.paced * 1'000'000 / s.limits.maxWriteRate));
}

// With the mutex held: the capture ends here, and nothing queued is kept.
void CaptureWriter::stop(int error)
{
    Shared& s = *shared;
    s.message = stopText(error, filePath);
    halted.store(true, std::memory_order_release);
    s.gather = RecordGather();
    s.gatheredKeepers.clear();
    s.gathered.clear();
    s.queue.drain([](Piece&) {});
    s.records.drain([](QByteArray& record) { record = QByteArray(); });
    s.keepers.drain([](Keeper& keeper) { keeper.reset(); }); // lets the log's bytes go
    s.held.reset();
    s.events.clear();
    s.eventBytes = 0;
    drained.store(appended.load(std::memory_order_relaxed), std::memory_order_relaxed);
    lag.store(false, std::memory_order_relaxed);
}
