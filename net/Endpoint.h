// Reads the address and port texts the user types into what a socket needs,
// and prints peers the way the panes show them (dotted IPv4, bracketed IPv6).
#pragma once

#include "net/Protocol.h"
#include "traffic/PeerText.h"

#include <QHostAddress>
#include <QString>
#include <optional>

// What a port text names: the decimal number its leading digits form
// (OutOfRange above 65535, never wrapped onto another port), or without a
// leading digit the port of that service name for proto (a protocolName).
struct PortReading
{
    enum Outcome { Port, OutOfRange, Unknown };
    Outcome outcome = Unknown;
    quint16 port = 0;
};
PortReading readPortText(const QString& text, const QString& proto);

// The port text names, or SocketError "<function>: Cannot resolve <role>
// '<text>'" / "<function>: <Role> '<text>' is out of range (0-65535)".
quint16 checkedPort(const QString& text, Protocol protocol, const QString& function,
                    const QString& role);

// An IPv4 or IPv6 address as is (an IPv6 one with its scope id, in brackets
// or without, an IPv4-mapped one as plain IPv4); otherwise a host name, looked up
// (blocking): its first IPv4 address, or without one its first IPv6
// address. Nothing when the look-up fails.
std::optional<QHostAddress> resolveAddress(const QString& text);

// The address a server listens on for the address the user chose: "::"
// takes IPv6 and IPv4 clients alike (dual stack); any other as it is.
QHostAddress listeningAddressFor(const QHostAddress& address);

// An address text as the user typed it, as a send prefix names it: an IPv6
// address in brackets (as peerAddressText prints it), anything else as typed.
QString typedAddressText(const QString& typed);

// The address as plain IPv4 ("::ffff:1.2.3.4" becomes 1.2.3.4).
QHostAddress plainIPv4(const QHostAddress& address);

// The any-address of the address's family: what a socket binds its local
// port to in order to reach that address.
QHostAddress anyAddressFor(const QHostAddress& address);

// A peer as the logs name it: its address as peerAddressText prints it, its
// port, and the two as the log's and the capture's entries name it, with a
// serial. A link's peer is named once, when the link comes up.
struct PeerName
{
    QString address;
    quint16 port = 0;
    PeerText text;
};
// The name of the peer at address (as Qt prints it) and port; serial as
// PeerText has it.
PeerName peerNameOf(const QString& address, quint16 port, quint64 serial);

// Both ends of a link as the wire sees them, made once when the link comes
// up: the transport, this program's socket, the peer, and for TCP whether
// this program opened the link (a connect) or the peer did (an accept). A
// bound UDP socket has its local end only; each datagram names its peer.
struct LinkEnds
{
    Protocol protocol = Protocol::Tcp;
    QHostAddress localAddress;
    quint16 localPort = 0;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    bool localOpened = true;
    // Set by a TCP link when it records its ends, a new number for each
    // link: ends with the same number are the same ends, so a log that
    // converts them once per link need not compare them. 0: made on the
    // spot (a copy changed for another peer must set it back to 0).
    quint64 serial = 0;
};

// A number no ends recorded before had.
quint64 newEndsSerial();

// Names the senders of datagrams, one after another; the address text is
// made again only when the sender's address changes, the name's text (with
// a new serial) when its address or port does.
class SenderNames
{
public:
    const PeerName& of(const QHostAddress& address, quint16 port);

private:
    QHostAddress lastAddress;
    QString addressText; // as Qt prints it
    PeerName name;
};
