// The choices a page's UDP socket carries beside its address and port:
// broadcast, the receive buffer's size, the peer filter, and multicast (the
// groups it belongs to, the interface, TTL / hop limit and loopback). The
// defaults leave the socket as the system makes it.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

// A group to belong to; a source set makes the membership source-specific.
struct MulticastGroup
{
    QHostAddress group;
    QHostAddress source; // null: any source
    friend bool operator==(const MulticastGroup&, const MulticastGroup&) = default;
};

struct UdpOptions
{
    bool broadcast = false;     // SO_BROADCAST: sends to a broadcast address go
    int receiveBufferBytes = 0; // SO_RCVBUF; 0: the system's default
    bool onlyFromPeer = false;  // client: datagrams from the peer alone are heard
    QString multicastInterface; // joins and group sends; empty: the system's choice
    int multicastHops = 1;      // TTL / hop limit of group sends (the system's default too)
    bool multicastLoop = true;  // group sends are heard on this host too
    QList<MulticastGroup> groups;
    friend bool operator==(const UdpOptions&, const UdpOptions&) = default;
};

// "239.1.2.3" or "232.1.2.3 from 10.0.0.1": a group as the user reads and
// types it. Nothing for a text that names no multicast group (or a source
// of another family).
QString multicastGroupText(const MulticastGroup& group);
std::optional<MulticastGroup> multicastGroupOf(const QString& text);

// The options on an open socket of the given family (ipv6 also for a
// dual-stack one): 0, or the WinSock code of the first the system refused.
int applyUdpOptions(int fd, bool ipv6, const UdpOptions& options);
// Joins or leaves group on the options' interface: 0 or a WinSock code.
int changeMembership(int fd, bool ipv6, const QString& interfaceName, const MulticastGroup& group,
                     bool join);
// The system's receive buffer of the socket, in bytes, as it reports it.
int receiveBufferOf(int fd);
