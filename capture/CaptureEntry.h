// CaptureEntry: one logged entry as a capture keeps it, with what the panes
// show (its kind, the peer text of its prefix, its bytes) and what the wire
// carried (the transport, both ends' addresses and ports, the time to the
// microsecond). The capture writer takes entries in this form, the capture
// reader gives them back, and the exporters make packets of them.
#pragma once

#include "log/LinkFields.h"
#include "traffic/PeerText.h"

#include <QByteArray>
#include <QByteArrayView>

enum class EntryKind : quint8;

// Its link's fields: remote is the peer it was received from or sent to.
struct CaptureEntry : LinkFields
{
    EntryKind kind;        // Receive, SendEcho or SendLine, as the log has it
    qint64 timeMicros = 0; // since the epoch
    // The prefix's peer: "address:port" or the destination as the user named it.
    QByteArrayView peerText;
    // What went on the wire: a send without echo keeps its bytes here too.
    QByteArrayView bytes;
};

// The entry's peer as a log takes it: its text, over the entry's bytes
// (valid while they are), and no serial.
inline PeerText peerOf(const CaptureEntry& entry)
{
    return {QByteArray::fromRawData(entry.peerText.data(), entry.peerText.size())};
}
