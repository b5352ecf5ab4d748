// The epoll set, its notifier and the turn that hands out readiness.
#include "net/SocketPoller.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Read from the set at most this many at a time; those left ready come again.
constexpr int EventsPerWait = 64;

quint32 epollEventsOf(int interest)
{
    quint32 events = 0;
    if (interest & SocketPoller::Readable) events |= EPOLLIN | EPOLLRDHUP;
    if (interest & SocketPoller::Writable) events |= EPOLLOUT;
    return events;
}

} // namespace

SocketPoller::SocketPoller()
{
    set = ::epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return;
    notifier = std::make_unique<QSocketNotifier>(set, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { turn(); });
}

SocketPoller::~SocketPoller()
{
    notifier.reset();
    if (set >= 0) ::close(set);
}

quint64 SocketPoller::add(qintptr descriptor, int interest, Handler handler)
{
    if (set < 0) return 0;
    const quint64 key = nextKey++;
    epoll_event event{};
    event.events = epollEventsOf(interest);
    event.data.u64 = key;
    if (::epoll_ctl(set, EPOLL_CTL_ADD, int(descriptor), &event) != 0) return 0;
    watched.insert(key, {descriptor, interest, std::move(handler)});
    return key;
}

void SocketPoller::change(quint64 key, int interest)
{
    const auto found = watched.find(key);
    if (found == watched.end() || found->interest == interest) return;
    found->interest = interest;
    epoll_event event{};
    event.events = epollEventsOf(interest);
    event.data.u64 = key;
    ::epoll_ctl(set, EPOLL_CTL_MOD, int(found->descriptor), &event);
}

void SocketPoller::remove(quint64 key)
{
    const auto found = watched.find(key);
    if (found == watched.end()) return;
    ::epoll_ctl(set, EPOLL_CTL_DEL, int(found->descriptor), nullptr);
    watched.erase(found);
}

// Level-triggered: a socket handled only in part, or not reached before the
// turn's time ran out, is reported again on the next turn.
void SocketPoller::turn()
{
    const std::shared_ptr<SocketPoller> keep = shared_from_this(); // a handler may let go of us
    // Not run again from an event loop a handler may open (a dialog): the
    // same sockets would be reported again while their handlers run.
    notifier->setEnabled(false);
    const auto resume = qScopeGuard([this] { notifier->setEnabled(true); });
    QElapsedTimer clock;
    clock.start();
    epoll_event events[EventsPerWait];
    for (;;) {
        const int count = ::epoll_wait(set, events, EventsPerWait, 0);
        if (count <= 0) return;
        for (int i = 0; i < count; ++i) {
            const auto found = watched.constFind(events[i].data.u64);
            if (found == watched.constEnd()) continue; // removed meanwhile
            const quint32 got = events[i].events;
            Ready ready;
            ready.readable = got & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR);
            ready.writable = got & EPOLLOUT;
            ready.failed = got & (EPOLLHUP | EPOLLERR);
            const Handler handler = found->handler; // the handler may remove itself
            handler(ready);
            if (clock.nsecsElapsed() >= TimePerTurnNs) return;
        }
        if (count < EventsPerWait) return;
    }
}
