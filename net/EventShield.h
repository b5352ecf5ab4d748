// Keeps an exception thrown by an event handler out of Qt's event loop,
// which cannot carry one: the component recovers instead (aborts the
// socket), as it does for any failure inside a socket event.
#pragma once

template <typename Work, typename Recover> void shieldEvent(Work&& work, Recover&& recover) noexcept
{
    try {
        work();
    } catch (...) {
        try {
            recover();
        } catch (...) {
            // A handler of the recovery's own events failed too: nothing is left to undo.
        }
    }
}
