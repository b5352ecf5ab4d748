#include "CaptureWriter.h"

#include "CaptureFormat.h"

#include <QFile>
#include <QHash>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

struct CaptureWriter::Shared
{
    Limits limits;
    int fd = -1;

    // Guarded by mutex: the buffers and what the thread is told.
    std::mutex mutex;
    std::condition_variable wake;
    QByteArray current;           // being filled by append()
    qint64 currentStart = 0;      // its file offset
    Clock::time_point firstQueued; // when current got its first byte
    std::deque<QByteArray> full;  // waiting for the thread
    // Link events queued and maybe not written yet: each record's end in the
    // file and its size, and the sum of the sizes.
    std::deque<std::pair<qint64, qint64>> events;
    qint64 eventBytes = 0;
    std::vector<QByteArray> spare;
    bool closing = false;
    QString message;
    std::function<void()> notify;
    std::thread thread;

    // The page's thread only: the links written so far.
    QHash<QByteArray, quint32> linkIds;
    bool haveLast = false;
    CaptureFormat::Link last; // the last entry's link, but for its peer text
    QByteArray lastPeer;
    quint32 lastId = 0;

    QByteArray takeSpare()
    {
        QByteArray buffer;
        if (!spare.empty()) {
            buffer = std::move(spare.back());
            spare.pop_back();
        } else {
            buffer.reserve(limits.bufferSize + (64 << 10));
        }
        return buffer;
    }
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

// Writes all of data, or gives the error that stopped it.
int writeAll(int fd, const char* data, qint64 size, std::atomic<qint64>& written)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
        written.fetch_add(n, std::memory_order_release);
    }
    return 0;
}

// The link fields of an entry in a form to look up.
QByteArray linkKey(const CaptureEntry& e)
{
    QByteArray key;
    key.reserve(2 + 2 * 19 + e.peerText.size());
    key.append(char(e.transport)).append(char(e.localOpened));
    for (const CaptureAddress* end : {&e.local, &e.remote}) {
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
{
}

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
    const QByteArray head = CaptureFormat::header(pageName, startMicros);
    if (const int error = writeAll(shared->fd, head.constData(), head.size(), written)) {
        shared->message = stopText(error, path);
        halted.store(true, std::memory_order_release);
        return;
    }
    shared->currentStart = head.size();
    shared->current = shared->takeSpare();
    shared->thread = std::thread([this] { run(); });
}

CaptureWriter::~CaptureWriter()
{
    close();
}

void CaptureWriter::close()
{
    {
        std::lock_guard lock(shared->mutex);
        shared->closing = true;
    }
    shared->wake.notify_one();
    if (shared->thread.joinable())
        shared->thread.join();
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

qint64 CaptureWriter::tryAppend(const CaptureEntry& entry)
{
    // The limit is the traffic's: the few bytes of link events come on top.
    const qint64 limit = shared->limits.hardLimit;
    if (queued.load(std::memory_order_relaxed) > limit && !halted.load(std::memory_order_acquire) &&
        queued.load(std::memory_order_relaxed) - eventsUnwritten() > limit) {
        refusedCount.fetch_add(1, std::memory_order_relaxed);
        return -1;
    }
    return append(entry);
}

qint64 CaptureWriter::append(const CaptureEntry& entry)
{
    if (halted.load(std::memory_order_acquire))
        return -1;
    bool isNew = false;
    const quint32 id = linkId(entry, isNew);

    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    if (halted.load(std::memory_order_relaxed) || s.closing)
        return -1;
    const bool wasEmpty = s.current.isEmpty();
    const qint64 before = s.current.size();
    if (isNew) {
        CaptureFormat::Link link{entry.transport, entry.local, entry.remote, entry.localOpened,
                                 entry.peerText};
        CaptureFormat::appendLink(s.current, id, link);
    }
    const qint64 payload = s.currentStart + CaptureFormat::appendEntry(s.current, id, entry);
    const qint64 nowQueued =
        queued.fetch_add(s.current.size() - before, std::memory_order_relaxed) +
        (s.current.size() - before);
    if (nowQueued > s.limits.lagLimit)
        lag.store(true, std::memory_order_relaxed);
    bool wakeThread = false;
    if (wasEmpty)
        s.firstQueued = Clock::now();
    if (s.current.size() >= s.limits.bufferSize) {
        s.currentStart += s.current.size();
        s.full.push_back(std::move(s.current));
        s.current = s.takeSpare();
        wakeThread = true;
    } else {
        wakeThread = wasEmpty;
    }
    lock.unlock();
    if (wakeThread)
        s.wake.notify_one();
    return payload;
}

bool CaptureWriter::appendEvent(const LinkEvent& event)
{
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    if (halted.load(std::memory_order_relaxed) || s.closing) return false;
    const bool wasEmpty = s.current.isEmpty();
    const qint64 before = s.current.size();
    CaptureFormat::appendEvent(s.current, event);
    const qint64 size = s.current.size() - before;
    queued.fetch_add(size, std::memory_order_relaxed);
    s.events.emplace_back(s.currentStart + s.current.size(), size);
    s.eventBytes += size;
    if (wasEmpty) s.firstQueued = Clock::now();
    lock.unlock();
    // A few bytes: the flush interval writes them, as it does a quiet link's entry.
    if (wasEmpty) s.wake.notify_one();
    return true;
}

void CaptureWriter::run()
{
    pthread_setname_np(pthread_self(), "capture-writer");
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        const auto work = [&] { return !s.full.empty() || s.closing; };
        if (!work()) {
            if (s.current.isEmpty())
                s.wake.wait(lock, [&] { return work() || !s.current.isEmpty(); });
            if (!work() && !s.current.isEmpty())
                s.wake.wait_until(lock, s.firstQueued + s.limits.flushInterval, work);
        }
        std::vector<QByteArray> batch;
        while (!s.full.empty()) {
            batch.push_back(std::move(s.full.front()));
            s.full.pop_front();
        }
        const bool due = s.closing || Clock::now() >= s.firstQueued + s.limits.flushInterval;
        if (due && !s.current.isEmpty()) {
            s.currentStart += s.current.size();
            batch.push_back(std::move(s.current));
            s.current = s.takeSpare();
        }
        if (batch.empty()) {
            if (s.closing)
                return;
            continue;
        }
        lock.unlock();
        int error = 0;
        qint64 done = 0;
        for (const QByteArray& buffer : batch) {
            if ((error = writeAll(s.fd, buffer.constData(), buffer.size(), written)))
                break;
            done += buffer.size();
        }
        lock.lock();
        if (error) {
            stop(error);
            std::function<void()> notify = s.notify;
            lock.unlock();
            if (notify)
                notify();
            return;
        }
        const qint64 left = queued.fetch_sub(done, std::memory_order_relaxed) - done;
        for (QByteArray& buffer : batch) {
            if (s.spare.size() < 2 && buffer.capacity() <= 2 * s.limits.bufferSize) {
                buffer.resize(0);
                s.spare.push_back(std::move(buffer));
            }
        }
        if (lag.load(std::memory_order_relaxed) && left <= s.limits.lagLimit / 2) {
            lag.store(false, std::memory_order_relaxed);
            if (std::function<void()> notify = s.notify) {
                lock.unlock();
                notify();
                lock.lock();
            }
        }
    }
}

// With the mutex held: the capture ends here, and nothing queued is kept.
void CaptureWriter::stop(int error)
{
    Shared& s = *shared;
    s.message = stopText(error, filePath);
    halted.store(true, std::memory_order_release);
    s.full.clear();
    s.current.clear();
    s.spare.clear();
    s.events.clear();
    s.eventBytes = 0;
    queued.store(0, std::memory_order_relaxed);
    lag.store(false, std::memory_order_relaxed);
}
