// A page's UDP traffic exported from the pane menu and read back by tshark:
// every datagram between the addresses the wire had, although the page's
// socket is bound to a wildcard (0.0.0.0 or ::): a received one to the
// address it was sent to, a sent one from the address the system sent it
// from, both ends in one family.
#include "tshark_fixture.h"
#include "window_fixture.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

namespace {

// The page's capture written out, then exported as the user does it from the
// string pane's menu; the export's path once it is whole.
QString exportShownPage(WindowFixture& f, TrafficPage& page)
{
    if (!QTest::qWaitFor([&] { return page.capture().queuedBytes() == 0; }, 5000)) return {};
    const QString output = f.folder() + QStringLiteral("/udp.pcapng");
    QFile::remove(output);
    f.dialogs().exportNamesToGive << output;
    control<QAction>(f.form(), "ExportPcapngStr")->trigger();
    if (!QTest::qWaitFor([&] { return QFile::exists(output); }, 5000)) return {};
    return output;
}

// Each UDP packet: "source -> destination payload", the addresses as tshark
// reads them from the IPv4 or IPv6 header.
QByteArray udpPackets(const QString& pcapng)
{
    const QByteArray fields = Tshark(
        pcapng, {QStringLiteral("-Y"), QStringLiteral("udp"), QStringLiteral("-T"),
                 QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("ip.src"),
                 QStringLiteral("-e"), QStringLiteral("ipv6.src"), QStringLiteral("-e"),
                 QStringLiteral("udp.srcport"), QStringLiteral("-e"), QStringLiteral("ip.dst"),
                 QStringLiteral("-e"), QStringLiteral("ipv6.dst"), QStringLiteral("-e"),
                 QStringLiteral("udp.dstport"), QStringLiteral("-e"), QStringLiteral("data.data")});
    QByteArray packets;
    for (const QByteArray& line : fields.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 7) return "unexpected: " + line;
        packets += f[0] + f[1] + ':' + f[2] + " -> " + f[3] + f[4] + ':' + f[5] + ' ' +
                   QByteArray::fromHex(f[6]) + '\n';
    }
    return packets;
}

QByteArray packet(const QHostAddress& from, quint16 fromPort, const QHostAddress& to,
                  quint16 toPort, const QByteArray& payload)
{
    return from.toString().toLatin1() + ':' + QByteArray::number(fromPort) + " -> " +
           to.toString().toLatin1() + ':' + QByteArray::number(toPort) + ' ' + payload + '\n';
}

void noLineEnds(TForm1& w, const char* page)
{
    for (const char* box : {"LocEcho", "CR", "LF"})
        control<QCheckBox>(w, (QByteArray("ChBox") + page + box).constData())->setChecked(false);
}

void send(TForm1& w, const char* box, const QString& text)
{
    control<SendBox>(w, box)->setText(text);
    QTest::keyClick(control<SendBox>(w, box), Qt::Key_Return);
}

QNetworkDatagram datagramAt(QUdpSocket& socket)
{
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(5000)) return {};
    return socket.receiveDatagram();
}

} // namespace

class TestUdpEnds : public QObject
{
    Q_OBJECT

private slots:
    void clientPageExportsTheWiresAddresses_data();
    void clientPageExportsTheWiresAddresses();
    void serverOnBothFamiliesExportsEachPeersAddresses();
};

// The client page binds 0.0.0.0 (:: for an IPv6 peer).
void TestUdpEnds::clientPageExportsTheWiresAddresses_data()
{
    QTest::addColumn<QHostAddress>("address");
    QTest::newRow("127.0.0.1") << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("::1") << QHostAddress(QHostAddress::LocalHostIPv6);
}

void TestUdpEnds::clientPageExportsTheWiresAddresses()
{
    QFETCH(QHostAddress, address);
    if (!loopbackAvailable(address)) QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    QUdpSocket peer;
    QVERIFY(peer.bind(address, 0));
    noLineEnds(w, "Cli");
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
    control<QLineEdit>(w, "EditCliAdr")->setText(address.toString());
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(peer.localPort()));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));

    send(w, "EditCliSend", QStringLiteral("ping"));
    const QNetworkDatagram ping = datagramAt(peer);
    QCOMPARE(ping.data(), QByteArray("ping"));
    const auto local = quint16(ping.senderPort());
    peer.writeDatagram("pong", address, local);
    TrafficPage& page = w.PartsForTests().clientPage;
    QTRY_COMPARE(page.log().endEntry(), qint64(2));

    const QString pcapng = exportShownPage(f, page);
    QVERIFY(!pcapng.isEmpty());
    QVERIFY(f.dialogs().notices.isEmpty());
    QCOMPARE(udpPackets(pcapng), packet(address, local, address, peer.localPort(), "ping") +
                                     packet(address, peer.localPort(), address, local, "pong"));
}

// A server listening on :: hears IPv4 and IPv6 peers on one socket; a
// datagram to another loopback address than 127.0.0.1 is kept with it, and
// an answer goes from the address the peer saw it come from.
void TestUdpEnds::serverOnBothFamiliesExportsEachPeersAddresses()
{
    const QHostAddress v4(QHostAddress::LocalHost);
    const QHostAddress v6(QHostAddress::LocalHostIPv6);
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    if (!loopbackAvailable(v6)) QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    noLineEnds(w, "Srv");
    const quint16 port = freeUdpPort();
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(1);
    auto* listenOn = control<QComboBox>(w, "CBoxSrvAdr");
    listenOn->setCurrentIndex(listenOn->findText(QStringLiteral("::")));
    QCOMPARE(listenOn->currentText(), QStringLiteral("::"));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    struct Peer
    {
        QHostAddress bound;
        QHostAddress sendsTo;
        QByteArray text;
        QUdpSocket socket{nullptr};
    } peers[] = {{v4, v4, "four"}, {v6, v6, "six"}, {v4, other, "other"}};
    TrafficPage& page = w.PartsForTests().serverPage;
    QByteArray expected;
    for (Peer& p : peers) {
        QVERIFY(p.socket.bind(p.bound, 0));
        p.socket.writeDatagram(p.text, p.sendsTo, port);
        QTRY_COMPARE(page.log().endEntry(), qint64(&p - peers + 1));
        expected += packet(p.bound, p.socket.localPort(), p.sendsTo, port, p.text);
    }
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QCOMPARE(list->count(), 3);
    for (int i = 0; i < 3; ++i) {
        list->setCurrentIndex(i);
        send(w, "EditSrvSend", QStringLiteral("re:") + QString::fromLatin1(peers[i].text));
        const QNetworkDatagram answer = datagramAt(peers[i].socket);
        QCOMPARE(answer.data(), "re:" + peers[i].text);
        // What the peer saw it come from.
        QHostAddress from = answer.senderAddress();
        if (from.protocol() == QAbstractSocket::IPv6Protocol && peers[i].bound == v4)
            from = QHostAddress(from.toIPv4Address());
        expected +=
            packet(from, port, peers[i].bound, peers[i].socket.localPort(), "re:" + peers[i].text);
    }

    const QString pcapng = exportShownPage(f, page);
    QVERIFY(!pcapng.isEmpty());
    QVERIFY(f.dialogs().notices.isEmpty());
    QCOMPARE(udpPackets(pcapng), expected);
}

QTEST_MAIN(TestUdpEnds)
#include "tst_udpends.moc"
