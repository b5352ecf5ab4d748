// Where every receive path reads a block: one buffer kept between reads, so
// a flood allocates nothing per block; and the two reads both pages make, of
// a TCP link and of a datagram.
#pragma once

#include "app/TrafficPage.h"

#include <QByteArray>
#include <QHostAddress>
#include <functional>
#include <optional>
#include <vector>

class ReceiveBuffer
{
public:
    static constexpr int TcpReadSize = 1024;       // one TCP read, one entry
    static constexpr int DatagramReadSize = 65536; // a whole UDP datagram, whatever its size

    char* data() { return storage.data(); }
    // The first count bytes, without a copy; valid until the next read.
    QByteArray block(int count) const { return QByteArray::fromRawData(storage.data(), count); }

private:
    std::vector<char> storage = std::vector<char>(DatagramReadSize);
};

// One read of a TCP link (a TWSocket or an accepted TWSocketClient), logged
// on page as from the link's peer.
template <typename Link> void receiveBlock(Link& link, ReceiveBuffer& buffer, TrafficPage& page)
{
    const int count = link.Receive(buffer.data(), ReceiveBuffer::TcpReadSize);
    if (count <= 0) return;
    page.logReceived(link.Peer(), link.Ends(), buffer.block(count));
    if (page.replies().active())
        page.replies().heard(link.Ends().serial, &link, buffer.block(count));
}

struct DatagramSender
{
    QHostAddress address;
    quint16 port = 0;
    QHostAddress local; // the address it was sent to
};

// One datagram read whole from socket (a TWSocket or a TWSocketServer over
// UDP) bound at the local port of bound, and logged on page, an empty one as
// any other, between its sender and the local address it was sent to: its
// sender, or nothing when none was pending. `heard` learns of the sender
// before the datagram is logged (its events come before it).
template <typename Socket>
std::optional<DatagramSender>
receiveDatagram(Socket& socket, const LinkEnds& bound, ReceiveBuffer& buffer, TrafficPage& page,
                const std::function<void(const DatagramSender&)>& heard = {})
{
    DatagramSender from;
    const int count = socket.ReceiveFrom(buffer.data(), ReceiveBuffer::DatagramReadSize,
                                         &from.address, &from.port, &from.local);
    if (count < 0) return std::nullopt;
    if (heard) heard(from);
    page.logDatagram(from.local, bound.localPort, from.address, from.port, buffer.block(count));
    if (page.replies().active())
        page.replies().heardDatagram({nullptr, from.address, from.port}, buffer.block(count));
    return from;
}
