#include "capture/PcapngExport.h"

#include "capture/OneFamily.h"
#include "capture/PacketHeaders.h"
#include "capture/PcapngBlocks.h"
#include "log/EntryTimes.h"
#include "log/TrafficLog.h"

#include <QHash>
#include <QIODevice>
#include <limits>
#include <optional>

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
// each time. A link opened again on the same ends starts further on, so that
// the analysers see a new conversation, not a repeated one.
constexpr quint32 LocalIsn = 0x10000000;
constexpr quint32 RemoteIsn = 0x20000000;
constexpr quint32 IsnStep = 0x00100000;

// One direction of a TCP conversation.
struct TcpFlow
{
    quint32 next = 0;   // the sequence number of its next byte
    qint64 unacked = 0; // bytes the other side has not acknowledged yet
    bool finSent = false;
};

struct TcpConversation
{
    TcpFlow fromLocal;
    TcpFlow fromRemote;
};

// A link's two ends, as an entry or a link event names them.
struct Ends
{
    const LinkAddress& local;
    const LinkAddress& remote;
    bool localOpened;
};

QByteArray conversationKey(const Ends& ends)
{
    QByteArray key;
    for (const LinkAddress* end : {&ends.local, &ends.remote}) {
        key.append(char(end->family));
        key.append(reinterpret_cast<const char*>(end->bytes.data()), 16);
        key.append(char(end->port >> 8)).append(char(end->port));
    }
    return key;
}

// A comment at most as long as a pcapng option holds, cut between characters.
QByteArray commentText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > 0xFFFF) utf8 = text.left(0xFFFF / 3).toUtf8();
    return utf8;
}

QByteArrayList sectionComments(const PcapngSection& section)
{
    return section.comment.isEmpty() ? QByteArrayList{}
                                     : QByteArrayList{commentText(section.comment)};
}

QByteArray sectionHeader(const PcapngSection& section, const QByteArrayList& more = {})
{
    return sectionHeaderBlock(section.application, sectionComments(section) + more) +
           ethernetInterfaceBlock(section.interfaceName.toUtf8(),
                                  section.interfaceDescription.toUtf8());
}

class Exporter
{
public:
    Exporter(QIODevice& out, PcapngExportResult& result, const PcapngSection& section)
        : out(out), result(result), header(sectionHeader(section)), section(section)
    {}

    void entry(CaptureEntry entry)
    {
        giveOneFamily(entry.local, entry.remote);
        const QString unusable = whyUnusable(entry);
        if (!unusable.isEmpty()) {
            if (result.skipped++ == 0) result.firstSkipped = unusable;
            return;
        }
        const bool fromLocal = entry.kind != EntryKind::Receive;
        time = entry.timeMicros;
        if (entry.transport == LinkTransport::Udp) {
            packet(fromLocal,
                   udpPacketHeaders(fromLocal ? entry.local : entry.remote,
                                    fromLocal ? entry.remote : entry.local, fromLocal, entry.bytes),
                   entry.bytes);
        } else {
            tcpEntry(entry, fromLocal);
        }
    }

    // A TCP link's connect, close or reset makes its packets at the event's
    // time and carries the event's comment; any other event rides on the
    // next packet written.
    void event(const LinkEvent& event)
    {
        noteGap(event);
        comments << commentText(linkEventLine(event));
        if (!event.hasLink || event.link.transport != LinkTransport::Tcp ||
            event.link.local.family != event.link.remote.family)
            return;
        const Ends ends{event.link.local, event.link.remote, event.link.localOpened};
        time = event.timeMicros;
        switch (event.kind) {
        case LinkEventKind::Connected:
        case LinkEventKind::ClientJoined:
            if (!conversations.contains(conversationKey(ends))) conversation(ends);
            break;
        case LinkEventKind::ClosedByUser:
            close(ends, true);
            break;
        case LinkEventKind::ClosedByPeer:
        case LinkEventKind::ClientLeft:
            close(ends, false);
            break;
        case LinkEventKind::Reset:
            reset(ends);
            break;
        case LinkEventKind::EndOfStreamSent:
            halfClose(ends);
            break;
        default:
            break;
        }
    }

    // Writes the packet held back; events no packet followed ride on it (or
    // on the section header when there is no packet at all).
    void finish()
    {
        if (gapOpen) closeGap({});
        if (held.isEmpty() && !headerWritten) {
            header = sectionHeader(section, comments);
            comments.clear();
        }
        addPacketComments(held, comments);
        comments.clear();
        flush();
        write(header);
    }

    bool failed() const { return writeFailed; }

private:
    static QString whyUnusable(const CaptureEntry& entry)
    {
        if (entry.kind != EntryKind::Receive && entry.kind != EntryKind::SendEcho &&
            entry.kind != EntryKind::SendLine)
            return QStringLiteral("an entry is neither received nor sent");
        if (entry.transport != LinkTransport::Tcp && entry.transport != LinkTransport::Udp)
            return QStringLiteral("an entry's transport is neither TCP nor UDP");
        for (const LinkAddress* end : {&entry.local, &entry.remote})
            if (end->family != 4 && end->family != 6)
                return QStringLiteral("an entry's address is neither IPv4 nor IPv6");
        if (entry.transport == LinkTransport::Udp &&
            entry.bytes.size() > (entry.local.family == 4 ? MaxUdpPayloadIpv4 : MaxUdpPayloadIpv6))
            return QStringLiteral("a UDP entry is longer than one datagram carries");
        return {};
    }

    // Capturing off and on again: from a paused event to the resumed one
    // after it (a capture may start resumed, or end paused).
    void noteGap(const LinkEvent& event)
    {
        if (event.kind == LinkEventKind::CapturePaused) {
            if (gapOpen) closeGap({});
            gapOpen = true;
            gapFrom = event.timeMicros;
        } else if (event.kind == LinkEventKind::CaptureResumed) {
            closeGap(event.timeMicros);
        }
    }

    void closeGap(std::optional<qint64> until)
    {
        if (result.gaps++ == 0) {
            if (gapOpen && until)
                result.firstGap = QStringLiteral("capturing was off from %1 to %2")
                                      .arg(timeOfDayText(gapFrom), timeOfDayText(*until));
            else if (gapOpen)
                result.firstGap =
                    QStringLiteral("capturing was off from %1 on").arg(timeOfDayText(gapFrom));
            else
                result.firstGap = QStringLiteral("capturing was off until %1")
                                      .arg(timeOfDayText(until.value_or(0)));
        }
        gapOpen = false;
    }

    void tcpEntry(const CaptureEntry& entry, bool fromLocal)
    {
        const Ends ends{entry.local, entry.remote, entry.localOpened};
        TcpConversation& conversation = this->conversation(ends);
        TcpFlow& sender = fromLocal ? conversation.fromLocal : conversation.fromRemote;
        TcpFlow& receiver = fromLocal ? conversation.fromRemote : conversation.fromLocal;
        QByteArrayView rest = entry.bytes;
        while (!rest.isEmpty() && !writeFailed) {
            const QByteArrayView piece = rest.first(std::min<qint64>(rest.size(), MaxTcpSegment));
            rest = rest.sliced(piece.size());
            // The receiver acknowledges before the sender would fill its window.
            if (sender.unacked + piece.size() >= Window) {
                segment(ends, !fromLocal, {receiver.next, sender.next, TcpFlag::Ack, 0xffff, {}},
                        {});
                sender.unacked = 0;
            }
            segment(ends, fromLocal,
                    {sender.next, receiver.next, TcpFlag::Ack | TcpFlag::Psh, 0xffff, {}}, piece);
            sender.next += quint32(piece.size());
            sender.unacked += piece.size();
            receiver.unacked = 0;
        }
    }

    // The link's conversation, its handshake made now when it has none yet
    // (its connect came before the capture did, or no event says when).
    TcpConversation& conversation(const Ends& ends)
    {
        const QByteArray key = conversationKey(ends);
        auto found = conversations.find(key);
        if (found == conversations.end()) {
            found = conversations.insert(key, TcpConversation{});
            handshake(ends, *found);
        }
        return *found;
    }

    // SYN from the side that opened the link, SYN-ACK, ACK.
    void handshake(const Ends& ends, TcpConversation& conversation)
    {
        const bool localOpens = ends.localOpened;
        TcpFlow& opener = localOpens ? conversation.fromLocal : conversation.fromRemote;
        TcpFlow& accepter = localOpens ? conversation.fromRemote : conversation.fromLocal;
        const quint32 step = IsnStep * handshakes++;
        const quint32 openerIsn = (localOpens ? LocalIsn : RemoteIsn) + step;
        const quint32 accepterIsn = (localOpens ? RemoteIsn : LocalIsn) + step;
        segment(ends, localOpens, {openerIsn, 0, TcpFlag::Syn, 0xffff, SynOptions}, {});
        segment(ends, !localOpens,
                {accepterIsn, openerIsn + 1, TcpFlag::Syn | TcpFlag::Ack, 0xffff, SynOptions}, {});
        segment(ends, localOpens, {openerIsn + 1, accepterIsn + 1, TcpFlag::Ack, 0xffff, {}}, {});
        opener.next = openerIsn + 1;
        accepter.next = accepterIsn + 1;
    }

    // FIN from the side that closed, the other's FIN, the last ACK; the
    // conversation is over.
    void close(const Ends& ends, bool localCloses)
    {
        TcpConversation& conversation = this->conversation(ends);
        TcpFlow& closer = localCloses ? conversation.fromLocal : conversation.fromRemote;
        TcpFlow& other = localCloses ? conversation.fromRemote : conversation.fromLocal;
        // After a half-close the other side's FIN went first: it acknowledges last.
        const bool otherFirst = other.finSent;
        fin(ends, localCloses, closer, other);
        fin(ends, !localCloses, other, closer);
        TcpFlow& first = otherFirst ? other : closer;
        TcpFlow& second = otherFirst ? closer : other;
        segment(ends, otherFirst != localCloses,
                {first.next, second.next, TcpFlag::Ack, 0xffff, {}}, {});
        conversations.remove(conversationKey(ends));
    }

    // Our FIN with the link still open the other way; the peer acknowledges it.
    void halfClose(const Ends& ends)
    {
        TcpConversation& conversation = this->conversation(ends);
        if (conversation.fromLocal.finSent) return;
        fin(ends, true, conversation.fromLocal, conversation.fromRemote);
        segment(
            ends, false,
            {conversation.fromRemote.next, conversation.fromLocal.next, TcpFlag::Ack, 0xffff, {}},
            {});
    }

    void fin(const Ends& ends, bool fromLocal, TcpFlow& from, const TcpFlow& to)
    {
        if (from.finSent) return;
        segment(ends, fromLocal, {from.next, to.next, TcpFlag::Fin | TcpFlag::Ack, 0xffff, {}}, {});
        from.next += 1;
        from.finSent = true;
    }

    // The peer's reset ends the conversation at once.
    void reset(const Ends& ends)
    {
        TcpConversation& conversation = this->conversation(ends);
        segment(ends, false,
                {conversation.fromRemote.next,
                 conversation.fromLocal.next,
                 TcpFlag::Rst | TcpFlag::Ack,
                 0,
                 {}},
                {});
        conversations.remove(conversationKey(ends));
    }

    void segment(const Ends& ends, bool fromLocal, const TcpSegment& tcp, QByteArrayView payload)
    {
        packet(fromLocal,
               tcpPacketHeaders(fromLocal ? ends.local : ends.remote,
                                fromLocal ? ends.remote : ends.local, fromLocal, tcp, payload),
               payload);
    }

    // Each packet is held back until the next one comes, so that events
    // after the last packet still find one to ride on.
    void packet(bool fromLocal, const QByteArray& headers, QByteArrayView payload)
    {
        if (writeFailed) return;
        flush();
        appendEnhancedPacketBlock(held, time,
                                  fromLocal ? PacketDirection::Outbound : PacketDirection::Inbound,
                                  headers, payload, comments);
        comments.clear();
        ++result.packets;
    }

    void flush()
    {
        if (held.isEmpty()) return;
        if (!headerWritten) {
            headerWritten = true;
            write(header);
            header.clear();
        }
        write(held);
        held.resize(0); // its room kept for the next
    }

    void write(const QByteArray& bytes)
    {
        if (!writeFailed && !bytes.isEmpty()) writeFailed = out.write(bytes) != bytes.size();
    }

    QIODevice& out;
    PcapngExportResult& result;
    QByteArray header; // until the first packet is written
    const PcapngSection section;
    bool headerWritten = false;
    QHash<QByteArray, TcpConversation> conversations;
    quint32 handshakes = 0;
    QByteArray held;         // the last packet's block, not written yet
    QByteArrayList comments; // events waiting for a packet
    qint64 time = 0;
    bool writeFailed = false;
    bool gapOpen = false;
    qint64 gapFrom = 0;
};

} // namespace

PcapngExportResult exportPcapng(const CaptureSource& next, QIODevice& out,
                                QByteArrayView application, const PcapngSection& given,
                                const EventSource& events)
{
    PcapngExportResult result;
    PcapngSection section = given;
    section.application = application.toByteArray();
    const auto noEvents = [](qint64) -> const LinkEvent* { return nullptr; };
    const EventSource& eventsBefore = events ? events : EventSource(noEvents);
    Exporter run(out, result, section);
    CaptureEntry entry{};
    const auto failed = [&] {
        if (!run.failed()) return false;
        result.error = out.errorString();
        return true;
    };
    while (next(entry)) {
        while (const LinkEvent* event = eventsBefore(result.entries))
            run.event(*event);
        ++result.entries;
        run.entry(entry);
        if (failed()) return result;
    }
    while (const LinkEvent* event = eventsBefore(std::numeric_limits<qint64>::max()))
        run.event(*event);
    run.finish();
    if (failed()) return result;
    result.written = true;
    return result;
}
