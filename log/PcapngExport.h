// PcapngExport: a capture's entries as packets in a pcapng file, for the
// packet analysers. Each entry becomes packets between its two ends, with
// made-up Ethernet and real IPv4 or IPv6 and TCP or UDP headers, the entry's
// time and its direction (a receive inbound, a send outbound).
//
// Over TCP each pair of ends is one conversation: its three-way handshake is
// made up just before its first entry, opened by the side that opened the
// link, and sequence and acknowledgement numbers run on per direction, so
// that following the stream gives back exactly the bytes of each direction.
// An entry is split into segments of at most MaxTcpSegment bytes. Over UDP
// each entry is one datagram, whole.
//
// The entries are pulled one at a time, so a capture of any size streams
// through without being held.
#pragma once

#include "CaptureEntry.h"

#include <QString>
#include <functional>

class QIODevice;

// Fills `entry` with the next entry and returns true, or returns false at
// the end. The entry's views stay valid until the next call.
using CaptureSource = std::function<bool(CaptureEntry& entry)>;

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
};

// Writes the file's header, then the packets of every entry `next` gives.
// `application` names the writer in the section header.
PcapngExportResult ExportPcapng(const CaptureSource& next, QIODevice& out,
                                QByteArrayView application = "Orvanel");
