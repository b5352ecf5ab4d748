// Translates Qt's socket failures into WinSock numbers.
#include "net/SocketCodes.h"

#include "net/SocketError.h"

#include <cerrno>
#include <utility>

namespace {

int networkErrorCode(const QString& text)
{
    if (text.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive))
        return WsaeNetUnreach;
    if (text.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive))
        return WsaeHostUnreach;
    if (text.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) return WsaeTimedOut;
    if (text.contains(QLatin1String("already in use"), Qt::CaseInsensitive)) return WsaeAddrInUse;
    return WsaeNetDown;
}

} // namespace

int winSockCodeOf(QAbstractSocket::SocketError error, const QString& errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WsaeConnRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return WsaeConnReset;
    case QAbstractSocket::HostNotFoundError:
        return WsaHostNotFound;
    case QAbstractSocket::SocketAccessError:
        return WsaeAcces;
    case QAbstractSocket::SocketResourceError:
        return 10055; // no buffer space
    case QAbstractSocket::SocketTimeoutError:
        return WsaeTimedOut;
    case QAbstractSocket::DatagramTooLargeError:
        return WsaeMsgSize;
    case QAbstractSocket::NetworkError:
        return networkErrorCode(errorString);
    case QAbstractSocket::AddressInUseError:
        return WsaeAddrInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WsaeAddrNotAvail;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045; // not supported
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10036; // in progress
    case QAbstractSocket::TemporaryError:
        return 10035; // would block
    default:
        return WsaeInval;
    }
}

int winSockCodeOfSystemError(int error)
{
    // The errors a socket call reports, with what WinSock calls them (EPERM:
    // a firewall rule). Anything else reads as the network being down.
    static constexpr std::pair<int, int> Codes[] = {
        {EACCES, WsaeAcces},
        {EPERM, WsaeAcces},
        {EINVAL, WsaeInval},
        {EAGAIN, 10035},
        {EBADF, 10038},
        {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, WsaeMsgSize},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, WsaeAddrInUse},
        {EADDRNOTAVAIL, WsaeAddrNotAvail},
        {ENETUNREACH, WsaeNetUnreach},
        {ECONNRESET, WsaeConnReset},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {ENOTCONN, WsaeNotConn},
        {EPIPE, 10058},
        {ECONNREFUSED, WsaeConnRefused},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, WsaeHostUnreach},
    };
    for (const auto& [system, winSock] : Codes)
        if (system == error) return winSock;
    return WsaeNetDown;
}
