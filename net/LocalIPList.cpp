// The host's own addresses, for the server page's address list.
#include "net/Endpoint.h"
#include "net/WSocketServer.h"

#include <QNetworkInterface>

QStringList localIPList()
{
    QStringList ipv4;
    QStringList ipv6;
    for (const QHostAddress& found : QNetworkInterface::allAddresses()) {
        const QHostAddress address = plainIPv4(found);
        QStringList& list = address.protocol() == QAbstractSocket::IPv4Protocol ? ipv4 : ipv6;
        if (address.protocol() != QAbstractSocket::IPv4Protocol &&
            address.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        const QString text = address.toString();
        if (!list.contains(text)) list << text;
    }
    return ipv4 + ipv6;
}
