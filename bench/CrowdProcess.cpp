#include "CrowdProcess.h"

#include "Peers.h"

#include <QByteArray>
#include <QHash>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int connectOnce(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

quint16 localPortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool sendAll(int fd, const QByteArray& data)
{
    qint64 at = 0;
    while (at < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + at, size_t(data.size() - at), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
    }
    return true;
}

// Reads what the server sent until go, and tells which greetings came whole.
void collectGreetings(std::vector<pollfd>& polled, CrowdShared& shared)
{
    std::vector<QByteArray> got(polled.size());
    std::vector<QByteArray> expected(polled.size());
    for (size_t i = 0; i < polled.size(); ++i)
        expected[i] = crowdGreetingFor(localPortOf(polled[i].fd));
    char buffer[4096];
    while (!shared.go) {
        // Every poll walks all the descriptors: wait long, so that the
        // crowd leaves the machine's cores to the window.
        if (::poll(polled.data(), nfds_t(polled.size()), 50) <= 0) continue;
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(polled[i].revents & POLLIN)) continue;
            const ssize_t n = ::recv(polled[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                polled[i].events = 0; // closed by the server: nothing more to read
                continue;
            }
            const bool wasWhole = got[i] == expected[i];
            got[i].append(buffer, n);
            if (got[i] == expected[i]) ++shared.greeted;
            if (wasWhole || !expected[i].startsWith(got[i])) ++shared.misgreeted;
        }
    }
}

} // namespace

QByteArray crowdGreetingFor(quint16 port)
{
    return "to 127.0.0.1:" + QByteArray::number(port);
}

CrowdShared* mapCrowdShared(const QString& sharedFile, bool create)
{
    const QByteArray path = sharedFile.toLocal8Bit();
    const int fd = ::open(path.constData(), create ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR, 0600);
    if (fd < 0) return nullptr;
    if (create && ::ftruncate(fd, sizeof(CrowdShared)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* at = ::mmap(nullptr, sizeof(CrowdShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED) return nullptr;
    return create ? new (at) CrowdShared : static_cast<CrowdShared*>(at);
}

int crowdMain(quint16 port, int count, const QString& sharedFile)
{
    CrowdShared* shared = mapCrowdShared(sharedFile, false);
    if (!shared) return 1;
    std::vector<pollfd> polled;
    polled.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Connect only while few wait to be accepted: the window sets the pace.
        while (i - shared->accepted >= 4)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const int fd = connectOnce(port);
        if (fd < 0) {
            ++shared->failed;
            break;
        }
        polled.push_back({fd, POLLIN, 0});
        ++shared->connected;
    }
    collectGreetings(polled, *shared);
    for (size_t i = 0; i < polled.size(); ++i) {
        if (!sendAll(polled[i].fd, crowdMessageFor(int(i)))) ++shared->failed;
        ::close(polled[i].fd);
    }
    shared->finished = 1;
    return 0;
}
