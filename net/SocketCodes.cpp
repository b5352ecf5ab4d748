// Translates Qt's socket failures into WinSock numbers.
#include "SocketCodes.h"

#include "SocketError.h"

#include <cerrno>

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

int WinSockCodeOf(QAbstractSocket::SocketError error, const QString& errorString)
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

int WinSockCodeOfSystemError(int error)
{
#ifdef Q_OS_WIN
    return error != 0 ? error : WsaeInval;
#else
    switch (error) {
    case EACCES:
    case EPERM: // a firewall rule
        return WsaeAcces;
    case EINVAL:
        return WsaeInval;
    case EAGAIN:
        return 10035; // would block
    case EBADF:
    case ENOTSOCK:
        return 10038; // not a socket
    case EDESTADDRREQ:
        return 10039; // destination address required
    case EMSGSIZE:
        return WsaeMsgSize;
    case EAFNOSUPPORT:
        return 10047; // address family not supported
    case EADDRINUSE:
        return WsaeAddrInUse;
    case EADDRNOTAVAIL:
        return WsaeAddrNotAvail;
    case ENETUNREACH:
        return WsaeNetUnreach;
    case ECONNRESET:
        return WsaeConnReset;
    case ENOBUFS:
    case ENOMEM:
        return 10055; // no buffer space
    case ENOTCONN:
        return WsaeNotConn;
    case EPIPE:
        return 10058; // cannot send after shutdown
    case ECONNREFUSED:
        return WsaeConnRefused;
    case EHOSTDOWN:
        return 10064; // host is down
    case EHOSTUNREACH:
        return WsaeHostUnreach;
    default:
        return WsaeNetDown;
    }
#endif
}
