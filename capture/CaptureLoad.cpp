/*
 * Moves a capture into its feeds in bounded turns on the owner's thread while a worker thread
 * walks ahead. Each finished step is taken into the reader, starts the next one and asks for a
 * turn, which moves the feeds' cursors towards the last entry walked. A cursor finishes once the
 * walk has ended and it has caught up; finished() is emitted when that holds for both the log and
 * the extra feed.
 */
#include "capture/CaptureLoad.h"

#include <QThread>
#include <QTimer>

// The capture's own log: every entry as it is, pointing into the mapping.
class CaptureLoad::LogFeed : public CaptureFeed
{
public:
    LogFeed(TrafficLog& log, TrafficLog::Keeper keeper) : log(log), keeper(std::move(keeper)) {}
    void add(const CaptureEntry& entry) override
    {
        log.appendEntry(entry.kind, peerOf(entry), entry.bytes, entry.timeMicros, keeper);
    }
    void addEvent(const LinkEvent& event) override
    {
        log.appendEvent(event.kind, event.text, event.timeMicros);
    }

private:
    TrafficLog& log;
    TrafficLog::Keeper keeper;
};

// finished() comes from a later turn even when the first walk reaches the end, so a caller can
// still connect to it after construction.
CaptureLoad::CaptureLoad(std::shared_ptr<CaptureReader> reader, TrafficLog& log, QObject* parent)
    : QObject(parent), source(std::move(reader)),
      logFeed(std::make_unique<LogFeed>(log, source)), main{logFeed.get()}
{
    source->walk(FirstWalk);
    advance(main);
    walkOn();
    scheduleTurn();
}

CaptureLoad::~CaptureLoad()
{
    if (worker) {
        worker->wait();
        delete worker;
    }
}

void CaptureLoad::setExtraFeed(CaptureFeed* feed)
{
    extra = feed ? std::make_unique<Cursor>(Cursor{feed}) : nullptr;
    reportedDone = false;
    scheduleTurn();
}

bool CaptureLoad::done() const
{
    return source->end() != CaptureEnd::More && main.finished && (!extra || extra->finished);
}

// One step of the walk on a worker thread; the reader takes it in here,
// on the owner's thread, and the next step starts.
void CaptureLoad::walkOn()
{
    if (worker || source->end() != CaptureEnd::More) return;
    // Shared with the finished handler, which reads it only after the thread has ended, so it
    // needs no lock.
    auto step = std::make_shared<CaptureWalk>(source->nextWalk());
    std::shared_ptr<const CaptureReader> reader = source;
    worker = QThread::create([reader, step] { reader->walk(*step, StepWalk); });
    connect(worker, &QThread::finished, this, [this, step] {
        worker->deleteLater();
        // Cleared before walkOn(), which starts nothing while a worker is set.
        worker = nullptr;
        source->take(std::move(*step));
        walkOn();
        scheduleTurn();
    });
    worker->start();
}

void CaptureLoad::scheduleTurn()
{
    if (turnPending) return;
    turnPending = true;
    QTimer::singleShot(0, this, [this] {
        turnPending = false;
        turn();
    });
}

void CaptureLoad::turn()
{
    bool fed = advance(main);
    // advance() stands first, so the extra feed moves even when the main one fed.
    if (extra) fed = advance(*extra) || fed;
    if (fed) emit logged();
    const bool behind =
        main.next < source->entryCount() || (extra && extra->next < source->entryCount());
    if (behind) {
        scheduleTurn();
        return;
    }
    if (done() && !reportedDone) {
        reportedDone = true;
        emit finished();
    }
}

bool CaptureLoad::advance(Cursor& cursor)
{
    const qint64 end = source->entryCount();
    qint64 bytes = 0;
    const qint64 first = cursor.next;
    // The limits are tested before an entry, so one larger than TurnBytes still goes through
    // whole: of three 5 MiB entries, two go in this turn and the third in the next.
    while (cursor.next < end && cursor.next - first < TurnEntries && bytes < TurnBytes) {
        feedEvents(cursor, *source, cursor.next);
        const CaptureEntry entry = source->entry(cursor.next++);
        bytes += entry.bytes.size();
        cursor.feed->add(entry);
    }
    const size_t eventsBefore = cursor.nextEvent;
    // Events after the last entry walked have no entry to bring them along, so they are fed and
    // counted here.
    if (cursor.next == end) feedEvents(cursor, *source, end);
    if (!cursor.finished && cursor.next == end && source->end() != CaptureEnd::More) {
        cursor.feed->finish();
        cursor.finished = true;
        return true;
    }
    return cursor.next > first || cursor.nextEvent > eventsBefore;
}

void CaptureLoad::feedEvents(Cursor& cursor, const CaptureReader& reader, qint64 entry)
{
    const std::vector<LinkEvent>& events = reader.events();
    while (cursor.nextEvent < events.size() && events[cursor.nextEvent].entry <= entry)
        cursor.feed->addEvent(events[cursor.nextEvent++]);
}
