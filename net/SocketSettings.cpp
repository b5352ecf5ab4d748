// The socket components' settings and their check.
#include "net/SocketSettings.h"

#include "net/Endpoint.h"
#include "net/SocketError.h"

void SocketSettings::SetProto(Protocol protocol)
{
    proto = protocol;
    unsupportedProto.reset();
}

void SocketSettings::SetProto(const QString& name)
{
    if (const std::optional<Protocol> named = protocolNamed(name))
        SetProto(*named);
    else
        unsupportedProto = name;
}

QString SocketSettings::Proto() const
{
    return unsupportedProto.value_or(protocolName(proto));
}

void SocketSettings::SetAddr(const QString& addr)
{
    addrText = addr;
}

void SocketSettings::SetPort(const QString& port)
{
    portText = port;
}

Endpoint SocketSettings::checkEndpoint(const QString& function) const
{
    const QString port = portText.trimmed();
    if (port.isEmpty()) throw SocketError(function + QStringLiteral(": No Port Specified"));
    const QString addr = addrText.trimmed();
    if (addr.isEmpty()) throw SocketError(function + QStringLiteral(": No IP Address Specified"));
    if (unsupportedProto)
        throw SocketError(
            QStringLiteral("%1: Unsupported protocol '%2'").arg(function, *unsupportedProto));

    Endpoint endpoint;
    endpoint.protocol = proto;
    endpoint.port = checkedPort(port, proto, function, QStringLiteral("port"));
    QString local = localPortText.trimmed();
    if (local.isEmpty()) local = QStringLiteral("0");
    endpoint.localPort = checkedPort(local, proto, function, QStringLiteral("local port"));
    const std::optional<QHostAddress> address = resolveAddress(addr);
    if (!address) throw SocketError(WsaHostNotFound, function);
    endpoint.address = *address;
    return endpoint;
}
