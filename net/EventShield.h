// The one guard of a socket component's events. The component raises each
// of its events through it, and nothing else guards them: a handler that
// throws must not unwind into the component or into Qt's event loop, which
// cannot carry an exception. The component recovers instead (aborts
// itself), as it does for any failure inside a socket event.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

class EventShield
{
public:
    // owner: the component whose events are raised; abort: how it recovers
    // (empty: it has nothing to undo).
    EventShield(QObject* owner, std::function<void()> abort)
        : component(owner), abort(std::move(abort))
    {}

    QObject* owner() const { return component; }

    // Raises one event (event() emits it, running its handlers). When a handler throws, the
    // component is aborted, unless a handler destroyed it meanwhile; should
    // the recovery throw too, nothing is left to undo.
    template <typename Event> void raise(Event&& event) const noexcept
    {
        const QPointer<QObject> alive(component);
        try {
            event();
        } catch (...) {
            try {
                if (alive && abort) abort();
            } catch (...) {
            }
        }
    }

private:
    QObject* component;
    std::function<void()> abort;
};
