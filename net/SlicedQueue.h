// Work that arrives in bursts, done over turns of the event loop: each turn
// handles items in order for a bounded time and leaves the rest to the next
// turn, so that thousands of clients arriving or leaving at once do not
// hold the window up.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

template <typename T> class SlicedQueue
{
public:
    // owner: nothing more is done once it is gone (a handler may destroy it,
    // and the queue with it).
    SlicedQueue(QObject* owner, qint64 nsPerTurn, std::function<void(const T&)> handle)
        : owner(owner), nsPerTurn(nsPerTurn), handle(std::move(handle))
    {
        timer.setSingleShot(true);
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, owner, [this] { runTurn(); });
    }

    void push(T item)
    {
        items.append(std::move(item));
        if (!timer.isActive()) timer.start();
    }
    // What waits, taken out of the queue.
    QList<T> takeAll()
    {
        timer.stop();
        ++takes;
        return std::exchange(items, {});
    }

private:
    void runTurn()
    {
        const QPointer<QObject> alive(owner);
        QElapsedTimer turn;
        turn.start();
        const quint64 taken = takes;
        qsizetype done = 0;
        while (done < items.size() && turn.nsecsElapsed() < nsPerTurn) {
            const T item = items.at(done++);
            handle(item);
            if (!alive || takes != taken) return; // gone, or the queue was emptied
        }
        items.remove(0, done);
        if (!items.isEmpty()) timer.start();
    }

    QObject* owner;
    qint64 nsPerTurn;
    std::function<void(const T&)> handle;
    QList<T> items;
    QTimer timer;
    quint64 takes = 0;
};
