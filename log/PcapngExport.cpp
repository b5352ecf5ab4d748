#include "PcapngExport.h"

#include "OneFamily.h"
#include "PacketHeaders.h"
#include "PcapngBlocks.h"
#include "TrafficLog.h"

#include <QHash>
#include <QIODevice>

namespace {

// SYN options: the segment size, and a window scale of 2^4, so that the
// 0xffff window means 1 MB: the receiver acknowledges a long entry every 16
// segments.
constexpr int WindowShift = 4;
constexpr qint64 Window = qint64(0xffff) << WindowShift;
const QByteArray SynOptions("\x02\x04\xff\xd7" // MSS 65,495
                            "\x01"             // NOP
                            "\x03\x03\x04",    // window scale 4
                            8);
static_assert(MaxTcpSegment == 0xffd7 && WindowShift == 4);

// Fixed initial sequence numbers: the export of a capture is the same file
// each time.
constexpr quint32 LocalIsn = 0x10000000;
constexpr quint32 RemoteIsn = 0x20000000;

// One direction of a TCP conversation.
struct TcpFlow
{
    quint32 next = 0;   // the sequence number of its next byte
    qint64 unacked = 0; // bytes the other side has not acknowledged yet
};

struct TcpConversation
{
    TcpFlow fromLocal;
    TcpFlow fromRemote;
};

QByteArray conversationKey(const CaptureEntry& entry)
{
    QByteArray key;
    for (const CaptureAddress* end : {&entry.local, &entry.remote}) {
        key.append(char(end->family));
        key.append(reinterpret_cast<const char*>(end->bytes.data()), 16);
        key.append(char(end->port >> 8)).append(char(end->port));
    }
    return key;
}

class Exporter
{
public:
    Exporter(QIODevice& out, PcapngExportResult& result) : out(out), result(result) {}

    void entry(CaptureEntry entry)
    {
        GiveOneFamily(entry.local, entry.remote);
        const QString unusable = whyUnusable(entry);
        if (!unusable.isEmpty()) {
            if (result.skipped++ == 0) result.firstSkipped = unusable;
            return;
        }
        const bool fromLocal = entry.kind != EntryKind::Receive;
        time = entry.timeMicros;
        if (entry.transport == CaptureTransport::Udp) {
            packet(fromLocal,
                   UdpPacketHeaders(fromLocal ? entry.local : entry.remote,
                                    fromLocal ? entry.remote : entry.local, fromLocal, entry.bytes),
                   entry.bytes);
        } else {
            tcpEntry(entry, fromLocal);
        }
    }

    bool failed() const { return writeFailed; }

private:
    static QString whyUnusable(const CaptureEntry& entry)
    {
        if (entry.kind != EntryKind::Receive && entry.kind != EntryKind::SendEcho &&
            entry.kind != EntryKind::SendLine)
            return QStringLiteral("an entry is neither received nor sent");
        if (entry.transport != CaptureTransport::Tcp && entry.transport != CaptureTransport::Udp)
            return QStringLiteral("an entry's transport is neither TCP nor UDP");
        for (const CaptureAddress* end : {&entry.local, &entry.remote})
            if (end->family != 4 && end->family != 6)
                return QStringLiteral("an entry's address is neither IPv4 nor IPv6");
        if (entry.transport == CaptureTransport::Udp &&
            entry.bytes.size() > (entry.local.family == 4 ? MaxUdpPayloadIpv4 : MaxUdpPayloadIpv6))
            return QStringLiteral("a UDP entry is longer than one datagram carries");
        return {};
    }

    void tcpEntry(const CaptureEntry& entry, bool fromLocal)
    {
        const QByteArray key = conversationKey(entry);
        auto found = conversations.find(key);
        if (found == conversations.end()) {
            found = conversations.insert(key, TcpConversation{});
            handshake(entry, *found);
        }
        TcpConversation& conversation = *found;
        TcpFlow& sender = fromLocal ? conversation.fromLocal : conversation.fromRemote;
        TcpFlow& receiver = fromLocal ? conversation.fromRemote : conversation.fromLocal;
        QByteArrayView rest = entry.bytes;
        while (!rest.isEmpty() && !writeFailed) {
            const QByteArrayView piece = rest.first(std::min<qint64>(rest.size(), MaxTcpSegment));
            rest = rest.sliced(piece.size());
            // The receiver acknowledges before the sender would fill its window.
            if (sender.unacked + piece.size() >= Window) {
                segment(entry, !fromLocal, {receiver.next, sender.next, TcpFlag::Ack, 0xffff, {}},
                        {});
                sender.unacked = 0;
            }
            segment(entry, fromLocal,
                    {sender.next, receiver.next, TcpFlag::Ack | TcpFlag::Psh, 0xffff, {}}, piece);
            sender.next += quint32(piece.size());
            sender.unacked += piece.size();
            receiver.unacked = 0;
        }
    }

    // SYN from the side that opened the link, SYN-ACK, ACK.
    void handshake(const CaptureEntry& entry, TcpConversation& conversation)
    {
        const bool localOpens = entry.localOpened;
        TcpFlow& opener = localOpens ? conversation.fromLocal : conversation.fromRemote;
        TcpFlow& accepter = localOpens ? conversation.fromRemote : conversation.fromLocal;
        const quint32 openerIsn = localOpens ? LocalIsn : RemoteIsn;
        const quint32 accepterIsn = localOpens ? RemoteIsn : LocalIsn;
        segment(entry, localOpens, {openerIsn, 0, TcpFlag::Syn, 0xffff, SynOptions}, {});
        segment(entry, !localOpens,
                {accepterIsn, openerIsn + 1, TcpFlag::Syn | TcpFlag::Ack, 0xffff, SynOptions}, {});
        segment(entry, localOpens, {openerIsn + 1, accepterIsn + 1, TcpFlag::Ack, 0xffff, {}}, {});
        opener.next = openerIsn + 1;
        accepter.next = accepterIsn + 1;
    }

    void segment(const CaptureEntry& entry, bool fromLocal, const TcpSegment& tcp,
                 QByteArrayView payload)
    {
        packet(fromLocal,
               TcpPacketHeaders(fromLocal ? entry.local : entry.remote,
                                fromLocal ? entry.remote : entry.local, fromLocal, tcp, payload),
               payload);
    }

    void packet(bool fromLocal, const QByteArray& headers, QByteArrayView payload)
    {
        if (writeFailed) return;
        writeFailed = !WriteEnhancedPacketBlock(
            out, time, fromLocal ? PacketDirection::Outbound : PacketDirection::Inbound, headers,
            payload);
        if (!writeFailed) ++result.packets;
    }

    QIODevice& out;
    PcapngExportResult& result;
    QHash<QByteArray, TcpConversation> conversations;
    qint64 time = 0;
    bool writeFailed = false;
};

} // namespace

PcapngExportResult ExportPcapng(const CaptureSource& next, QIODevice& out,
                                QByteArrayView application)
{
    PcapngExportResult result;
    const QByteArray header = SectionHeaderBlock(application) + EthernetInterfaceBlock();
    if (out.write(header) != header.size()) {
        result.error = out.errorString();
        return result;
    }
    Exporter exporter(out, result);
    CaptureEntry entry{};
    while (next(entry)) {
        ++result.entries;
        exporter.entry(entry);
        if (exporter.failed()) {
            result.error = out.errorString();
            return result;
        }
    }
    result.written = true;
    return result;
}
