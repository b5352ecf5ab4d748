// The one guard for every socket event: keeps an exception thrown by an event
// handler out of Qt's event loop, which cannot carry one. The component
// recovers instead (aborts the socket), as it does for any failure inside a
// socket event.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

// Runs work for one event; when it throws, recover runs instead of the
// exception going on (and should the recovery throw too, nothing is left
// to undo).
template <typename Work, typename Recover> void shieldEvent(Work&& work, Recover&& recover) noexcept
{
    try {
        work();
    } catch (...) {
        try {
            recover();
        } catch (...) {
        }
    }
}

// A component's shield: its events run under shieldEvent, recovering by
// aborting the component while it still exists.
class EventShield
{
public:
    // owner: the component whose events are raised; abort: how it recovers
    // (empty: it has nothing to undo).
    EventShield(QObject* owner, std::function<void()> abort)
        : component(owner), abort(std::move(abort))
    {}

    QObject* owner() const { return component; }

    // Runs work for one event. When a handler throws, the component is
    // aborted, unless a handler destroyed it meanwhile.
    template <typename Work> void run(Work&& work) const noexcept
    {
        const QPointer<QObject> alive(component);
        shieldEvent(std::forward<Work>(work), [&] {
            if (alive && abort) abort();
        });
    }

    // Connects a signal of one of the component's sockets to work, run under
    // this shield; the connection ends with the component.
    template <typename Sender, typename Signal, typename Work>
    QMetaObject::Connection connect(Sender* sender, Signal signal, Work work) const
    {
        return QObject::connect(sender, signal, component, [shield = *this, work](auto... args) {
            shield.run([&] { work(args...); });
        });
    }

private:
    QObject* component;
    std::function<void()> abort;
};
