// LinkFields: a link as the wire sees it, as the log's events and the
// capture's entries keep it: the transport, both ends' addresses and ports,
// and for TCP who opened it.
#pragma once

#include <QtGlobal>
#include <array>

enum class LinkTransport : quint8 { Tcp = 6, Udp = 17 };

// One end of a link: an IPv4 address (family 4, the first four bytes) or an
// IPv6 address (family 6, all sixteen), in network order, and a port.
struct LinkAddress
{
    quint8 family = 4;
    std::array<quint8, 16> bytes{};
    quint16 port = 0;
    bool operator==(const LinkAddress&) const = default;
};

struct LinkFields
{
    LinkTransport transport = LinkTransport::Tcp;
    LinkAddress local;  // this program's socket
    LinkAddress remote; // the peer
    // TCP: this program opened the link (the client page), else the peer did.
    bool localOpened = true;
};
