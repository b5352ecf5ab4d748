#include "traffic/PeerText.h"

#include <cstring>

QString peerAddressText(const QString& address)
{
    if (!address.contains(QLatin1Char(':'))) return address;
    return QLatin1Char('[') + address + QLatin1Char(']');
}

QString addressPortText(const QString& address, QStringView port)
{
    return peerAddressText(address).append(QLatin1Char(':')).append(port);
}

QString addressPortText(const QString& address, quint16 port)
{
    return addressPortText(address, QString::number(port));
}

void LastPeer::remember(const PeerText& peer)
{
    // Into the room the last text had: a change of peer allocates nothing
    // once the room is large enough.
    last.text.resize(peer.text.size());
    if (!peer.text.isEmpty())
        std::memcpy(last.text.data(), peer.text.constData(), size_t(peer.text.size()));
    last.serial = peer.serial;
    known = true;
}
