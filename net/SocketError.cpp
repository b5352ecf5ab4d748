// Failures of the socket components, with WinSock's numbers and texts so a
// message reads the same on every OS.
#include "SocketError.h"

namespace {

QString formatMessage(int code, const QString& function)
{
    return QStringLiteral("Error %1 in function %2\r\n%3")
        .arg(code)
        .arg(function, WinSockErrorDescription(code));
}

} // namespace

QString WinSockErrorDescription(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No Error");
    case 10004:
        return QStringLiteral("Interrupted system call");
    case 10009:
        return QStringLiteral("Bad file number");
    case WsaeAcces:
        return QStringLiteral("Permission denied");
    case 10014:
        return QStringLiteral("Bad address");
    case WsaeInval:
        return QStringLiteral("Invalid argument");
    case 10024:
        return QStringLiteral("Too many open files");
    case 10035:
        return QStringLiteral("Operation would block");
    case 10036:
        return QStringLiteral("Operation now in progress");
    case 10037:
        return QStringLiteral("Operation already in progress");
    case 10038:
        return QStringLiteral("Socket operation on non-socket");
    case 10039:
        return QStringLiteral("Destination address required");
    case WsaeMsgSize:
        return QStringLiteral("Message too long");
    case 10041:
        return QStringLiteral("Protocol wrong type for socket");
    case 10042:
        return QStringLiteral("Protocol not available");
    case 10043:
        return QStringLiteral("Protocol not supported");
    case 10044:
        return QStringLiteral("Socket type not supported");
    case 10045:
        return QStringLiteral("Operation not supported on socket");
    case 10046:
        return QStringLiteral("Protocol family not supported");
    case 10047:
        return QStringLiteral("Address family not supported by protocol family");
    case WsaeAddrInUse:
        return QStringLiteral("Address already in use");
    case WsaeAddrNotAvail:
        return QStringLiteral("Address not available");
    case WsaeNetDown:
        return QStringLiteral("Network is down");
    case WsaeNetUnreach:
        return QStringLiteral("Network is unreachable");
    case 10052:
        return QStringLiteral("Network dropped connection on reset");
    case WsaeConnAborted:
        return QStringLiteral("Connection aborted");
    case WsaeConnReset:
        return QStringLiteral("Connection reset by peer");
    case 10055:
        return QStringLiteral("No buffer space available");
    case 10056:
        return QStringLiteral("Socket is already connected");
    case WsaeNotConn:
        return QStringLiteral("Socket is not connected");
    case 10058:
        return QStringLiteral("Cannot send after socket shutdown");
    case 10059:
        return QStringLiteral("Too many references: cannot splice");
    case WsaeTimedOut:
        return QStringLiteral("Connection timed out");
    case WsaeConnRefused:
        return QStringLiteral("Connection refused");
    case 10062:
        return QStringLiteral("Too many levels of symbolic links");
    case 10063:
        return QStringLiteral("File name too long");
    case 10064:
        return QStringLiteral("Host is down");
    case WsaeHostUnreach:
        return QStringLiteral("No route to host");
    case 10091:
        return QStringLiteral("Network subsystem is unavailable");
    case 10092:
        return QStringLiteral("WINSOCK DLL Version out of range");
    case 10093:
        return QStringLiteral("Winsock not loaded yet");
    case WsaHostNotFound:
        return QStringLiteral("Host not found");
    case 11002:
        return QStringLiteral("Non-authoritative 'Host not found' (try again or check DNS setup)");
    case 11003:
        return QStringLiteral("Non-recoverable errors: FORMERR, REFUSED, NOTIMP");
    case 11004:
        return QStringLiteral("Valid name, no data record (check DNS setup)");
    default:
        return QStringLiteral("Not a Winsock error (%1)").arg(code);
    }
}

SocketError::SocketError(int code, const QString& function)
    : std::runtime_error(formatMessage(code, function).toStdString()), code_(code),
      function_(function)
{}

SocketError::SocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
