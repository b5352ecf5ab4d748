// A crowd of TCP clients in a process of its own, so that its descriptors and
// the window's each fit the open-file limit: the benchmark's process starts
// it (orvanel-bench --crowd <port> <count> <file>) and both sides meet in a
// small shared file. Each client connects and stays, checks the greeting the
// server page sends it, and on "go" sends its 1 KB and leaves, all one after
// another as fast as the system takes them.
#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>

struct CrowdShared
{
    std::atomic<qint64> accepted{0}; // the window's count, so the crowd keeps the queue short
    std::atomic<int> go{0};          // set by the window's side: send and leave
    std::atomic<int> connected{0};
    std::atomic<int> greeted{0};    // clients whose greeting came whole
    std::atomic<int> misgreeted{0}; // clients that got bytes other than their greeting
    std::atomic<int> failed{0};
    std::atomic<int> finished{0};
};
static_assert(std::atomic<qint64>::is_always_lock_free);

// What the server page sends the client whose local port is port.
QByteArray crowdGreetingFor(quint16 port);

// The crowd's side: runs the crowd against 127.0.0.1:port; 0 when it ran.
int crowdMain(quint16 port, int count, const QString& sharedFile);

// Maps the shared file (created at the right size when create is set).
CrowdShared* mapCrowdShared(const QString& sharedFile, bool create);
