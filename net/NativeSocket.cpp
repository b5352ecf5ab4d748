// Linger, half-close and datagram sends on a socket descriptor.
#include "NativeSocket.h"

#include "SocketCodes.h"
#include "SocketError.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

void setLingerZero(qintptr descriptor)
{
    if (descriptor < 0) return;
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                 sizeof value);
}

void shutdownSending(qintptr descriptor)
{
    if (descriptor < 0) return;
#ifdef Q_OS_WIN
    ::shutdown(descriptor, SD_SEND);
#else
    ::shutdown(int(descriptor), SHUT_WR);
#endif
}

int sendDatagram(qintptr descriptor, const QByteArray& data, const QHostAddress& to, quint16 port)
{
    if (descriptor < 0) return WsaeNotConn;
    bool ipv4 = false;
    const quint32 address = to.toIPv4Address(&ipv4);
    if (!ipv4) return WsaeAddrNotAvail;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
#ifdef Q_OS_WIN
    const int sent = ::sendto(SOCKET(descriptor), data.constData(), int(data.size()), 0,
                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return sent < 0 ? WinSockCodeOfSystemError(WSAGetLastError()) : 0;
#else
    for (;;) {
        const ssize_t sent = ::sendto(int(descriptor), data.constData(), size_t(data.size()), 0,
                                      reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (sent >= 0) return 0;
        if (errno != EINTR) return WinSockCodeOfSystemError(errno);
    }
#endif
}
