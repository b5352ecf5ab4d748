// The socket components' settings and their check.
#include "SocketSettings.h"

#include "Endpoint.h"
#include "SocketError.h"

void SocketSettings::SetProto(const QString& newProto)
{
    proto = newProto;
}

QString SocketSettings::Proto() const
{
    return proto;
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
    const QString protocol = proto.trimmed().toLower();
    if (protocol != QLatin1String("tcp") && protocol != QLatin1String("udp"))
        throw SocketError(QStringLiteral("%1: Unsupported protocol '%2'").arg(function, proto));

    Endpoint endpoint;
    endpoint.udp = protocol == QLatin1String("udp");
    endpoint.port = checkedPort(port, protocol, function, QStringLiteral("port"));
    QString local = localPortText.trimmed();
    if (local.isEmpty()) local = QStringLiteral("0");
    endpoint.localPort = checkedPort(local, protocol, function, QStringLiteral("local port"));
    const std::optional<QHostAddress> address = resolveAddress(addr);
    if (!address) throw SocketError(WsaHostNotFound, function);
    endpoint.address = *address;
    return endpoint;
}
