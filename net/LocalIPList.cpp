// The host's own IPv4 addresses, for the server page's address list.
#include "Endpoint.h"
#include "WSocketServer.h"

#include <QHostInfo>

QStringList LocalIPList()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    QStringList list;
    if (info.error() != QHostInfo::NoError) return list;
    for (const QHostAddress& address : info.addresses()) {
        const QHostAddress ipv4 = plainIPv4(address);
        if (ipv4.protocol() == QAbstractSocket::IPv4Protocol && !list.contains(ipv4.toString()))
            list << ipv4.toString();
    }
    return list;
}
