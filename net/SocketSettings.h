// The settings both socket components carry (protocol, address, port, and
// for the client the local port), as the user typed them, and the one check
// that turns them into what a socket needs before any socket is opened.
#pragma once

#include "net/Protocol.h"

#include <QHostAddress>
#include <QString>
#include <optional>

// What the settings name.
struct Endpoint
{
    Protocol protocol = Protocol::Tcp;
    QHostAddress address;
    quint16 port = 0;
    quint16 localPort = 0;
    QHostAddress localAddress; // null: the wildcard of address's family
};

class SocketSettings
{
public:
    void SetProto(Protocol protocol);
    // The text form: "tcp", "udp" or "tls" in any case; any other text fails at
    // the next Connect or Listen.
    void SetProto(const QString& name);
    QString Proto() const; // the text form: "tcp", "udp", "tls", or the text not understood
    Protocol protocol() const { return proto; }
    void SetAddr(const QString& addr); // an IPv4 or IPv6 address, or a host name
    void SetPort(const QString& port); // leading digits, or a service name

protected:
    // Throws SocketError "<function>: ..." for an empty port or address, an
    // unknown protocol, a port text that is neither a number up to 65535
    // nor a service, and WsaHostNotFound in function for an address that
    // cannot be looked up (a host name is looked up here, blocking).
    Endpoint checkEndpoint(const QString& function) const;

    QString addressText() const { return addrText.trimmed(); }

    QString localPortText = QStringLiteral("0"); // empty reads as "0"

private:
    Protocol proto = Protocol::Tcp;
    std::optional<QString> unsupportedProto; // a text SetProto did not understand
    QString addrText;
    QString portText;
};
