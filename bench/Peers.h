// The peers the benchmark points at the window, each on a thread of its own
// with plain blocking sockets on 127.0.0.1, so that the GUI thread has the
// event loop to itself.
#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Listens on a free loopback port; the first client to connect gets the
// payload stream in writes of random size, then the link is closed.
class TcpStreamServer
{
public:
    explicit TcpStreamServer(qint64 total, uint64_t seed = 1);
    ~TcpStreamServer();
    quint16 port() const { return listenPort; }
    void start();
    void join();
    double connectedAtMs() const { return connectedAt; }

private:
    void run();
    int listener = -1;
    quint16 listenPort = 0;
    qint64 total;
    uint64_t seed;
    double connectedAt = 0;
    std::thread thread;
};

// Connects to a loopback port (retrying while nothing listens yet) and sends
// the payload stream, then closes.
class TcpStreamClient
{
public:
    TcpStreamClient(quint16 port, qint64 total, uint64_t seed = 1);
    ~TcpStreamClient();
    void start();
    void join();
    double connectedAtMs() const { return connectedAt; }

private:
    void run();
    quint16 port;
    qint64 total;
    uint64_t seed;
    std::atomic<double> connectedAt{0};
    std::thread thread;
};

// The datagram of a given sequence number: its number in 8 hex digits, then
// printable filler, never CR or LF, so every datagram logs as one line.
QByteArray datagramFor(uint32_t sequence, int size);

// Sends `count` datagrams of `size` bytes to a loopback port as fast as the
// window logs them: at most `window` ahead of the count it reports in
// `logged`, so that the rate is the window's and not the kernel's drops.
class UdpBlaster
{
public:
    UdpBlaster(quint16 port, int size, int count, const std::atomic<qint64>* logged, int window);
    ~UdpBlaster();
    void start();
    void stop() { stopped = true; }
    void join();
    double finishedAtMs() const { return finishedAt; }

private:
    void run();
    std::atomic<bool> stopped{false};
    quint16 port;
    int size;
    int count;
    const std::atomic<qint64>* logged;
    int window;
    std::atomic<double> finishedAt{0};
    std::thread thread;
};

// The 1 KB a crowd client sends: its index in 8 hex digits, then filler.
QByteArray crowdMessageFor(int index);

// `count` TCP clients: all connect and stay; on go() each sends its 1 KB and
// leaves. A client connects only while fewer than 4 are waiting to be
// accepted (`accepted` is the server's count), so that the window, not the
// kernel's queue, sets the pace.
class ClientCrowd
{
public:
    ClientCrowd(quint16 port, int count, const std::atomic<qint64>* accepted);
    ~ClientCrowd();
    void start();
    void go();
    void join();
    bool failed() const { return failure; }

private:
    void run();
    quint16 port;
    int count;
    const std::atomic<qint64>* accepted;
    std::atomic<bool> released{false};
    std::atomic<bool> failure{false};
    std::thread thread;
};
