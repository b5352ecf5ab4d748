// The epoll set, its notifier and the turn that hands out readiness.
#include "SocketPoller.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Read from the set at most this many at a time; those left ready come again.
constexpr int EventsPerWait = 64;

quint32 epollEventsOf(int interest)
{
    quint32 events = 0;
    if (interest & SocketPoller::Readable) events |= EPOLLIN | EPOLLRDHUP;
    if (interest & SocketPoller::Writable) events |= EPOLLOUT;
    return events;
}
#endif

} // namespace

bool SocketPoller::available()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

SocketPoller::SocketPoller()
{
#ifdef Q_OS_LINUX
    set = ::epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return;
    notifier = std::make_unique<QSocketNotifier>(set, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { turn(); });
#endif
}

SocketPoller::~SocketPoller()
{
    notifier.reset();
#ifdef Q_OS_LINUX
    if (set >= 0) ::close(set);
#endif
}

quint64 SocketPoller::add(qintptr descriptor, int interest, Handler handler)
{
#ifdef Q_OS_LINUX
    if (set < 0) return 0;
    const quint64 key = nextKey++;
    epoll_event event{};
    event.events = epollEventsOf(interest);
    event.data.u64 = key;
    if (::epoll_ctl(set, EPOLL_CTL_ADD, int(descriptor), &event) != 0) return 0;
    watched.insert(key, {descriptor, interest, std::move(handler)});
    return key;
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(interest);
    Q_UNUSED(handler);
    return 0;
#endif
}

void SocketPoller::change(quint64 key, int interest)
{
#ifdef Q_OS_LINUX
    const auto found = watched.find(key);
    if (found == watched.end() || found->interest == interest) return;
    found->interest = interest;
    epoll_event event{};
    event.events = epollEventsOf(interest);
    event.data.u64 = key;
    ::epoll_ctl(set, EPOLL_CTL_MOD, int(found->descriptor), &event);
#else
    Q_UNUSED(key);
    Q_UNUSED(interest);
#endif
}

void SocketPoller::remove(quint64 key)
{
#ifdef Q_OS_LINUX
    const auto found = watched.find(key);
    if (found == watched.end()) return;
    ::epoll_ctl(set, EPOLL_CTL_DEL, int(found->descriptor), nullptr);
    watched.erase(found);
#else
    Q_UNUSED(key);
#endif
}

// Level-triggered: a socket handled only in part, or not reached before the
// turn's time ran out, is reported again on the next turn.
void SocketPoller::turn()
{
#ifdef Q_OS_LINUX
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
#endif
}
