// CaptureLoad: fills traffic logs from a capture without ever making the
// window wait. The first part is walked and logged at once, so the first
// screen shows; the rest is walked on a worker thread in large steps and
// logged on the owner's thread in bounded turns, one per event-loop pass.
// Every entry is logged with its bytes where the capture maps them (the
// reader is the keeper), with the time from the file.
//
// Besides the capture's own log, feeds of another kind (a stream view) may
// be added at any time: each has its own place in the capture and catches
// up in the same bounded turns.
#pragma once

#include "capture/CaptureReader.h"
#include "log/TrafficLog.h"

#include <QObject>
#include <memory>
#include <vector>

class QThread;

// Takes the capture's entries in file order, from the first.
class CaptureFeed
{
public:
    virtual ~CaptureFeed() = default;
    virtual void add(const CaptureEntry& entry) = 0;
    // A link event, before the entry added after it; the capture's own log
    // takes them, a view of another kind may pass them over.
    virtual void addEvent(const LinkEvent&) {}
    // Every entry of the capture was added.
    virtual void finish() {}
};

class CaptureLoad : public QObject
{
    Q_OBJECT
public:
    // Bytes walked before the constructor returns, and per worker step.
    static constexpr qint64 FirstWalk = 256 << 10;
    static constexpr qint64 StepWalk = 32 << 20;
    // At most this much payload, or TurnEntries entries, per feed and turn.
    static constexpr qint64 TurnBytes = 8 << 20;
    static constexpr qint64 TurnEntries = 16384;

    // Logs the first part into log at once; the rest follows from the event loop.
    CaptureLoad(std::shared_ptr<CaptureReader> reader, TrafficLog& log, QObject* parent = nullptr);
    // Waits for a worker step under way (one step, bounded).
    ~CaptureLoad() override;

    // A feed that takes every entry from the first, in turns; nullptr removes it.
    void setExtraFeed(CaptureFeed* feed);
    // Walked to the end and every entry logged (and fed).
    bool done() const;
    const CaptureReader& reader() const { return *source; }

signals:
    // After a turn that logged (or fed) entries.
    void logged();
    // When done() turns true, and again after each change of feeds.
    void finished();

private:
    struct Cursor
    {
        CaptureFeed* feed;
        qint64 next = 0;
        size_t nextEvent = 0;
        bool finished = false;
    };
    class LogFeed;

    void walkOn();
    void scheduleTurn();
    void turn();
    bool advance(Cursor& cursor); // true when it fed anything
    // Feeds the events before entry (and at it).
    static void feedEvents(Cursor& cursor, const CaptureReader& reader, qint64 entry);

    std::shared_ptr<CaptureReader> source;
    std::unique_ptr<LogFeed> logFeed;
    Cursor main;
    std::unique_ptr<Cursor> extra;
    QThread* worker = nullptr;
    bool turnPending = false;
    bool reportedDone = false;
};
