// PcapngExport: a capture's entries as packets in a pcapng file, for the
// packet analysers. Each entry becomes packets between its two ends, with
// made-up Ethernet and real IPv4 or IPv6 and TCP or UDP headers, the entry's
// time and its direction (a receive inbound, a send outbound).
//
// Over TCP each pair of ends is one conversation: its three-way handshake is
// made up at the link's connect (the "connected" or "client joined" event;
// without one, just before its first entry), opened by the side that opened
// the link, and sequence and acknowledgement numbers run on per direction, so
// that following the stream gives back exactly the bytes of each direction.
// An orderly close ends it with FIN, FIN and ACK from the side that closed,
// a reset with the peer's RST, at the event's time. An entry is split into
// segments of at most MaxTcpSegment bytes. Over UDP each entry is one
// datagram, whole.
//
// Every link event is a comment on a packet: on the handshake's SYN, the
// close's first FIN or the RST it made, otherwise on the next packet
// written (the last one for events after every packet; the section header
// when there is no packet at all).
//
// The entries are pulled one at a time, so a capture of any size streams
// through without being held.
#pragma once

#include "capture/CaptureEntry.h"
#include "log/LinkEvents.h"

#include <QString>
#include <functional>

class QIODevice;

// Fills `entry` with the next entry and returns true, or returns false at
// the end. The entry's views stay valid until the next call.
using CaptureSource = std::function<bool(CaptureEntry& entry)>;
// Gives the next link event that comes before the entry numbered
// `beforeEntry` (entries counted from 0 as the source gives them), or null.
// The event stays valid until the next call of either source.
using EventSource = std::function<const LinkEvent*(qint64 beforeEntry)>;

// What the file says of where its packets came from: the section's comment
// and the interface's name and description (each left out when empty).
struct PcapngSection
{
    QByteArray application; // set from exportPcapng's argument
    QString comment;
    QString interfaceName;
    QString interfaceDescription;
};

// The largest TCP segment: as much as an IPv4 packet carries (65,535 less
// the IPv4 and TCP headers), the same for IPv6 so that the split does not
// depend on the family. Like a capture on loopback or with segmentation
// offload, a large entry becomes few packets instead of one per 1,460 bytes.
inline constexpr qint64 MaxTcpSegment = 65535 - 20 - 20;

struct PcapngExportResult
{
    bool written = false; // every block reached the device
    QString error;        // why not
    qint64 entries = 0;   // entries read
    qint64 packets = 0;
    qint64 skipped = 0;   // entries with no packet form: unknown transport, family, ...
    QString firstSkipped; // why the first of them was skipped
    // Times capturing was off while the page went on: its panes held more
    // than the capture.
    qint64 gaps = 0;
    QString firstGap; // "capturing was off from 12:00:01.234 to 12:00:05.678"
};

// Writes the file's header, then the packets of every entry `next` gives
// and of the link events between them. `application` names the writer in
// the section header.
PcapngExportResult exportPcapng(const CaptureSource& next, QIODevice& out,
                                QByteArrayView application = "Orvanel",
                                const PcapngSection& section = {}, const EventSource& events = {});
