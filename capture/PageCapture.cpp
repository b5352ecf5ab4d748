#include "capture/PageCapture.h"

#include "capture/CaptureFolder.h"
#include "log/EntryTimes.h"

#include <QDateTime>
#include <QThreadPool>
#include <QTimer>

namespace {
// Written bytes are moved at least this often, and at once past MoveEvery.
constexpr int MoveIntervalMs = 250;
constexpr qint64 MoveEvery = qint64(2) << 20;
} // namespace

PageCapture::PageCapture(const QString& pageName, TrafficLog& log)
    : pageName(pageName), log(log), notices(std::make_unique<QObject>())
{
    auto* timer = new QTimer;
    timer->setInterval(MoveIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [this] { moveWritten(); });
    moveTimer.reset(timer);
    auto* cutLook = new QTimer;
    cutLook->setInterval(CutLookMs);
    QObject::connect(cutLook, &QTimer::timeout, [this] { lookForCut(); });
    cutTimer.reset(cutLook);
}

PageCapture::~PageCapture()
{
    writer.reset(); // its thread ends here, so no notice comes after us
    readFile.close();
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
    paused = false;
    lastLink = {}; // the ids were the writer before's

    const CaptureFolder::Prepared place = CaptureFolder::prepare(folder);
    if (!place.ok) {
        stopReported = true;
        if (stopped) stopped(QStringLiteral("Capture not started: %1").arg(place.error));
        return {};
    }
    if (!place.notice.isEmpty() && folderNotice) folderNotice(place.notice);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writer =
        std::make_unique<CaptureWriter>(CaptureFolder::newCapturePath(place.path, pageName, now),
                                        pageName.toUtf8(), nowMicros(), limits_);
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
    if (!writer) return {};
    // The file just made, for its maps.
    readFile = MappedFile(writer->path());
    static_cast<QTimer*>(cutTimer.get())->start();
    return writer->path();
}

void PageCapture::stop()
{
    paused = false;
    if (!writer) return;
    forgetUnmoved();
    if (!writer) return; // it was cut underneath, and said so
    readFile.close();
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
CaptureEntry PageCapture::entryOf(const CaptureLink& link, const PeerText& peer, EntryKind kind,
                                  qint64 timeMicros, const QByteArray& bytes, qint64 logEntry,
                                  const CaptureWriter::Keeper*& keeper) const
{
    CaptureEntry entry{link, kind, timeMicros, peer.text, bytes};
    keeper = nullptr;
    if (logEntry != log.endEntry() - 1) return entry;
    const char* data = nullptr;
    qint64 size = 0;
    const CaptureWriter::Keeper& kept = log.lastEntryKept(data, size);
    if (size == 0 || size != entry.bytes.size() || !kept) return entry;
    entry.bytes = QByteArrayView(data, size);
    keeper = &kept;
    return entry;
}

void PageCapture::append(const CaptureLink& link, const PeerText& peer, EntryKind kind,
                         qint64 timeMicros, const QByteArray& bytes, qint64 logEntry)
{
    if (!writer) return;
    const CaptureWriter::Keeper* keeper = nullptr;
    const CaptureEntry entry = entryOf(link, peer, kind, timeMicros, bytes, logEntry, keeper);
    if (link.serial == 0 || link.serial != lastLink.serial || !lastLink.peer.same(peer)) {
        lastLink.serial = link.serial;
        lastLink.peer.remember(peer);
        lastLink.id = writer->link(entry);
    }
    static const CaptureWriter::Keeper none;
    const qint64 offset = writer->append(lastLink.id, entry, keeper ? *keeper : none);
    if (offset >= 0) queued(offset, kind, bytes.size(), logEntry);
    if (offset < 0 || (!lagReported && writer->lagging())) check();
}

void PageCapture::appendDatagram(const CaptureLink& link, const PeerText& peer, qint64 timeMicros,
                                 const QByteArray& bytes, qint64 logEntry)
{
    if (!writer) return;
    const CaptureWriter::Keeper* keeper = nullptr;
    const CaptureEntry entry =
        entryOf(link, peer, EntryKind::Receive, timeMicros, bytes, logEntry, keeper);
    static const CaptureWriter::Keeper none;
    const qint64 offset = writer->tryAppend(entry, keeper ? *keeper : none);
    if (offset >= 0) {
        queued(offset, EntryKind::Receive, bytes.size(), logEntry);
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
    dropUnmoved();
}

// The entries not moved yet keep their bytes in the log, for good.
void PageCapture::dropUnmoved()
{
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
    // Bytes moved into a file cut underneath would be lost with it: looked
    // at once per run moved, by the file's length alone. A cut the writer
    // has written past again leaves a hole instead, which the look every
    // CutLookMs finds: the system's look for a hole waits for the writer's
    // write in progress, and once per move it cost a flood a tenth of its
    // speed.
    if (unmovedFrom < unmoved.size() &&
        unmoved[unmovedFrom].offset + unmoved[unmovedFrom].size <= written && fileShorter()) {
        lookForCut();
        return;
    }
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
    FileMap map = readFile.map(start, size_t(MapPieceSize + MapOverlap));
    if (!map.data()) return nullptr;
    pieceBase = map.data();
    auto mappedPiece = std::make_shared<MappedPiece>();
    mappedPiece->map = std::move(map);
    mappedPiece->capture = generation;
    mappedPiece->path = writer->path();
    std::erase_if(pieces, [](const std::weak_ptr<MappedPiece>& p) { return p.expired(); });
    pieces.push_back(mappedPiece);
    piece = std::move(mappedPiece);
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
        if (!writer) return; // it was cut underneath, and said so
        readFile.close();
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
    if (isOn() && !writer->appendEvent(event)) check();
}

// The page marks the pause in its log and the capture, before it and after.
void PageCapture::pause()
{
    if (writer) paused = true;
}

void PageCapture::resume()
{
    paused = false;
}

// The writer writes on at its place in a file cut to nothing: the file
// grows again with a hole where the bytes were, read as zeros without a
// fault. A file this page wrote has no hole before its end otherwise.
bool PageCapture::fileCut() const
{
    if (fileShorter()) return true;
    if (!writer || !readFile.isOpen()) return false;
    const qint64 written = writer->writtenBytes();
    const qint64 hole = readFile.firstHole();
    return hole >= 0 && hole < written;
}

// Shorter than what was written to it: cut, and not written past again yet.
bool PageCapture::fileShorter() const
{
    if (!writer || !readFile.isOpen()) return false;
    const qint64 written = writer->writtenBytes(); // before the size: it only grows
    const qint64 length = readFile.length();
    return length >= 0 && length < written;
}

bool PageCapture::lookForCut()
{
    const bool cut = fileCut();
    std::vector<std::shared_ptr<MappedPiece>> lost;
    QString lostPath;
    std::erase_if(pieces, [](const std::weak_ptr<MappedPiece>& p) { return p.expired(); });
    for (const std::weak_ptr<MappedPiece>& weak : pieces) {
        std::shared_ptr<MappedPiece> p = weak.lock();
        if (p && (p->map.damaged() || (cut && p->capture == generation))) {
            if (lostPath.isEmpty()) lostPath = p->path;
            lost.push_back(std::move(p));
        }
    }
    if (!cut && lost.empty()) {
        if (!writer && pieces.empty()) static_cast<QTimer*>(cutTimer.get())->stop();
        return false;
    }
    const bool current = writer && (cut || lostPath == writer->path());
    if (current) {
        // Nothing more is moved into the file.
        dropUnmoved();
        lostPath = writer->path();
    }
    qint64 entries = 0;
    for (const std::shared_ptr<MappedPiece>& p : lost)
        entries += log.loseBytesOf(p);
    lost.clear(); // unmapped here, unless the writer's queue still holds one
    const QString notice =
        QStringLiteral("The capture %1 was cut by another program: the bytes of %2 shown from "
                       "it can no longer be read and show as missing (\"??\").")
            .arg(lostPath, entries == 1 ? QStringLiteral("1 entry")
                                        : QStringLiteral("%1 entries").arg(entries));
    if (current) {
        refusedBefore += writer->refused();
        readFile.close();
        finishOffThread();
        if (lagReported) {
            lagReported = false;
            if (lagChanged) lagChanged(false);
        }
        if (!stopReported) {
            stopReported = true;
            if (stopped)
                stopped(
                    QStringLiteral("%1 Capture stopped; Clear starts a new capture.").arg(notice));
        }
    } else if (entries > 0 && stopped) {
        stopped(notice);
    }
    if (entries > 0 && bytesLost) bytesLost();
    return true;
}
