// Protocols and their names.
#include "net/Protocol.h"

QString protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Udp:
        return QStringLiteral("udp");
    case Protocol::Tls:
        return QStringLiteral("tls");
    case Protocol::Tcp:
        break;
    }
    return QStringLiteral("tcp");
}

std::optional<Protocol> protocolNamed(const QString& name)
{
    const QString plain = name.trimmed().toLower();
    for (const Protocol protocol : {Protocol::Tcp, Protocol::Udp, Protocol::Tls})
        if (plain == protocolName(protocol)) return protocol;
    return std::nullopt;
}

QString serviceProtocolName(Protocol protocol)
{
    return protocolName(protocol == Protocol::Udp ? Protocol::Udp : Protocol::Tcp);
}
