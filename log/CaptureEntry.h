// CaptureEntry: one logged entry as a capture keeps it, with what the panes
// show (its kind, the peer text of its prefix, its bytes) and what the wire
// carried (the transport, both ends' addresses and ports, the time to the
// microsecond). The capture writer takes entries in this form, the capture
// reader gives them back, and the exporters make packets of them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>

enum class EntryKind : quint8;

enum class CaptureTransport : quint8 { Tcp = 6, Udp = 17 };

// One end of a link: an IPv4 address (family 4, the first four bytes) or an
// IPv6 address (family 6, all sixteen), in network order, and a port.
struct CaptureAddress
{
    quint8 family = 4;
    std::array<quint8, 16> bytes{};
    quint16 port = 0;
    bool operator==(const CaptureAddress&) const = default;
};

struct CaptureEntry
{
    EntryKind kind;             // Receive, SendEcho or SendLine, as the log has it
    qint64 timeMicros = 0;      // since the epoch
    CaptureTransport transport = CaptureTransport::Tcp;
    CaptureAddress local;       // this program's socket
    CaptureAddress remote;      // the peer it was received from or sent to
    bool localOpened = true;    // TCP: this program opened the link (the client page), else the peer did
    QByteArrayView peerText;    // the prefix's peer: "address:port" or the destination as the user named it
    QByteArrayView bytes;       // what went on the wire: a send without echo keeps its bytes here too
};
