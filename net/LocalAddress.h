// The local address a client page's link starts from, as the user chose it.
#pragma once

#include <QHostAddress>
#include <QString>

// Empty text: a null address (the wildcard of the peer's family). Otherwise
// an IPv4 or IPv6 address (a link-local one with its scope) of the peer's
// family; throws SocketError "<function>: Local address '<text>' ..." for a
// text that is no address or one that cannot reach the peer.
QHostAddress checkedLocalAddress(const QString& text, const QHostAddress& peer,
                                 const QString& function);
