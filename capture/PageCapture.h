// PageCapture: the capture file of one page. Everything the page logs is
// handed to a CaptureWriter, whose own thread writes it; a new file starts at
// each start() (the program's start, each Clear, capturing turned on in
// another folder), and the file before it is finished off the window thread.
// Capturing turned off and on again pauses and resumes the same file, each
// marked in it by an event, so that the gap the panes hold and the file
// lacks is seen where it is.
//
// What the window learns, always on its own thread: the writer lags (a TCP
// page then holds its reads back) and has caught up again; the capture
// stopped (a full disk: one notice per capture); a datagram could not be
// kept (counted, never dropped in silence).
//
// Memory: once the writer has put an entry's bytes in the file, the page's
// log is pointed at them in a read-only map of the file (pieces of
// MapPieceSize, each shared by the entries in it) and lets its own copy go,
// so a long flood costs the window the log's index, not its bytes.
//
// A capture cut by another program (truncated to free disk space) while the
// log points into it does not end the program: the map reads zeros where
// the file was cut (MappingGuard), the page finds that out within
// CutLookMs and the log's entries that pointed there show as missing
// (TrafficLog::loseBytesOf); the capture stops, said once, and the next
// start() (Clear) makes a new one. The map is made from the file the writer
// made, opened once, so a file renamed or deleted under the page changes
// nothing, and another file put in its place is never read.
#pragma once

#include "capture/CaptureEntry.h"
#include "capture/CaptureLink.h"
#include "capture/CaptureWriter.h"
#include "capture/MappedFile.h"
#include "log/TrafficLog.h"
#include "traffic/PeerText.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class PageCapture
{
public:
    static constexpr qint64 MapPieceSize = qint64(64) << 20;
    // A piece maps this much more, so that an entry starting in it ends in
    // it too; a longer entry keeps its bytes in the log.
    static constexpr qint64 MapOverlap = qint64(2) << 20;
    // How often the file is looked at for a cut.
    static constexpr int CutLookMs = 250;

    // pageName names the files ("Client", "Server"); log is the page's,
    // whose entries are moved to the file once written.
    PageCapture(const QString& pageName, TrafficLog& log);
    // Writes what is queued, then closes the file.
    ~PageCapture();
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    // A new capture in folder (made if missing; links followed, into the
    // user's own folders only); the current one, if any, is
    // closed off the window thread. A capture that cannot start reports so
    // as a stop does. Returns the new file's path, empty when none started.
    QString start(const QString& folder);
    // No capture from now on; the current one is closed off the window thread.
    void stop();
    // Nothing more is captured until resume(); the file stays open (the
    // page marks the pause in it: "capture paused", then "capture resumed").
    void pause();
    void resume();
    bool isPaused() const { return writer && paused; }
    // Taking entries: started and not paused.
    bool isOn() const { return writer && !paused; }
    // The file of the capture started last, paused or not; empty when none.
    QString path() const;

    // The sizes and times the writer of the next start() works with.
    void setLimits(const CaptureWriter::Limits& limits) { limits_ = limits; }

    // An entry kept whatever the queue: TCP traffic (the page holds its
    // reads back while lagging) and sends, logged on link with peer naming
    // the peer. logEntry: its number in the log. The link's fields are
    // handed to the writer once for a TCP link's entries, not for each one.
    // (The texts come as arrays, not views: docs/performance.md on a value
    // read back wider than it was written.)
    void append(const CaptureLink& link, const PeerText& peer, EntryKind kind, qint64 timeMicros,
                const QByteArray& bytes, qint64 logEntry);
    // A datagram received on link from peer, refused and counted when the
    // queue is full.
    void appendDatagram(const CaptureLink& link, const PeerText& peer, qint64 timeMicros,
                        const QByteArray& bytes, qint64 logEntry);
    // A link event, before the entries after it.
    void appendEvent(const LinkEvent& event);
    // Points the log at the bytes the writer has put in the file so far.
    void moveWritten();

    bool lagging() const { return lagReported; }
    qint64 queuedBytes() const { return writer ? writer->queuedBytes() : 0; }
    // Datagrams not kept since the program started, over all its captures.
    qint64 datagramsNotCaptured() const;

    // Set by the window.
    std::function<void(bool lagging)> lagChanged;
    std::function<void(const QString& notice)> stopped;
    // The folder is used, but something about it is worth knowing (others can read it).
    std::function<void(const QString& notice)> folderNotice;
    std::function<void()> notCapturedChanged;
    // Entries of the log lost their bytes (and show as missing now).
    std::function<void()> bytesLost;

    // Looks whether the file was cut under the log now (also done every
    // CutLookMs); true when it was.
    bool lookForCut();

private:
    // A piece of the capture mapped, watched for a cut underneath.
    struct MappedPiece
    {
        FileMap map;
        quint64 capture = 0; // the generation of the capture it is of
        QString path;
    };
    bool fileCut() const;
    bool fileShorter() const;

    void check();
    void finishOffThread();
    void forgetUnmoved();
    void dropUnmoved();
    void queued(qint64 offset, EntryKind kind, qint64 size, qint64 logEntry);
    // The entry to write, its bytes where the log keeps them when it does
    // (their keeper then set).
    CaptureEntry entryOf(const CaptureLink& link, const PeerText& peer, EntryKind kind,
                         qint64 timeMicros, const QByteArray& bytes, qint64 logEntry,
                         const CaptureWriter::Keeper*& keeper) const;
    // The bytes at offset of the file, in the piece mapped for them; null
    // when it cannot be mapped.
    const char* mapped(qint64 offset);

    struct Unmoved
    {
        qint64 entry;
        qint64 offset;
        qint64 size;
    };

    // The link last appended on, as this capture's writer knows it.
    struct LinkMemo
    {
        quint64 serial = 0; // the link's (0: none, never matched)
        LastPeer peer;
        quint32 id = 0;
    };

    QString pageName;
    TrafficLog& log;
    LinkMemo lastLink;
    CaptureWriter::Limits limits_;
    std::unique_ptr<CaptureWriter> writer;
    // Receives the writer's notices, queued from its thread.
    std::unique_ptr<QObject> notices;
    quint64 generation = 0; // the capture the notices are about
    bool lagReported = false;
    bool stopReported = false;
    bool paused = false;
    qint64 refusedBefore = 0; // by the captures before this one

    // Entries queued whose bytes the log still holds, in file order, from
    // unmovedFrom on (a queue that reuses its room: no allocation per entry).
    std::vector<Unmoved> unmoved;
    size_t unmovedFrom = 0;
    qint64 unmovedBytes = 0;
    std::vector<const char*> moving; // the run of entries moved at once, reused
    std::unique_ptr<QObject> moveTimer;
    std::unique_ptr<QObject> cutTimer;
    MappedFile readFile; // the file the writer made, to map from
    // The pieces the log may still point into, of this capture and those
    // before it.
    std::vector<std::weak_ptr<MappedPiece>> pieces;
    qint64 pieceStart = -1;
    const char* pieceBase = nullptr;
    TrafficLog::Keeper piece;
};
