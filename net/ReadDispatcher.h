// Raises a component's data-available event and raises it again, within the
// same dispatch, while the handler's last read succeeded and bytes remain.
// A byte budget per turn of the event loop keeps a flood from freezing the
// window. Past it, a stream's rest is raised on the next turn by a timer,
// because Qt does not signal data it has already buffered a second time.
// Datagrams wait in the kernel, not in a buffer of ours: the socket's
// notifier reports them again on the next turn while any is left, and it
// alone resumes.
#pragma once

#include <QObject>
#include <functional>

class ReadDispatcher
{
public:
    static constexpr qint64 BytesPerTurn = 64 * 1024;
    // What one read counts against the budget at the least (an empty
    // datagram is one read, and one entry in the log).
    static constexpr qint64 MinimumReadCost = 64;
    // The most Qt buffers per TCP socket: big enough for a burst, small
    // enough that a flooding sender is slowed by the kernel's window
    // instead of filling our memory.
    static constexpr qint64 TcpReadBufferSize = 128 * 1024;

    // What the socket read delivers.
    enum class Source { Stream, Datagrams };

    // owner: the component (nothing is raised once it is gone); raise
    // raises its event, through the component's guard; pending tells whether
    // bytes (or datagrams) are still waiting to be read.
    ReadDispatcher(QObject* owner, Source source, std::function<void()> raise,
                   std::function<bool()> pending);

    // On arrival of data: raises at least once, within the budget.
    void dispatch();
    // When the link ends: raises while the handler reads and bytes remain,
    // with no budget, so everything left is delivered before the close.
    void drain();
    // Called by the component's read operations after a successful read.
    void noteRead(qint64 bytes);
    // A stream's reads held back (nothing is raised on arrival) and let go
    // again: what waits is raised on the next turn. A drain at the link's
    // end still delivers everything.
    void setPaused(bool paused);

private:
    void run(qint64 budget);
    void continueNextTurn();

    QObject* owner;
    Source source;
    std::function<void()> raise;
    std::function<bool()> pending;
    bool readHappened = false;
    bool nextTurnQueued = false;
    bool paused = false;
    qint64 delivered = 0;
};
