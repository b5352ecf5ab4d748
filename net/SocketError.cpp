// Failures of the socket components, with WinSock's numbers and texts so a
// message reads the same on every OS.
#include "net/SocketError.h"

#include <utility>

namespace {

QString formatMessage(int code, const QString& function)
{
    return QStringLiteral("Error %1 in function %2\r\n%3")
        .arg(code)
        .arg(function, winSockErrorDescription(code));
}

} // namespace

QString winSockErrorDescription(int code)
{
    static constexpr std::pair<int, const char*> Descriptions[] = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {WsaeAcces, "Permission denied"},
        {10014, "Bad address"},
        {WsaeInval, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {WsaeMsgSize, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {WsaeAddrInUse, "Address already in use"},
        {WsaeAddrNotAvail, "Address not available"},
        {WsaeNetDown, "Network is down"},
        {WsaeNetUnreach, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {WsaeConnAborted, "Connection aborted"},
        {WsaeConnReset, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {WsaeNotConn, "Socket is not connected"},
        {10058, "Cannot send after socket shutdown"},
        {10059, "Too many references: cannot splice"},
        {WsaeTimedOut, "Connection timed out"},
        {WsaeConnRefused, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {WsaeHostUnreach, "No route to host"},
        {10091, "Network subsystem is unavailable"},
        {10092, "WINSOCK DLL Version out of range"},
        {10093, "Winsock not loaded yet"},
        {WsaHostNotFound, "Host not found"},
        {11002, "Non-authoritative 'Host not found' (try again or check DNS setup)"},
        {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP"},
        {11004, "Valid name, no data record (check DNS setup)"},
        {TlsNotTls, "The peer does not speak TLS"},
        {TlsNoSharedCipher, "No shared cipher or protocol version with the peer"},
        {TlsCertificateExpired, "The certificate has expired or is not yet valid"},
        {TlsWrongName, "The certificate is not for this host name"},
        {TlsUntrusted, "The certificate is not signed by a trusted authority"},
        {TlsCertificateChanged,
         "The certificate differs from the one trusted for this host and port"},
        {TlsHandshakeFailed, "The TLS handshake failed"},
        {TlsClosedInHandshake, "The peer closed the link during the TLS handshake"},
        {TlsHandshakeTimedOut, "The TLS handshake timed out"},
    };
    for (const auto& [known, text] : Descriptions)
        if (known == code) return QString::fromLatin1(text);
    return QStringLiteral("Not a Winsock error (%1)").arg(code);
}

bool isTlsCode(int code)
{
    return code >= TlsNotTls && code <= TlsHandshakeTimedOut;
}

SocketError::SocketError(int code, const QString& function)
    : std::runtime_error(formatMessage(code, function).toStdString()), code_(code),
      function_(function)
{}

SocketError::SocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
