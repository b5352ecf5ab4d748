// An accepted TCP connection on its descriptor, driven by a SocketPoller.
#include "net/PolledSocket.h"

#include "net/NativeSocket.h"

#include <QPointer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One read from the system at most; the bytes then go to the socket's buffer.
constexpr qsizetype ReadChunk = 64 * 1024;

} // namespace

PolledSocket::PolledSocket(const AcceptedLink& accepted, std::shared_ptr<SocketPoller> poller,
                           qint64 readBufferSize)
    : descriptor(accepted.descriptor), poller(std::move(poller)), readBufferSize(readBufferSize),
      peer(accepted.peerAddress), peerPort_(accepted.peerPort), local(accepted.localAddress),
      localPort_(accepted.localPort)
{
    const int fd = int(descriptor);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    key = this->poller->add(descriptor, SocketPoller::Readable,
                            [this](SocketPoller::Ready ready) { onReady(ready); });
    if (key == 0) end(); // reported as a lost link on its first read
}

PolledSocket::~PolledSocket()
{
    abort();
}

// Read until the system has nothing more, the peer ended the link or the
// buffer holds limit bytes; true when bytes arrived.
bool PolledSocket::fill(qint64 limit)
{
    thread_local char chunk[ReadChunk];
    bool arrived = false;
    while (!peerEnded && bytesAvailable() < limit) {
        const qsizetype room = qsizetype(qMin<qint64>(ReadChunk, limit - bytesAvailable()));
        const ssize_t got = ::recv(int(descriptor), chunk, size_t(room), 0);
        if (got > 0) {
            if (bufferAt > 0 && bufferAt == buffer.size()) {
                buffer.clear();
                bufferAt = 0;
            }
            buffer.append(chunk, got);
            arrived = true;
            if (got < room) break; // the system has nothing more now
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        peerEnded = true; // 0: the peer's end; otherwise a reset or another failure
        break;
    }
    return arrived;
}

void PolledSocket::onReady(SocketPoller::Ready ready)
{
    if (ready.writable) flush();
    if (ended) return; // a failed send is reported on its own
    const bool arrived = ready.readable && fill(readBufferSize);
    watch();
    const QPointer<PolledSocket> alive(this);
    if (arrived) emit readyRead();
    if (!alive || ended || descriptor < 0) return;
    if (peerEnded || ready.failed) {
        end();
        emit disconnected();
    }
}

// Read while there is room, written while bytes wait.
void PolledSocket::watch()
{
    if (descriptor < 0 || ended) return;
    int interest = 0;
    if (bytesAvailable() < readBufferSize) interest |= SocketPoller::Readable;
    if (!unsent.isEmpty()) interest |= SocketPoller::Writable;
    poller->change(key, interest);
}

void PolledSocket::end()
{
    ended = true;
    poller->remove(key);
    key = 0;
}

qint64 PolledSocket::read(char* data, qint64 size)
{
    const qint64 count = qMin(size, bytesAvailable());
    if (count <= 0) return 0;
    std::memcpy(data, buffer.constData() + bufferAt, size_t(count));
    bufferAt += count;
    if (bufferAt == buffer.size()) {
        buffer.clear();
        bufferAt = 0;
    }
    watch();
    return count;
}

QByteArray PolledSocket::readAll()
{
    if (descriptor >= 0) fill(std::numeric_limits<qint64>::max());
    QByteArray all = buffer.mid(bufferAt);
    buffer.clear();
    bufferAt = 0;
    watch();
    return all;
}

qint64 PolledSocket::write(const QByteArray& data)
{
    if (descriptor < 0 || ended) return -1;
    unsent.append(data);
    flush();
    return data.size();
}

void PolledSocket::flush()
{
    if (descriptor < 0 || ended) return;
    qsizetype sent = 0;
    while (sent < unsent.size()) {
        const ssize_t done = ::send(int(descriptor), unsent.constData() + sent,
                                    size_t(unsent.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done >= 0) {
            sent += done;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // The link is lost: told from the event loop, as Qt tells it, not
        // from inside the caller's send.
        unsent.clear();
        end();
        QMetaObject::invokeMethod(
            this, [this] { emit disconnected(); }, Qt::QueuedConnection);
        return;
    }
    unsent.remove(0, sent);
    if (endWanted && unsent.isEmpty()) {
        endWanted = false;
        shutdownSending(descriptor);
    }
    watch();
}

QByteArray PolledSocket::takeBuffered()
{
    QByteArray taken = buffer.mid(bufferAt);
    buffer.clear();
    bufferAt = 0;
    return taken;
}

qintptr PolledSocket::release()
{
    if (key != 0) poller->remove(key);
    key = 0;
    const qintptr given = descriptor;
    descriptor = -1;
    ended = true;
    unsent.clear();
    return given;
}

void PolledSocket::endSending()
{
    endWanted = true;
    flush();
}

void PolledSocket::abort()
{
    if (descriptor < 0) return;
    if (key != 0) poller->remove(key);
    key = 0;
    ::close(int(descriptor));
    descriptor = -1;
    ended = true;
    unsent.clear();
}
