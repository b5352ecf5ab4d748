#include "PageCapture.h"

#include "CaptureFolder.h"

#include <QDateTime>
#include <QFile>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Written bytes are moved at least this often, and at once past MoveEvery.
constexpr int MoveIntervalMs = 250;
constexpr qint64 MoveEvery = qint64(2) << 20;
} // namespace

CaptureAddress captureAddressOf(const QHostAddress& address, quint16 port)
{
    CaptureAddress end;
    end.port = port;
    // By its protocol: Qt would read "::" as 0.0.0.0 too, and give a link
    // from the IPv6 wildcard two ends of different families.
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        const quint32 ip4 = address.toIPv4Address();
        end.family = 4;
        for (int i = 0; i < 4; ++i)
            end.bytes[size_t(i)] = quint8(ip4 >> (24 - 8 * i));
        return end;
    }
    const Q_IPV6ADDR ip6 = address.toIPv6Address();
    static constexpr quint8 mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ip6.c, mapped, sizeof mapped) == 0) {
        end.family = 4;
        std::memcpy(end.bytes.data(), ip6.c + 12, 4);
        return end;
    }
    end.family = 6;
    std::memcpy(end.bytes.data(), ip6.c, 16);
    return end;
}

PageCapture::PageCapture(const QString& pageName, TrafficLog& log)
    : pageName(pageName), log(log), notices(std::make_unique<QObject>())
{
    auto* timer = new QTimer;
    timer->setInterval(MoveIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [this] { moveWritten(); });
    moveTimer.reset(timer);
}

PageCapture::~PageCapture()
{
    writer.reset(); // its thread ends here, so no notice comes after us
}

QString PageCapture::path() const
{
    return writer ? writer->path() : QString();
}

QString PageCapture::start(const QString& folder)
{
    stop();
    ++generation;
    stopReported = false;
    lastLink = {}; // the ids were the writer before's

    QString error;
    if (!CaptureFolder::prepare(folder, &error)) {
        stopReported = true;
        if (stopped) stopped(QStringLiteral("Capture not started: %1").arg(error));
        return {};
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    writer = std::make_unique<CaptureWriter>(CaptureFolder::newCapturePath(folder, pageName, now),
                                             pageName.toUtf8(), micros, limits_);
    // From the writer's thread: look again on ours.
    QObject* receiver = notices.get();
    const quint64 capture = generation;
    writer->setNotify([this, receiver, capture] {
        QMetaObject::invokeMethod(
            receiver,
            [this, capture] {
                if (capture == generation) check();
            },
            Qt::QueuedConnection);
    });
    check(); // a file that could not be made stops it at once
    return writer ? writer->path() : QString();
}

void PageCapture::stop()
{
    if (!writer) return;
    forgetUnmoved();
    refusedBefore += writer->refused();
    finishOffThread();
    if (lagReported) {
        lagReported = false;
        if (lagChanged) lagChanged(false);
    }
}

// What is queued is written on a pool thread, so that a slow disk never
// holds the window; the pool waits for it before the program ends.
void PageCapture::finishOffThread()
{
    writer->setNotify({}); // its notices are about a capture gone
    std::shared_ptr<CaptureWriter> old(writer.release());
    QThreadPool::globalInstance()->start([old] { old->close(); });
}

// The writer reads the bytes the log keeps, on its own thread, rather than
// the page copying them for it: the log's chunk stays while it does.
const CaptureWriter::Keeper& PageCapture::keeperOf(CaptureEntry& entry, qint64 logEntry) const
{
    static const CaptureWriter::Keeper none;
    if (logEntry != log.endEntry() - 1) return none;
    const char* data = nullptr;
    qint64 size = 0;
    const CaptureWriter::Keeper& keeper = log.lastEntryKept(data, size);
    if (size == 0 || size != entry.bytes.size()) return none;
    entry.bytes = QByteArrayView(data, size);
    return keeper;
}

void PageCapture::append(const LinkEnds& ends, const QByteArray& peerText, EntryKind kind,
                         qint64 timeMicros, const QByteArray& bytes, qint64 logEntry)
{
    if (!writer) return;
    CaptureEntry entry{kind, timeMicros, CaptureTransport::Tcp, {}, {}, ends.localOpened,
                       peerText, bytes};
    if (ends.serial == 0 || ends.serial != lastLink.serial || peerText != lastLink.peerText) {
        entry.transport = ends.protocol == Protocol::Udp ? CaptureTransport::Udp
                                                         : CaptureTransport::Tcp;
        entry.local = captureAddressOf(ends.localAddress, ends.localPort);
        entry.remote = captureAddressOf(ends.peerAddress, ends.peerPort);
        lastLink = {ends.serial, peerText, writer->link(entry)};
    }
    const qint64 size = entry.bytes.size();
    const CaptureWriter::Keeper& keeper = keeperOf(entry, logEntry);
    const qint64 offset = writer->append(lastLink.id, entry, keeper);
    if (offset >= 0) queued(offset, kind, size, logEntry);
    if (offset < 0 || (!lagReported && writer->lagging())) check();
}

void PageCapture::appendDatagram(const CaptureEntry& entry, qint64 logEntry)
{
    if (!writer) return;
    CaptureEntry toWrite = entry;
    const CaptureWriter::Keeper& keeper = keeperOf(toWrite, logEntry);
    const qint64 offset = writer->tryAppend(toWrite, keeper);
    if (offset >= 0) {
        queued(offset, entry.kind, entry.bytes.size(), logEntry);
        return;
    }
    if (writer->stopped())
        check();
    else if (notCapturedChanged)
        notCapturedChanged();
}

// What is in the file is moved there; the rest stays in the log's memory.
void PageCapture::forgetUnmoved()
{
    moveWritten();
    unmoved.clear();
    unmovedFrom = 0;
    unmovedBytes = 0;
    static_cast<QTimer*>(moveTimer.get())->stop();
    piece.reset();
    pieceBase = nullptr;
    pieceStart = -1;
}

// The log keeps no bytes of a send without echo, nor of an empty entry.
void PageCapture::queued(qint64 offset, EntryKind kind, qint64 size, qint64 logEntry)
{
    if (size == 0 || kind == EntryKind::SendLine || size > MapOverlap) return;
    if (unmovedFrom == unmoved.size()) static_cast<QTimer*>(moveTimer.get())->start();
    unmoved.push_back({logEntry, offset, size});
    unmovedBytes += size;
    if (unmovedBytes >= MoveEvery) moveWritten();
}

void PageCapture::moveWritten()
{
    if (!writer) return;
    const qint64 written = writer->writtenBytes();
    qint64 runFirst = 0;
    const auto flush = [&] {
        if (!moving.empty()) log.rehome(runFirst, moving, piece);
        moving.clear();
    };
    for (; unmovedFrom < unmoved.size(); ++unmovedFrom) {
        const Unmoved next = unmoved[unmovedFrom];
        if (next.offset + next.size > written) break;
        unmovedBytes -= next.size;
        if ((!moving.empty() && next.entry != runFirst + qint64(moving.size())) ||
            next.offset / MapPieceSize * MapPieceSize != pieceStart)
            flush();
        const char* at = mapped(next.offset);
        if (!at) continue; // stays in the log's own memory
        if (moving.empty()) runFirst = next.entry;
        moving.push_back(at);
    }
    flush();
    // What is moved makes room for what comes: all of it, or the front
    // once it is most of the queue.
    if (unmovedFrom == unmoved.size()) {
        unmoved.clear();
        unmovedFrom = 0;
        static_cast<QTimer*>(moveTimer.get())->stop();
    } else if (unmovedFrom > unmoved.size() / 2) {
        unmoved.erase(unmoved.begin(), unmoved.begin() + std::ptrdiff_t(unmovedFrom));
        unmovedFrom = 0;
    }
}

const char* PageCapture::mapped(qint64 offset)
{
    const qint64 inPiece = offset - pieceStart;
    if (pieceStart >= 0 && inPiece >= 0 && inPiece < MapPieceSize)
        return pieceBase ? pieceBase + inPiece : nullptr;
    const qint64 start = offset / MapPieceSize * MapPieceSize;
    piece.reset();
    pieceBase = nullptr;
    pieceStart = start;
    const int fd = ::open(QFile::encodeName(writer->path()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const size_t length = size_t(MapPieceSize + MapOverlap);
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, off_t(start));
    ::close(fd);
    if (base == MAP_FAILED) return nullptr;
    pieceBase = static_cast<const char*>(base);
    piece = TrafficLog::Keeper(
        base, [length](const void* p) { ::munmap(const_cast<void*>(p), length); });
    return pieceBase + (offset - start);
}

qint64 PageCapture::datagramsNotCaptured() const
{
    return refusedBefore + (writer ? writer->refused() : 0);
}

// The writer's state as it is now: lagging or not, stopped or not. A
// stopped capture is let go (its thread is done), once, with its notice.
void PageCapture::check()
{
    if (!writer) return;
    if (writer->stopped()) {
        forgetUnmoved();
        const QString notice = writer->stopMessage();
        refusedBefore += writer->refused();
        finishOffThread();
        if (lagReported) {
            lagReported = false;
            if (lagChanged) lagChanged(false);
        }
        if (!stopReported) {
            stopReported = true;
            if (stopped) stopped(notice);
        }
        return;
    }
    const bool lag = writer->lagging();
    if (lag == lagReported) return;
    lagReported = lag;
    if (lagChanged) lagChanged(lag);
}

void PageCapture::appendEvent(const LinkEvent& event)
{
    if (writer && !writer->appendEvent(event)) check();
}
