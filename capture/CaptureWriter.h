// CaptureWriter: appends a page's entries to its capture file without ever
// making the caller wait on the disk. append() queues the entry, with no
// lock and no locked instruction; a thread of the writer's own makes the
// records (the checksum is its work, not the page's) and writes them, the
// bytes from where they are, once a buffer's worth is queued (every few
// milliseconds, unasked, while a flood lasts) and whatever is queued at
// least every FlushInterval, so a crash or kill -9 loses at most the last
// moments (what write(2) took is kept without fsync). Links
// (transport, both ends, who opened, peer text) are written once as link
// records and entries refer to them by id.
//
// append(), tryAppend() and close() are called from one thread (the page's);
// every other member may be read from any thread.
//
// When the disk is slower than the traffic the queue grows: lagging() says
// it is over the lag limit (a TCP page then stops reading, so the peer
// waits), tryAppend() refuses entries past the hard limit and counts them
// (for UDP datagrams that cannot be kept; link events, a few bytes each, do
// not count towards it). A write error (a full disk, an I/O
// error) stops the capture for good: stopMessage() says why in one line and
// every later append is a no-op.
#pragma once

#include "capture/CaptureEntry.h"
#include "log/LinkEvents.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class CaptureWriter
{
public:
    struct Limits
    {
        qint64 bufferSize = 4 << 20;          // written at once when this much is queued
        qint64 lagLimit = qint64(64) << 20;   // lagging() above this many queued bytes
        qint64 hardLimit = qint64(256) << 20; // tryAppend() refuses above this
        std::chrono::milliseconds flushInterval{500};
        // Bytes a second the writer writes at most, 0 for as fast as the
        // disk takes them: a slow disk, for the benchmark.
        qint64 maxWriteRate = 0;
    };

    // Creates the file (mode 0600; an existing file is an error, never
    // overwritten), holds a shared flock() on it until it is closed, which
    // keeps the captures folder's pruning off it, and writes the header. On a failure the writer is
    // stopped from the start, with the reason in stopMessage().
    CaptureWriter(const QString& path, QByteArrayView pageName, qint64 startMicros);
    CaptureWriter(const QString& path, QByteArrayView pageName, qint64 startMicros,
                  const Limits& limits);
    // Writes everything queued, then closes the file.
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Keeps an entry's bytes where they are, unchanged, while it is held.
    using Keeper = std::shared_ptr<const void>;

    // Queues the entry and gives the file offset its payload will have, or
    // -1 when the capture is stopped. Never waits on the disk. Without a
    // keeper the bytes are copied now; with one they are read where they
    // are, on the writer's thread, and the keeper held until they are.
    qint64 append(const CaptureEntry& entry, const Keeper& keeper = {});
    // The same in two steps, for a caller that logs many entries on one
    // link: link() gives the id of the entry's link (transport, ends, who
    // opened, peer text), queuing its record the first time; append(id, ...)
    // queues an entry on it, whatever the entry's own link fields say. The
    // id holds for this writer only.
    quint32 link(const CaptureEntry& entry);
    qint64 append(quint32 link, const CaptureEntry& entry, const Keeper& keeper);
    // The same, but refuses the entry (-1, counted in refused()) while more
    // than Limits::hardLimit bytes are queued.
    qint64 tryAppend(const CaptureEntry& entry, const Keeper& keeper = {});
    // Queues a link event, before the entries appended after it; false when
    // the capture is stopped.
    bool appendEvent(const LinkEvent& event);
    // Writes everything queued and closes the file; later appends are no-ops.
    void close();

    // Called on the writer's thread when lagging() turns false again and when
    // the capture stops; keep it short and thread-safe, e.g. a queued
    // QMetaObject::invokeMethod to the page, which then reads lagging(),
    // stopped() and stopMessage(). Set it before the first append.
    void setNotify(std::function<void()> notify);

    // True from when more than Limits::lagLimit bytes are queued until the
    // queue has drained to half of that.
    bool lagging() const { return lag.load(std::memory_order_relaxed) && !stopped(); }
    // Nothing once the capture has stopped: what is left is never written.
    qint64 queuedBytes() const
    {
        if (stopped()) return 0;
        return appended.load(std::memory_order_relaxed) - drained.load(std::memory_order_relaxed);
    }
    // How far the file is written: bytes before this offset are in it.
    qint64 writtenBytes() const { return written.load(std::memory_order_acquire); }
    qint64 refused() const { return refusedCount.load(std::memory_order_relaxed); }
    bool stopped() const { return halted.load(std::memory_order_acquire); }
    QString stopMessage() const; // empty while the capture runs
    QString path() const { return filePath; }

private:
    struct Shared;
    void run();
    int writeGathered();
    void stop(int error);
    void pace(qint64 bytes);
    quint32 linkId(const CaptureEntry& entry, bool& isNew);
    void queueRecord(QByteArray record);
    void queued(qint64 added);
    qint64 eventsUnwritten(); // bytes of link events queued and not yet in the file

    QString filePath;
    std::unique_ptr<Shared> shared;
    std::atomic<bool> lag{false};
    // Bytes queued so far and bytes the thread has taken off the queue: each
    // counter has one writer, so neither needs a locked instruction
    // (docs/performance.md, "CPU effects the code works around").
    alignas(64) std::atomic<qint64> appended{0}; // the page's thread
    alignas(64) std::atomic<qint64> drained{0};  // the writer's thread
    std::atomic<qint64> written{0};
    std::atomic<qint64> refusedCount{0};
    std::atomic<bool> halted{false};
};
