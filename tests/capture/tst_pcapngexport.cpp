// Entries exported to pcapng and read back by tshark, a reader we did not
// write: following a TCP stream gives back exactly each direction's bytes,
// datagrams keep their lengths, every packet has its addresses, ports, time
// and direction, and no checksum is bad. Entries with no packet form are
// counted and passed over; a full disk is a failure.
#include "capture/PcapngExport.h"
#include "log/EntryTimes.h"
#include "log/LinkEvents.h"
#include "log/TrafficLog.h"
#include "tshark_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>

namespace {

LinkAddress address(const char* text, quint16 port)
{
    LinkAddress a;
    const QByteArray t(text);
    if (t.contains(':')) {
        a.family = 6;
        if (inet_pton(AF_INET6, t.constData(), a.bytes.data()) != 1) qFatal("not IPv6: %s", text);
    } else {
        a.family = 4;
        // The loop reads parts[0] to parts[3] unchecked, so a dotted text with fewer than four
        // parts would index past the list.
        const QList<QByteArray> parts = t.split('.');
        for (int i = 0; i < 4; ++i)
            a.bytes[size_t(i)] = quint8(parts[i].toUInt());
    }
    a.port = port;
    return a;
}

// One entry of a test capture: sent (from the local end) or received.
struct Step
{
    // True for bytes going from local to remote, whichever end opened the link.
    bool sent;
    QByteArray bytes;
};
using Steps = QList<Step>;

// One link and its traffic in order. The data rows fill it by position, so moving or inserting a
// field changes what each row means.
struct Capture
{
    LinkTransport transport = LinkTransport::Tcp;
    LinkAddress local, remote;
    // Decides which end the exported handshake starts from: true expects the first SYN from local,
    // false from remote.
    bool localOpened = true;
    Steps steps;
};

// The microsecond digits are not round, so a time cut to milliseconds on its way through the file
// would no longer match: tshark must print 1700000000.123456000.
constexpr qint64 FirstTime = 1700000000123456; // µs since the epoch

// Makes entry i from step i. The entry's bytes are a view of the step's array, not a copy, so the
// Capture must outlive the entry and keep its steps unchanged.
CaptureEntry entryOf(const Capture& capture, int i)
{
    const Step& step = capture.steps[i];
    CaptureEntry entry{};
    // Sends alternate between the two send kinds by index, even ones SendEcho and odd ones
    // SendLine, so a capture with sends at both even and odd steps takes both through the
    // exporter.
    entry.kind =
        step.sent ? (i % 2 ? EntryKind::SendLine : EntryKind::SendEcho) : EntryKind::Receive;
    // A step of 1001 µs changes both the millisecond and the microsecond digits: entries 0, 1 and
    // 2 fall at .123456, .124457 and .125458.
    entry.timeMicros = FirstTime + i * 1001;
    entry.transport = capture.transport;
    entry.local = capture.local;
    entry.remote = capture.remote;
    entry.localOpened = capture.localOpened;
    entry.bytes = step.bytes;
    return entry;
}

// Gives the entries one per call and false once they run out. The closure holds its own copy of
// the list and its place in it, so a temporary list may be passed, but the bytes the entries view
// must still be alive while the export runs.
CaptureSource sourceOf(const QList<CaptureEntry>& entries)
{
    return [entries, at = 0](CaptureEntry& entry) mutable {
        if (at == entries.size()) return false;
        entry = entries[at++];
        return true;
    };
}

// The list views the bytes in capture, so the tests keep capture in a local variable for as long
// as they use the entries.
QList<CaptureEntry> entriesOf(const Capture& capture)
{
    QList<CaptureEntry> entries;
    for (int i = 0; i < capture.steps.size(); ++i)
        entries.append(entryOf(capture, i));
    return entries;
}

// All 256 byte values in order, including NUL, CR and LF, so a path that treats the payload as
// text would show.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// The i / 251 term keeps the pattern from repeating each 256 bytes: with seed 1, byte 0 is 1 and
// byte 256 is 2. A segment lost, doubled or put in the wrong place therefore changes the result,
// which a plain repeating pattern could hide.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed + i / 251) & 0xff);
    return bytes;
}

// The form in which the followed stream names an end, address and port joined by a colon, with no
// brackets round IPv6.
QString endText(const LinkAddress& end)
{
    if (end.family == 4)
        return QStringLiteral("%1.%2.%3.%4:%5")
            .arg(end.bytes[0])
            .arg(end.bytes[1])
            .arg(end.bytes[2])
            .arg(end.bytes[3])
            .arg(end.port);
    // IPv6 is not formatted in general: a first byte of 0xfd gives fd00::7 and anything else ::1,
    // the two addresses the stream rows use. A row with another IPv6 address needs its own case
    // here.
    return QStringLiteral("%1:%2")
        .arg(end.bytes[0] == 0xfd ? QStringLiteral("fd00::7") : QStringLiteral("::1"))
        .arg(end.port);
}

// Events given before the entries their numbers name, as a capture has them.
EventSource eventsOf(const QList<LinkEvent>& events)
{
    // The pointer handed out refers to the closure's own copy of the list, so it is good only
    // while that closure lives. Null means nothing is due yet, not that the events are over: with
    // events numbered 0 and 1, asking for entry 0 gives the first and then null, and asking for
    // entry 1 gives the second.
    return [events, at = 0](qint64 beforeEntry) mutable -> const LinkEvent* {
        // Only the next event is looked at, so the list must be sorted by entry number; one with a
        // high number holds back those behind it.
        if (at == events.size() || events[at].entry > beforeEntry) return nullptr;
        return &events[at++];
    };
}

// Runs a whole export in its constructor and keeps the file in a temporary folder that goes away
// with the object. tshark and capinfos must therefore be run while the object is alive.
class Exported
{
public:
    explicit Exported(const QList<CaptureEntry>& entries, const QList<LinkEvent>& events = {},
                      const PcapngSection& section = {})
    {
        // Local to the constructor, so the file is flushed and closed before a test lets another
        // program read it.
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the export");
        // A failed export is not reported here. The tests check result.written first, since what
        // tshark says of a half-written file would mislead.
        result = exportPcapng(sourceOf(entries), file, "Orvanel", section, eventsOf(events));
    }
    QString path() const { return folder.filePath(QStringLiteral("export.pcapng")); }

    QByteArray tshark(const QStringList& arguments) const { return Tshark(path(), arguments); }

    PcapngExportResult result;

private:
    QTemporaryDir folder;
};

} // namespace

// The tests describe traffic as a Capture, export it through Exported and compare what the outside
// tools read with text worked out by hand. The full disk test calls the exporter directly, as it
// leaves no file to read back.
class TestPcapngExport : public QObject
{
    Q_OBJECT

private slots:
    void followStreamGivesBackEachDirection_data();
    void followStreamGivesBackEachDirection();
    void packetsCarryEndsTimeAndDirection_data();
    void packetsCarryEndsTimeAndDirection();
    void linkLifeIsExported_data();
    void linkLifeIsExported();
    void sectionAndInterfaceAreNamed();
    void gapsAreCounted_data();
    void gapsAreCounted();
    void endsOfTwoFamiliesShareOne_data();
    void endsOfTwoFamiliesShareOne();
    void unusableEntriesAreCounted();
    void fullDiskFails();
};

// The rows vary the address family, the end that opened the link and the end that speaks first,
// then the sizes at which an entry has to be split or acknowledged on the way.
void TestPcapngExport::followStreamGivesBackEachDirection_data()
{
    QTest::addColumn<Capture>("capture");
    const LinkAddress v4Local = address("127.0.0.1", 40001), v4Remote = address("10.1.2.3", 5000);
    const LinkAddress v6Local = address("::1", 6000), v6Remote = address("fd00::7", 51234);
    QTest::newRow("IPv4, the client page opened it") << Capture{
        LinkTransport::Tcp,
        v4Local,
        v4Remote,
        true,
        {{true, "GET / HTTP/1.0\r\n\r\n"}, {false, "HTTP/1.0 200 OK\r\n"}, {false, "body"}}};
    QTest::newRow("IPv6, the peer opened it, the peer speaks first")
        << Capture{LinkTransport::Tcp,
                   v6Local,
                   v6Remote,
                   false,
                   {{false, "hello"}, {true, "welcome"}, {false, "bye"}}};
    QTest::newRow("IPv4, every byte value both ways")
        << Capture{LinkTransport::Tcp,
                   v4Local,
                   v4Remote,
                   true,
                   {{true, allBytes()}, {false, allBytes() + allBytes()}}};
    // An IPv4 packet holds at most 65,535 bytes with its headers, so these entries must be split
    // over several packets and still join up without a gap or an overlap. 131,070 is twice 65,535.
    QTest::newRow("IPv4, entries longer than a segment")
        << Capture{LinkTransport::Tcp,
                   v4Local,
                   v4Remote,
                   true,
                   {{true, pattern(200000, 1)}, {false, pattern(131070, 2)}, {true, "x"}}};
    // One side sends 700,000 + 600,000 = 1,300,000 bytes in a row, more than the 1,048,560 the
    // window allows. The silent side has to acknowledge some of it on the way, or the check of
    // bytes in flight below fails.
    QTest::newRow("IPv6, a direction longer than the window")
        << Capture{LinkTransport::Tcp,
                   v6Local,
                   v6Remote,
                   false,
                   {{false, pattern(700000, 3)}, {false, pattern(600000, 4)}, {true, "ok"}}};
}

void TestPcapngExport::followStreamGivesBackEachDirection()
{
    QFETCH(Capture, capture);
    Exported exported(entriesOf(capture));
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    QCOMPARE(exported.result.skipped, 0);

    // TCP keeps no entry boundaries, so each direction's steps are simply joined; two received
    // entries "HTTP/1.0 200 OK\r\n" and "body" are expected as one run of bytes.
    QByteArray expectedFromLocal, expectedFromRemote;
    for (const Step& step : capture.steps)
        (step.sent ? expectedFromLocal : expectedFromRemote).append(step.bytes);

    // The capture has one link, opened once, so its conversation is stream 0.
    const FollowedStream followed = FollowTcpStream(exported.path(), 0);
    const LinkAddress& opener = capture.localOpened ? capture.local : capture.remote;
    QCOMPARE(followed.ends[0], endText(opener));
    // Index 0 of the followed stream belongs to the end that opened it. The local bytes are thus
    // at 0 when the local end opened the link and at 1 when the peer did.
    const QByteArray& fromLocal = followed.sent[capture.localOpened ? 0 : 1];
    const QByteArray& fromRemote = followed.sent[capture.localOpened ? 1 : 0];
    // Sizes are compared first because a failure then shows both numbers; the plain equality check
    // after it says no more than that the contents differ.
    QCOMPARE(fromLocal.size(), expectedFromLocal.size());
    QVERIFY(fromLocal == expectedFromLocal);
    QCOMPARE(fromRemote.size(), expectedFromRemote.size());
    QVERIFY(fromRemote == expectedFromRemote);

    // No bad checksum, no malformed packet, nothing tshark finds amiss, and
    // no side sends more than the other's window (0xffff scaled by 2^4)
    // before it is acknowledged.
    const QByteArray expert =
        exported.tshark({QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                         QStringLiteral("_ws.expert.severity"), QStringLiteral("-e"),
                         QStringLiteral("_ws.expert.message"), QStringLiteral("-e"),
                         QStringLiteral("_ws.malformed"), QStringLiteral("-e"),
                         QStringLiteral("tcp.analysis.bytes_in_flight")});
    // One line per packet, its fields separated by tabs in the order of the -e arguments: 0
    // severity, 1 message, 2 malformed, 3 bytes in flight. The output ends in a newline, so the
    // last line is empty; value() gives an empty field there where an index would be out of range.
    for (const QByteArray& line : expert.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A packet may have several severities, joined by commas. Base 0 lets toUInt read them in
        // hexadecimal with 0x or in decimal. Values below 0x600000 pass, that value and higher
        // ones fail.
        for (const QByteArray& severity : fields.value(0).split(','))
            QVERIFY2(severity.isEmpty() || severity.toUInt(nullptr, 0) < 0x600000,
                     line.constData());
        QVERIFY2(fields.value(2).isEmpty(), line.constData());
        // 0xffff << 4 is 65,535 × 16 = 1,048,560 bytes. A packet for which tshark gives no such
        // figure has an empty field, which reads as 0 and passes.
        QVERIFY2(fields.value(3).toLongLong() <= 0xffff << 4, line.constData());
    }
}

// Each expected line has twelve columns in the order of the field list in the test below. A field
// the packet lacks is empty but keeps its tab, so an IPv4 row has two blank IPv6 columns and a UDP
// row three blank TCP ones.
void TestPcapngExport::packetsCarryEndsTimeAndDirection_data()
{
    QTest::addColumn<Capture>("capture");
    QTest::addColumn<QByteArrayList>("expected"); // a line of fields per packet
    // FirstTime plus 0, 1001 and 2002 µs, with the nine decimals tshark prints.
    const QByteArray time0 = "1700000000.123456000", time1 = "1700000000.124457000",
                     time2 = "1700000000.125458000";
    // 65,507 is the most an IPv4 datagram can carry: 65,535 less 20 bytes of IP header and 8 of
    // UDP header. The UDP length counts its own header, hence 8 for the empty datagram, 65515 for
    // the largest and 9 for "q". The empty datagram must still become a packet.
    QTest::newRow("UDP over IPv4, 0 and 65,507 bytes")
        << Capture{LinkTransport::Udp,
                   address("127.0.0.1", 7000),
                   address("192.168.5.6", 53),
                   true,
                   {{false, {}}, {true, pattern(65507, 5)}, {true, "q"}}}
        << QByteArrayList{
               "0x00000001\t" + time0 + "\t192.168.5.6\t127.0.0.1\t\t\t53\t7000\t8\t\t\t",
               "0x00000002\t" + time1 + "\t127.0.0.1\t192.168.5.6\t\t\t7000\t53\t65515\t\t\t",
               "0x00000002\t" + time2 + "\t127.0.0.1\t192.168.5.6\t\t\t7000\t53\t9\t\t\t"};
    QTest::newRow("UDP over IPv6, 0 and 65,507 bytes")
        << Capture{LinkTransport::Udp,
                   address("::1", 7000),
                   address("fd00::7", 9),
                   true,
                   {{true, {}}, {false, pattern(65507, 6)}}}
        << QByteArrayList{"0x00000002\t" + time0 + "\t\t\t::1\tfd00::7\t7000\t9\t8\t\t\t",
                          "0x00000001\t" + time1 + "\t\t\tfd00::7\t::1\t9\t7000\t65515\t\t\t"};
    // One entry of two bytes becomes four packets: SYN (0x0002) from the peer, SYN and ACK
    // (0x0012), ACK (0x0010), then the data with PSH and ACK (0x0018). With no connect event the
    // handshake takes the entry's time, and with no close event no FIN follows.
    QTest::newRow("TCP over IPv4, the peer opened it")
        << Capture{LinkTransport::Tcp,
                   address("127.0.0.1", 6000),
                   address("127.0.0.1", 41000),
                   false,
                   {{true, "hi"}}}
        << QByteArrayList{
               "0x00000001\t" + time0 + "\t127.0.0.1\t127.0.0.1\t\t\t\t\t\t41000\t6000\t0x0002",
               "0x00000002\t" + time0 + "\t127.0.0.1\t127.0.0.1\t\t\t\t\t\t6000\t41000\t0x0012",
               "0x00000001\t" + time0 + "\t127.0.0.1\t127.0.0.1\t\t\t\t\t\t41000\t6000\t0x0010",
               "0x00000002\t" + time0 + "\t127.0.0.1\t127.0.0.1\t\t\t\t\t\t6000\t41000\t0x0018"};
}

void TestPcapngExport::packetsCarryEndsTimeAndDirection()
{
    QFETCH(Capture, capture);
    QFETCH(QByteArrayList, expected);
    Exported exported(entriesOf(capture));
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    // Counts the packets written, not the entries: the TCP row has one entry and expects four.
    QCOMPARE(exported.result.packets, expected.size());
    QStringList fields;
    // The order here is the order of the columns in the expected lines; change both together.
    for (const char* field : {"frame.packet_flags_direction", "frame.time_epoch", "ip.src",
                              "ip.dst", "ipv6.src", "ipv6.dst", "udp.srcport", "udp.dstport",
                              "udp.length", "tcp.srcport", "tcp.dstport", "tcp.flags"})
        fields << QStringLiteral("-e") << QString::fromLatin1(field);
    const QByteArray out =
        exported.tshark(QStringList{QStringLiteral("-T"), QStringLiteral("fields")} + fields);
    // Removing empty lines drops what follows the last newline. It cannot hide a packet, because a
    // packet's line has its tabs even when the fields are blank.
    QByteArrayList lines = out.split('\n');
    lines.removeAll(QByteArray());
    QCOMPARE(lines, expected);

    const QByteArray expert =
        exported.tshark({QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                         QStringLiteral("_ws.expert.severity"), QStringLiteral("-e"),
                         QStringLiteral("_ws.malformed")});
    // No message is asked for this time, so the malformed field is number 1 here and not 2.
    for (const QByteArray& line : expert.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        for (const QByteArray& severity : fields.value(0).split(','))
            QVERIFY2(severity.isEmpty() || severity.toUInt(nullptr, 0) < 0x600000,
                     line.constData());
        QVERIFY2(fields.value(1).isEmpty(), line.constData());
    }
}

namespace {

// An event on the TCP link between local and remote.
LinkEvent linkEvent(qint64 entry, qint64 time, LinkEventKind kind, const LinkAddress& local,
                    const LinkAddress& remote, bool localOpened, const QString& text = {})
{
    LinkEvent event{entry, time, kind, text};
    // The link tells the exporter which conversation the event belongs to. Local is the page's own
    // end, so for a server page it is the listening address, and localOpened is false.
    event.hasLink = true;
    event.link.transport = LinkTransport::Tcp;
    event.link.local = local;
    event.link.remote = remote;
    event.link.localOpened = localOpened;
    return event;
}

// An event that names no link, such as a failed connect or a pause. It makes no packet, so its
// comment has to go on some other packet, or on the section when there is none.
LinkEvent pageEvent(qint64 entry, qint64 time, LinkEventKind kind, const QString& text = {})
{
    return LinkEvent{entry, time, kind, text};
}

// The fraction must be padded to six digits: FirstTime + 900000 is 1700000001 s and 23456 µs,
// which is 1700000001.023456000 and would read as .23456 without the zero.
QByteArray epoch(qint64 micros)
{
    return QByteArray::number(micros / 1000000) + '.' +
           QByteArray::number(micros % 1000000).rightJustified(6, '0') + "000";
}

// Uses the program's own line for the event, so the rows check that the line arrives whole on the
// right packet, not how it is worded.
QByteArray comment(const LinkEvent& event)
{
    return linkEventLine(event).toUtf8();
}

} // namespace

// The handshake at the link's connect, its close or reset at theirs, each
// event a comment on the packet it made or on the next one written.
void TestPcapngExport::linkLifeIsExported_data()
{
    QTest::addColumn<Capture>("capture");
    QTest::addColumn<QList<LinkEvent>>("events");
    QTest::addColumn<QByteArrayList>("expected"); // direction, time, flags, comments
    const LinkAddress client = address("127.0.0.1", 40000), server = address("127.0.0.1", 5000);
    // The connect, the first entry and the close have times well apart, so a packet's time shows
    // which of them it was made from.
    const qint64 t0 = FirstTime - 363000, t1 = FirstTime, t2 = FirstTime + 900000;
    // Directions as the page sees them: 1 is received, 2 is sent.
    const QByteArray in = "0x00000001\t", out = "0x00000002\t";
    const QByteArray at0 = epoch(t0) + '\t', at1 = epoch(t1) + '\t', at2 = epoch(t2) + '\t';

    {
        // An event's number is that of the entry it comes before. The capture has one entry,
        // number 0, so an event numbered 1 comes after the last one.
        const QList<LinkEvent> events{
            linkEvent(0, t0, LinkEventKind::Connected, client, server, true, "a -> b"),
            linkEvent(1, t2, LinkEventKind::ClosedByUser, client, server, true, "a -> b")};
        // The end that closes sends the first FIN (0x0011), the other answers with its own, and an
        // ACK ends it, all at the event's time. The comment goes on the first packet of each
        // group; the others end in a bare tab, an empty comment field.
        QTest::newRow("the client page connects, sends, and the user closes")
            << Capture{LinkTransport::Tcp, client, server, true, {{true, "hi"}}} << events
            << QByteArrayList{out + at0 + "0x0002\t" + comment(events[0]),
                              in + at0 + "0x0012\t",
                              out + at0 + "0x0010\t",
                              out + at1 + "0x0018\t",
                              out + at2 + "0x0011\t" + comment(events[1]),
                              in + at2 + "0x0011\t",
                              out + at2 + "0x0010\t"};
    }
    {
        const QList<LinkEvent> events{
            linkEvent(0, t0, LinkEventKind::ClientJoined, server, client, false),
            linkEvent(1, t2, LinkEventKind::ClientLeft, server, client, false)};
        // The mirror of the row above: the client opened the link and leaves it, so both the first
        // SYN and the first FIN are received packets.
        QTest::newRow("a client joins the server page, speaks, and leaves")
            << Capture{LinkTransport::Tcp, server, client, false, {{false, "hello"}}} << events
            << QByteArrayList{in + at0 + "0x0002\t" + comment(events[0]),
                              out + at0 + "0x0012\t",
                              in + at0 + "0x0010\t",
                              in + at1 + "0x0018\t",
                              in + at2 + "0x0011\t" + comment(events[1]),
                              out + at2 + "0x0011\t",
                              in + at2 + "0x0010\t"};
    }
    {
        const QList<LinkEvent> events{
            linkEvent(0, t0, LinkEventKind::Connected, client, server, true),
            linkEvent(0, t0 + 5, LinkEventKind::TlsDone, client, server, true, "TLS 1.3, X"),
            linkEvent(1, t2, LinkEventKind::Reset, client, server, true)};
        // The TLS event makes no packet of its own, so its comment waits for the data at t1 and
        // that packet keeps its own time. The reset is a single packet, RST and ACK (0x0014), from
        // the peer, with no answer.
        QTest::newRow("the peer resets; the TLS handshake rides on the next packet")
            << Capture{LinkTransport::Tcp, client, server, true, {{false, "x"}}} << events
            << QByteArrayList{out + at0 + "0x0002\t" + comment(events[0]), in + at0 + "0x0012\t",
                              out + at0 + "0x0010\t", in + at1 + "0x0018\t" + comment(events[1]),
                              in + at2 + "0x0014\t" + comment(events[2])};
    }
    {
        // A link already up when the capture began (a Clear): its
        // handshake comes with its first entry, as it did before events.
        const QList<LinkEvent> events{
            pageEvent(0, t0, LinkEventKind::Failed, "10.0.0.1:7: refused"),
            linkEvent(1, t2, LinkEventKind::ClosedByPeer, client, server, true),
            pageEvent(1, t2 + 7, LinkEventKind::ListenClosed, "TCP on 0.0.0.0:5000")};
        // The failed connect comes before there is a packet, so it waits for the SYN at t1. The
        // last event finds no packet after it and goes on the closing ACK, whose time stays t2
        // although the event came 7 µs later.
        QTest::newRow("no connect in the capture; events after the last packet")
            << Capture{LinkTransport::Tcp, client, server, true, {{true, "y"}}} << events
            << QByteArrayList{out + at1 + "0x0002\t" + comment(events[0]),
                              in + at1 + "0x0012\t",
                              out + at1 + "0x0010\t",
                              out + at1 + "0x0018\t",
                              in + at2 + "0x0011\t" + comment(events[1]),
                              out + at2 + "0x0011\t",
                              in + at2 + "0x0010\t" + comment(events[2])};
    }
    {
        // The same ends opened again after a close: a new conversation.
        const QList<LinkEvent> events{
            linkEvent(0, t0, LinkEventKind::Connected, client, server, true),
            linkEvent(1, t1 + 1, LinkEventKind::ClosedByPeer, client, server, true),
            linkEvent(1, t2, LinkEventKind::Connected, client, server, true)};
        // Both the close and the new connect are numbered 1, so they come between the two data
        // entries. Packets keep their records' order and times: the second entry is at FirstTime +
        // 1001 and is written after a handshake at FirstTime + 900000. The times are not sorted,
        // and none is changed to fit.
        QTest::newRow("a link opened again on the same ends")
            << Capture{LinkTransport::Tcp, client, server, true, {{true, "1"}, {true, "2"}}}
            << events
            << QByteArrayList{out + at0 + "0x0002\t" + comment(events[0]),
                              in + at0 + "0x0012\t",
                              out + at0 + "0x0010\t",
                              out + at1 + "0x0018\t",
                              in + epoch(t1 + 1) + "\t0x0011\t" + comment(events[1]),
                              out + epoch(t1 + 1) + "\t0x0011\t",
                              in + epoch(t1 + 1) + "\t0x0010\t",
                              out + at2 + "0x0002\t" + comment(events[2]),
                              in + at2 + "0x0012\t",
                              out + at2 + "0x0010\t",
                              out + epoch(FirstTime + 1001) + "\t0x0018\t"};
    }
}

void TestPcapngExport::linkLifeIsExported()
{
    QFETCH(Capture, capture);
    QFETCH(QList<LinkEvent>, events);
    QFETCH(QByteArrayList, expected);
    QList<CaptureEntry> entries = entriesOf(capture);
    Exported exported(entries, events);
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    // By default tshark joins several values of one field with a comma. The bar keeps that apart
    // from a comma in the text itself, as in "TLS 1.3, X".
    const QByteArray out = exported.tshark(
        {QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"),
         QStringLiteral("aggregator=|"), QStringLiteral("-e"),
         QStringLiteral("frame.packet_flags_direction"), QStringLiteral("-e"),
         QStringLiteral("frame.time_epoch"), QStringLiteral("-e"), QStringLiteral("tcp.flags"),
         QStringLiteral("-e"), QStringLiteral("frame.comment")});
    QByteArrayList lines = out.split('\n');
    lines.removeAll(QByteArray());
    QCOMPARE(lines, expected);

    // A sound conversation to tshark: nothing it finds amiss but the reset
    // itself, and the stream's bytes whole.
    const QByteArray expert =
        exported.tshark({QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                         QStringLiteral("_ws.expert.severity"), QStringLiteral("-e"),
                         QStringLiteral("_ws.expert.message")});
    // The line of a packet reported as a reset is passed over whole, since in the reset row that
    // report is what the export should cause; the rest are held to the usual severity bound.
    for (const QByteArray& line : expert.split('\n'))
        for (const QByteArray& severity : line.split('\t').value(0).split(','))
            if (!line.contains("Connection reset (RST)"))
                QVERIFY2(severity.isEmpty() || severity.toUInt(nullptr, 0) < 0x600000,
                         line.constData());
    const FollowedStream followed = FollowTcpStream(exported.path(), 0);
    // Holds because stream 0 has exactly one entry in each row. In the row that opens the link
    // again, the "2" belongs to the second conversation and is not looked for here.
    QCOMPARE(followed.sent[0] + followed.sent[1], entries[0].bytes.toByteArray());
}

void TestPcapngExport::sectionAndInterfaceAreNamed()
{
    PcapngSection section;
    section.comment = QStringLiteral("The Client page's capture Client-1.orvcap");
    section.interfaceName = QStringLiteral("Client");
    section.interfaceDescription = QStringLiteral("Orvanel's Client page");
    const Capture capture{LinkTransport::Udp,
                          address("127.0.0.1", 7000),
                          address("127.0.0.1", 7001),
                          true,
                          {{true, "a"}}};
    // The entry list is a temporary, but its bytes belong to capture, which outlives the export.
    Exported exported(entriesOf(capture), {}, section);
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    QCOMPARE(exported.tshark({QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                              QStringLiteral("frame.interface_name"), QStringLiteral("-e"),
                              QStringLiteral("frame.interface_description")}),
             QByteArray("Client\tOrvanel's Client page\n"));
    const QByteArray info = Capinfos(exported.path());
    QVERIFY2(info.contains("The Client page's capture Client-1.orvcap"), info.constData());
    QVERIFY2(info.contains("Orvanel"), info.constData());

    // Events with no packet at all to ride on: the section's comments.
    const LinkEvent listening =
        pageEvent(0, FirstTime, LinkEventKind::Listening, QStringLiteral("TCP on 0.0.0.0:5000"));
    // With no entries there is neither a next packet nor a last one to hold the event, so its line
    // is looked for in what capinfos prints of the section, beside the section's own comment.
    Exported empty({}, {listening}, section);
    QVERIFY2(empty.result.written, qPrintable(empty.result.error));
    QCOMPARE(empty.result.packets, 0);
    const QByteArray emptyInfo = Capinfos(empty.path());
    QVERIFY2(emptyInfo.contains("Client-1.orvcap") && emptyInfo.contains(comment(listening)),
             emptyInfo.constData());
}

// Capturing off and on again: each pause counted, the first told in words.
void TestPcapngExport::gapsAreCounted_data()
{
    QTest::addColumn<QList<LinkEvent>>("events");
    QTest::addColumn<qint64>("gaps");
    QTest::addColumn<QString>("first");
    // The pause starts 1 µs after the first entry and ends 2 s after it. The expected words are
    // built with timeOfDayText from these same two times.
    const qint64 a = FirstTime + 1, b = FirstTime + 2000000;
    const QString from = timeOfDayText(a), to = timeOfDayText(b);
    const auto paused = [](qint64 entry, qint64 time) {
        return pageEvent(entry, time, LinkEventKind::CapturePaused);
    };
    const auto resumed = [](qint64 entry, qint64 time) {
        return pageEvent(entry, time, LinkEventKind::CaptureResumed);
    };
    QTest::newRow("none") << QList<LinkEvent>{} << qint64(0) << QString();
    QTest::newRow("paused and resumed")
        << QList<LinkEvent>{paused(1, a), resumed(1, b)} << qint64(1)
        << QStringLiteral("capturing was off from %1 to %2").arg(from, to);
    // A pause that is never resumed is still a gap, and is told with a start and no end.
    QTest::newRow("paused at the end") << QList<LinkEvent>{paused(2, a)} << qint64(1)
                                       << QStringLiteral("capturing was off from %1 on").arg(from);
    // The second pause raises the count to 2, but the words stay those of the first. Its number,
    // 2, places it after both entries.
    QTest::newRow("twice, the second to the end")
        << QList<LinkEvent>{paused(1, a), resumed(1, b), paused(2, b + 1)} << qint64(2)
        << QStringLiteral("capturing was off from %1 to %2").arg(from, to);
}

void TestPcapngExport::gapsAreCounted()
{
    QFETCH(QList<LinkEvent>, events);
    QFETCH(qint64, gaps);
    QFETCH(QString, first);
    const Capture capture{LinkTransport::Udp,
                          address("127.0.0.1", 7000),
                          address("127.0.0.1", 7001),
                          true,
                          {{true, "a"}, {false, "b"}}};
    Exported exported(entriesOf(capture), events);
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    QCOMPARE(exported.result.gaps, gaps);
    QCOMPARE(exported.result.firstGap, first);
    // A pause is counted and told but adds no packet: two datagrams in, two packets out.
    QCOMPARE(exported.result.packets, 2);
}

// Captures made before each datagram kept its own local address hold the
// socket's wildcard, of the other family when an IPv6 socket talked to an
// IPv4 peer or the reverse; a dual-stack socket may name an IPv4 peer by its
// mapped address. Every such entry is exported, its two ends in one family.
void TestPcapngExport::endsOfTwoFamiliesShareOne_data()
{
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QByteArray>("sent"); // ip.src, ip.dst, ipv6.src, ipv6.dst
    QTest::newRow("0.0.0.0 to ::1")
        << QByteArray("0.0.0.0") << QByteArray("::1") << QByteArray("\t\t::\t::1");
    QTest::newRow(":: to 127.0.0.1")
        << QByteArray("::") << QByteArray("127.0.0.1") << QByteArray("0.0.0.0\t127.0.0.1\t\t");
    // A mapped address has an IPv4 form, so the pair is brought down to IPv4, whichever end is the
    // mapped one.
    QTest::newRow("mapped to 127.0.0.1")
        << QByteArray("::ffff:127.0.0.1") << QByteArray("127.0.0.1")
        << QByteArray("127.0.0.1\t127.0.0.1\t\t");
    QTest::newRow("127.0.0.1 to mapped")
        << QByteArray("127.0.0.1") << QByteArray("::ffff:127.0.0.2")
        << QByteArray("127.0.0.1\t127.0.0.2\t\t");
    // ::1 has no IPv4 form, so here the IPv4 end is raised to its mapped address instead.
    QTest::newRow("127.0.0.1 to ::1")
        << QByteArray("127.0.0.1") << QByteArray("::1") << QByteArray("\t\t::ffff:127.0.0.1\t::1");
}

void TestPcapngExport::endsOfTwoFamiliesShareOne()
{
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, remote);
    QFETCH(QByteArray, sent);
    for (const LinkTransport transport : {LinkTransport::Udp, LinkTransport::Tcp}) {
        const Capture capture{transport,
                              address(local, 7000),
                              address(remote, 7001),
                              true,
                              {{true, "out"}, {false, "in"}}};
        Exported exported(entriesOf(capture));
        QVERIFY2(exported.result.written, qPrintable(exported.result.error));
        QCOMPARE(exported.result.skipped, 0);
        // The TCP export also has handshake packets with no payload; tcp.len > 0 leaves them out,
        // so both transports give the same two lines.
        const QByteArray filter = transport == LinkTransport::Udp ? "udp" : "tcp.len > 0";
        const QByteArray out = exported.tshark(
            {QStringLiteral("-Y"), QString::fromLatin1(filter), QStringLiteral("-T"),
             QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("ip.src"),
             QStringLiteral("-e"), QStringLiteral("ip.dst"), QStringLiteral("-e"),
             QStringLiteral("ipv6.src"), QStringLiteral("-e"), QStringLiteral("ipv6.dst"),
             QStringLiteral("-e"), QStringLiteral("data.data")});
        // The reply goes back between the same two ends.
        const QList<QByteArray> f = sent.split('\t');
        // Swaps source and destination within each family: "\t\t::\t::1" becomes "\t\t::1\t::".
        const QByteArray received = f[1] + '\t' + f[0] + '\t' + f[3] + '\t' + f[2];
        // tshark prints payloads in hexadecimal: 6f7574 is "out" and 696e is "in".
        QCOMPARE(out, sent + "\t6f7574\n" + received + "\t696e\n");
    }
}

void TestPcapngExport::unusableEntriesAreCounted()
{
    Capture capture{
        LinkTransport::Udp,
        address("127.0.0.1", 7000),
        address("127.0.0.1", 7001),
        true,
        {{true, "a"}, {true, "b"}, {true, "c"}, {true, "d"}, {true, "e"}, {false, "f"}}};
    // Entries 1 to 4 are each made unusable in a different way, while 0 and 5 are left as they
    // are. A good entry after the bad ones shows that the export goes on past them.
    QList<CaptureEntry> entries = entriesOf(capture);
    entries[1].local.family = 5;
    entries[2].transport = LinkTransport(99);
    entries[3].kind = EntryKind(7);
    // One byte more than an IPv4 datagram can carry. It needs a name because the entry only views
    // it; a temporary would be gone before the export.
    const QByteArray tooLong(65508, 'x');
    entries[4].bytes = tooLong;
    Exported exported(entries);
    QVERIFY2(exported.result.written, qPrintable(exported.result.error));
    // Skipped entries are counted as entries too: 6 read, of which 4 skipped and 2 written.
    QCOMPARE(exported.result.entries, 6);
    QCOMPARE(exported.result.skipped, 4);
    QCOMPARE(exported.result.packets, 2);
    // The reason kept is that of the first skipped entry, number 1 with family 5, not of the three
    // after it.
    QVERIFY(exported.result.firstSkipped.contains(QLatin1String("IPv4 nor IPv6")));
    const QByteArray out = exported.tshark({QStringLiteral("-T"), QStringLiteral("fields"),
                                            QStringLiteral("-e"), QStringLiteral("data.data")});
    // Hexadecimal for "a" and "f", the first and the last entry.
    QCOMPARE(out, QByteArray("61\n66\n"));
}

void TestPcapngExport::fullDiskFails()
{
    // On Linux, writing to this device fails as a full disk does. Opened unbuffered, the file
    // passes that failure to the write itself, where a buffer could hold the bytes and report
    // success until a later flush.
    QFile full(QStringLiteral("/dev/full"));
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    Capture capture{LinkTransport::Tcp,
                    address("127.0.0.1", 7000),
                    address("127.0.0.1", 7001),
                    true,
                    {{true, pattern(200000, 7)}}};
    const PcapngExportResult result = exportPcapng(sourceOf(entriesOf(capture)), full);
    QVERIFY(!result.written);
    // The failure must come with words too, as the other tests print this text when an export
    // fails.
    QVERIFY(!result.error.isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPcapngExport)
#include "tst_pcapngexport.moc"
