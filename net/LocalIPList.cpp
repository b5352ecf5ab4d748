// The host's own addresses, for the server page's address list.
#include "Endpoint.h"
#include "WSocketServer.h"

#include <QNetworkInterface>

QStringList LocalIPList()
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
