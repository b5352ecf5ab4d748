#include "net/LocalAddress.h"

#include "net/Endpoint.h"
#include "net/SocketError.h"

QHostAddress checkedLocalAddress(const QString& text, const QHostAddress& peer,
                                 const QString& function)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return {};
    QString bare = typed;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address = plainIPv4(QHostAddress(bare));
    if (address.protocol() != QAbstractSocket::IPv4Protocol &&
        address.protocol() != QAbstractSocket::IPv6Protocol)
        throw SocketError(
            QStringLiteral("%1: Local address '%2' is not an IP address").arg(function, typed));
    if (address.protocol() != plainIPv4(peer).protocol())
        throw SocketError(QStringLiteral("%1: Local address '%2' cannot reach %3")
                              .arg(function, typed, peerAddressText(plainIPv4(peer).toString())));
    return address;
}
