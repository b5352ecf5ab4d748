// Protocols and their names.
#include "Protocol.h"

QString protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Udp:
        return QStringLiteral("udp");
    case Protocol::Tcp:
        break;
    }
    return QStringLiteral("tcp");
}

std::optional<Protocol> protocolNamed(const QString& name)
{
    const QString plain = name.trimmed().toLower();
    for (const Protocol protocol : {Protocol::Tcp, Protocol::Udp})
        if (plain == protocolName(protocol)) return protocol;
    return std::nullopt;
}
