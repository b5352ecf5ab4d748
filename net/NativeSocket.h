// What Qt has no knob for, done on the descriptor: two socket settings, and
// a datagram send that tells why the system refused it (Qt folds every
// refusal into one "Unable to send a message").
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>
#include <optional>
#include <sys/socket.h>

// Linger on with a time-out of 0: closing the socket resets the link and
// drops whatever the system has not sent yet.
void setLingerZero(qintptr descriptor);

// Linger off, the system's default: closing the socket ends the link in
// order (a FIN after what is still queued).
void setLingerOff(qintptr descriptor);

// A TCP socket whose link was torn down by a reset (or another failure),
// not ended by the peer's FIN: the system still tells them apart by the
// state the socket is in, as long as a descriptor on it is open.
bool endedByReset(qintptr descriptor);

// Whether the system keeps the link of these ends in TIME_WAIT: after our
// own FIN came first, the peer's FIN ends the link there, and the socket
// itself reads as torn down, as after a reset. False where the system
// cannot tell.
bool endedInTimeWait(const QHostAddress& local, quint16 localPort, const QHostAddress& peer,
                     quint16 peerPort);

// Keep-alive probes on an idle link.
void setKeepAlive(qintptr descriptor);

// Closes a descriptor no socket object holds.
void closeDescriptor(qintptr descriptor);

// Ends the sending direction (a FIN) and leaves the receiving one open.
void shutdownSending(qintptr descriptor);

// Sends data as one datagram to an IPv4 or IPv6 address (with its scope id)
// and port: 0 when the system takes it, otherwise the WinSock code of the
// refusal.
int sendDatagram(qintptr descriptor, const QByteArray& data, const QHostAddress& to, quint16 port);

// A socket address for the system's calls.
struct SocketAddress
{
    sockaddr_storage storage{};
    int length = 0;
};

// The socket address of an IPv4 or IPv6 address (with its scope id) and
// port, for a socket of the family forIPv6Socket tells; nothing for another
// kind of address.
std::optional<SocketAddress> socketAddressOf(const QHostAddress& address, quint16 port,
                                             bool forIPv6Socket);

// The address and port of an IPv4 or IPv6 socket address; a null address
// (port untouched) for another family.
QHostAddress addressOfSocketAddress(const sockaddr_storage& storage, quint16* port);
