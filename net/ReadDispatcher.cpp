// Data-available events, repeated while the handler keeps reading.
#include "net/ReadDispatcher.h"

#include <QPointer>
#include <QTimer>

ReadDispatcher::ReadDispatcher(QObject* owner, Source source, std::function<void()> raise,
                               std::function<bool()> pending)
    : owner(owner), source(source), raise(std::move(raise)), pending(std::move(pending))
{}

void ReadDispatcher::dispatch()
{
    if (paused) return;
    run(BytesPerTurn);
}

void ReadDispatcher::drain()
{
    run(0);
}

void ReadDispatcher::setPaused(bool pause)
{
    if (paused == pause) return;
    paused = pause;
    if (!paused) continueNextTurn();
}

void ReadDispatcher::noteRead(qint64 bytes)
{
    readHappened = true;
    // Each read costs at least what logging a short block does, so that a
    // flood of tiny or empty datagrams cannot fill one turn with tens of
    // thousands of entries.
    delivered += qMax<qint64>(bytes, MinimumReadCost);
}

void ReadDispatcher::run(qint64 budget)
{
    // The handler may close the component or destroy it (deleteLater, or
    // directly): nothing of ours is touched once the owner is gone.
    const QPointer<QObject> alive(owner);
    const qint64 start = delivered;
    for (;;) {
        readHappened = false;
        raise();
        if (!alive) return;
        if (!readHappened || !pending()) return;
        if (budget > 0 && paused) return; // the handler held the reads back
        if (budget > 0 && delivered - start >= budget) {
            if (source == Source::Stream) continueNextTurn();
            return;
        }
    }
}

void ReadDispatcher::continueNextTurn()
{
    if (nextTurnQueued) return;
    nextTurnQueued = true;
    QTimer::singleShot(0, owner, [this] {
        nextTurnQueued = false;
        if (pending()) dispatch();
    });
}
