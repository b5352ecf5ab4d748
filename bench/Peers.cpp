#include "Peers.h"

#include "Measure.h"
#include "Stream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool sendAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void sendStream(int fd, qint64 total, uint64_t seed)
{
    PayloadStream stream(total, seed);
    const char* data = nullptr;
    qint64 size = 0;
    while (stream.next(&data, &size))
        if (!sendAll(fd, data, size)) break;
    ::shutdown(fd, SHUT_WR);
    // Wait for the reader to close its side, so nothing is cut by a reset.
    char sink[256];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
}

int connectWithRetry(quint16 port)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

QByteArray filler(uint32_t number, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    char head[16];
    std::snprintf(head, sizeof head, "%08x", number);
    for (int i = 0; i < size; ++i)
        bytes[i] = i < 8 ? head[i] : char(0x20 + (uint32_t(i) * 13) % 95);
    return bytes;
}

} // namespace

TcpStreamServer::TcpStreamServer(qint64 total, uint64_t seed) : total(total), seed(seed)
{
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
}

TcpStreamServer::~TcpStreamServer()
{
    join();
    if (listener >= 0) ::close(listener);
}

void TcpStreamServer::start()
{
    thread = std::thread([this] { run(); });
}

void TcpStreamServer::join()
{
    if (thread.joinable()) thread.join();
}

void TcpStreamServer::run()
{
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    connectedAt = nowMs();
    sendStream(fd, total, seed);
}

TcpStreamClient::TcpStreamClient(quint16 port, qint64 total, uint64_t seed)
    : port(port), total(total), seed(seed)
{}

TcpStreamClient::~TcpStreamClient()
{
    join();
}

void TcpStreamClient::start()
{
    thread = std::thread([this] { run(); });
}

void TcpStreamClient::join()
{
    if (thread.joinable()) thread.join();
}

void TcpStreamClient::run()
{
    const int fd = connectWithRetry(port);
    if (fd < 0) return;
    connectedAt = nowMs();
    sendStream(fd, total, seed);
}

QByteArray datagramFor(uint32_t sequence, int size)
{
    return filler(sequence, size);
}

UdpBlaster::UdpBlaster(quint16 port, int size, int count, const std::atomic<qint64>* logged,
                       int window)
    : port(port), size(size), count(count), logged(logged), window(window)
{}

UdpBlaster::~UdpBlaster()
{
    join();
}

void UdpBlaster::start()
{
    thread = std::thread([this] { run(); });
}

void UdpBlaster::join()
{
    if (thread.joinable()) thread.join();
}

void UdpBlaster::run()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = loopback(port);
    // Datagrams differ only in their number: patch it into one buffer.
    QByteArray datagram = datagramFor(0, size);
    qint64 dropped = 0; // datagrams taken as lost by the kernel, never to be logged
    for (int i = 0; i < count && !stopped; ++i) {
        // After 5 ms without progress the missing datagrams count as lost.
        const double since = nowMs();
        while (i - dropped - *logged >= window) {
            if (nowMs() - since > 5) {
                dropped = i - *logged - window + 1;
                break;
            }
            std::this_thread::yield();
        }
        char head[16];
        std::snprintf(head, sizeof head, "%08x", uint32_t(i));
        std::memcpy(datagram.data(), head, size_t(std::min(size, 8)));
        ::sendto(fd, datagram.constData(), size_t(size), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    finishedAt = nowMs();
    ::close(fd);
}

QByteArray crowdMessageFor(int index)
{
    return filler(uint32_t(index), 1024);
}

ClientCrowd::ClientCrowd(quint16 port, int count, const std::atomic<qint64>* accepted)
    : port(port), count(count), accepted(accepted)
{}

ClientCrowd::~ClientCrowd()
{
    released = true;
    join();
}

void ClientCrowd::start()
{
    thread = std::thread([this] { run(); });
}

void ClientCrowd::go()
{
    released = true;
}

void ClientCrowd::join()
{
    if (thread.joinable()) thread.join();
}

void ClientCrowd::run()
{
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        while (i - *accepted >= 4)
            std::this_thread::yield();
        const int fd = connectWithRetry(port);
        if (fd < 0) {
            failure = true;
            break;
        }
        sockets.push_back(fd);
    }
    while (!released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (size_t i = 0; i < sockets.size(); ++i) {
        const QByteArray message = crowdMessageFor(int(i));
        if (!sendAll(sockets[i], message.constData(), message.size())) failure = true;
        ::close(sockets[i]);
    }
}
