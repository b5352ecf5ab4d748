// Failures of the socket components, as the user reads them:
// "Error 10048 in function Bind\r\nAddress already in use", with WinSock's
// code numbers, or one of the components' own texts ("Connect: No Port Specified").
#pragma once

#include <QString>
#include <stdexcept>

// The WinSock numbers the messages give, translated from the system's errors.
enum WinSockCode {
    WsaeAcces = 10013,
    WsaeInval = 10022,
    WsaeMsgSize = 10040,
    WsaeAddrInUse = 10048,
    WsaeAddrNotAvail = 10049,
    WsaeNetDown = 10050,
    WsaeNetUnreach = 10051,
    WsaeConnAborted = 10053,
    WsaeConnReset = 10054,
    WsaeNotConn = 10057,
    WsaeTimedOut = 10060,
    WsaeConnRefused = 10061,
    WsaeHostUnreach = 10065,
    WsaHostNotFound = 11001,
};

// The TLS handshake's own failures, reported in function "Handshake" beside
// the WinSock codes (a handshake that times out is WsaeTimedOut).
enum TlsCode {
    TlsNotTls = 20001,         // the peer answered with something else
    TlsNoSharedCipher = 20002, // no protocol version or cipher both sides take
    TlsCertificateExpired = 20003,
    TlsWrongName = 20004,          // the certificate is not for the name connected to
    TlsUntrusted = 20005,          // no trusted issuer (self-signed, unknown CA)
    TlsCertificateChanged = 20006, // not the certificate trusted for this host and port
    TlsHandshakeFailed = 20007,    // any other refusal
    TlsClosedInHandshake = 20008,
    TlsHandshakeTimedOut = 20009, // the peer stopped halfway
};
bool isTlsCode(int code);

// The system's description of a WinSock code ("Address already in use").
QString winSockErrorDescription(int code);

class SocketError : public std::runtime_error
{
public:
    // "Error <code> in function <function>\r\n<description>"
    SocketError(int code, const QString& function);
    // A message of the component's own, with no code.
    explicit SocketError(const QString& message);

    int code() const { return code_; }
    QString function() const { return function_; }

private:
    int code_ = 0;
    QString function_;
};
