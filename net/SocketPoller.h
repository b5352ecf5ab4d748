// One epoll set for many sockets, watched by a single socket notifier: Qt's
// event loop then polls one descriptor each turn, however many links are
// open. Each turn handles the ready sockets for a bounded time and leaves
// the rest to the next turn (the set stays readable while any is ready), so
// that painting and input get their turn when thousands of links are busy.
#pragma once

#include <QHash>
#include <QtGlobal>
#include <functional>
#include <memory>

class QSocketNotifier;

class SocketPoller : public std::enable_shared_from_this<SocketPoller>
{
public:
    // What a socket is watched for.
    enum Interest { Readable = 1, Writable = 2 };
    // What it became: readable also when the peer ended or reset the link.
    struct Ready
    {
        bool readable = false;
        bool writable = false;
        bool failed = false; // an error or a hang-up, reported whatever is watched
    };
    using Handler = std::function<void(Ready)>;

    // How long one turn of the event loop handles ready sockets.
    static constexpr qint64 TimePerTurnNs = 1'000'000;

    // Held by a shared pointer: the set stays while any of its sockets does.
    SocketPoller();
    ~SocketPoller();
    SocketPoller(const SocketPoller&) = delete;
    SocketPoller& operator=(const SocketPoller&) = delete;

    // Returns the socket's key in the set, 0 when it cannot be watched.
    quint64 add(qintptr descriptor, int interest, Handler handler);
    void change(quint64 key, int interest);
    // Nothing is reported for it afterwards, also not from a turn running.
    void remove(quint64 key);

private:
    void turn();

    struct Watched
    {
        qintptr descriptor;
        int interest;
        Handler handler;
    };
    int set = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QHash<quint64, Watched> watched;
    quint64 nextKey = 1;
};
