// Floods from real peers on 127.0.0.1: every byte received is shown exactly
// once, in order, in both panes, and the lists of peers stay exact.
#include "panes/BPMemo.h"
#include "panes/HoldAndFollow.h"
#include "reliability_fixture.h"
#include "widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <map>

namespace {

QStringList items(QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

QString label(const QAbstractSocket& socket)
{
    return QStringLiteral("127.0.0.1:%1").arg(socket.localPort());
}

void listen(TForm1& w, int protocol, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    control<QComboBox>(w, "CBoxSrvAdr")
        ->setCurrentIndex(
            control<QComboBox>(w, "CBoxSrvAdr")->findText(QStringLiteral("127.0.0.1")));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<QPushButton>(w, "ButtonSrvList")->click();
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
}

// Both panes of a page hold exactly these bytes from this one sender, in
// entries of 1 to maxBlock bytes, each in entry form.
void checkPanes(TBPMemo* stringPane, TBPMemo* hexPane, const QByteArray& sender,
                const QByteArray& sent, qsizetype maxBlock)
{
    const QByteArray hexText = hexPane->Text();
    bool wellFormed = false;
    const QList<LoggedBlock> blocks = hexPaneBlocks(hexText, &wellFormed);
    QVERIFY(wellFormed);
    QByteArray received;
    received.reserve(sent.size());
    for (const LoggedBlock& b : blocks) {
        QCOMPARE(b.sender, sender);
        QVERIFY(b.bytes.size() <= maxBlock);
        received += b.bytes;
    }
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QVERIFY(hexText == hexPaneText(blocks));
    QVERIFY(stringPane->Text() == stringPaneText(blocks));
}

// The drop counter the system keeps for the IPv4 UDP socket bound to
// 127.0.0.1:port, as it lists its sockets (the last column); -1 when none.
qint64 systemDropsOf(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 12 && fields[1] == local) return fields.last().toLongLong();
    }
    return -1;
}

} // namespace

class TestFloods : public QObject
{
    Q_OBJECT
private slots:
    void clientPageTakesATcpFlood_data();
    void clientPageTakesATcpFlood();
    void serverKeepsItsClientsStraightThroughChurn();
    void udpFloodIsLoggedWholeAndOnce();
    void udpDropsOfTheSystemAreCountedOnTheTab();
    void udpPeerListGrowsToTenThousand();
};

void TestFloods::clientPageTakesATcpFlood_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("following") << false;
    QTest::newRow("held, released at the end") << true;
}

void TestFloods::clientPageTakesATcpFlood()
{
    QFETCH(bool, held);
    Window window;
    TForm1& w = window.form();
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(peer.serverPort()));
    control<QPushButton>(w, "ButtonConn")->click();
    QVERIFY(waitUntil([&] { return peer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> link(peer.nextPendingConnection());
    QVERIFY(waitUntil([&] {
        return control<QPushButton>(w, "ButtonConn")->text() == QStringLiteral("Disconnect");
    }));
    const QByteArray sender = "127.0.0.1:" + QByteArray::number(peer.serverPort());

    if (held) {
        ToggleHold(*control<TBPMemo>(w, "MemoCliString"),
                   w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()));
        ToggleHold(*control<TBPMemo>(w, "MemoCliHex"),
                   w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.hexPane()));
    }

    // Bursts of random size, never more than 1 MB waiting in the peer.
    const QByteArray sent = randomBytes(scaled(100 << 20), 7);
    QRandomGenerator random(11);
    qsizetype offset = 0;
    while (offset < sent.size()) {
        const qsizetype burst =
            std::min<qsizetype>(sent.size() - offset, 1 + random.bounded(256 * 1024));
        link->write(sent.constData() + offset, burst);
        offset += burst;
        QVERIFY(waitUntil([&] { return link->bytesToWrite() < (1 << 20); }));
    }
    // The peer's close comes after its last byte: the page reports it only
    // once everything before it has been logged.
    link->disconnectFromHost();
    QVERIFY(waitUntil(
        [&] { return control<QPushButton>(w, "ButtonConn")->text() == QStringLiteral("Connect"); },
        300000));

    if (held) {
        QCOMPARE(control<TBPMemo>(w, "MemoCliString")->TextLength(), 0);
        QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->TextLength(), 0);
        ToggleHold(*control<TBPMemo>(w, "MemoCliString"),
                   w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.stringPane()));
        ToggleHold(*control<TBPMemo>(w, "MemoCliHex"),
                   w.PartsForTests().clientPage.holdOf(w.PartsForTests().clientPage.hexPane()));
    }
    checkPanes(control<TBPMemo>(w, "MemoCliString"), control<TBPMemo>(w, "MemoCliHex"), sender,
               sent, 1024);
}

void TestFloods::serverKeepsItsClientsStraightThroughChurn()
{
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(false);

    struct Peer
    {
        std::unique_ptr<QTcpSocket> socket;
        QString label;
        QByteArray sent;     // handed to the system before the peer left
        QByteArray received; // what the user sent it
        bool reset = false;  // left with a reset: its last bytes may be cut
    };
    std::vector<std::unique_ptr<Peer>> everyone;
    std::vector<Peer*> live; // in order of acceptance
    std::map<QString, Peer*> byLabel;
    QRandomGenerator random(2024);
    int userSends = 0;
    const int total = 200;

    auto expectedList = [&] {
        QStringList labels;
        for (Peer* p : live)
            labels << p->label;
        return labels;
    };
    auto collect = [&](Peer* p) { p->received += p->socket->readAll(); };

    while (int(everyone.size()) < total || !live.empty()) {
        const int action = random.bounded(10);
        if (action < 3 && int(everyone.size()) < total) {
            auto p = std::make_unique<Peer>();
            p->socket = std::make_unique<QTcpSocket>();
            p->socket->connectToHost(QHostAddress::LocalHost, port);
            // The event loop runs meanwhile, so that the window accepts it.
            QVERIFY(waitUntil([&] { return p->socket->state() == QAbstractSocket::ConnectedState; },
                              20000));
            p->label = label(*p->socket);
            Peer* raw = p.get();
            QObject::connect(p->socket.get(), &QTcpSocket::readyRead,
                             [raw, &collect] { collect(raw); });
            live.push_back(raw);
            byLabel[p->label] = raw;
            everyone.push_back(std::move(p));
        } else if (action < 6 && !live.empty()) {
            Peer* p = live[random.bounded(int(live.size()))];
            QByteArray letters(1 + random.bounded(3000), Qt::Uninitialized);
            for (char& c : letters)
                c = char('a' + random.bounded(26));
            p->socket->write(letters);
            p->sent += letters;
        } else if (action < 8 && !live.empty()) {
            const int index = random.bounded(int(live.size()));
            Peer* p = live[index];
            switch (random.bounded(3)) {
            case 0: // a clean close after its last byte
                p->socket->disconnectFromHost();
                break;
            case 1: // a reset after its bytes reached the system
                p->socket->waitForBytesWritten(1000);
                p->socket->abort();
                p->reset = true;
                break;
            case 2: { // a reset in the middle of a send: what was not written is gone
                const QByteArray more(64 * 1024, 'z');
                p->socket->write(more);
                p->sent += more;
                p->socket->abort();
                p->reset = true;
                break;
            }
            }
            live.erase(live.begin() + index);
        } else if (control<QComboBox>(w, "CBoxSrvConn")->count() > 0) {
            // The user sends to a random entry of the list, which may name a
            // client whose departure is not processed yet.
            control<QComboBox>(w, "CBoxSrvConn")
                ->setCurrentIndex(random.bounded(control<QComboBox>(w, "CBoxSrvConn")->count()));
            const QString target = control<QComboBox>(w, "CBoxSrvConn")->currentText();
            control<SendBox>(w, "EditSrvSend")
                ->setText(QStringLiteral("to %1 #%2;").arg(target).arg(++userSends));
            QTest::keyClick(control<SendBox>(w, "EditSrvSend"), Qt::Key_Return);
        }
        if (random.bounded(8) == 0) {
            // Settled: the list names exactly the live clients, in order of acceptance.
            QVERIFY2(
                waitUntil(
                    [&] { return items(control<QComboBox>(w, "CBoxSrvConn")) == expectedList(); },
                    20000),
                qPrintable(items(control<QComboBox>(w, "CBoxSrvConn")).join(' ') + " / " +
                           expectedList().join(' ')));
        }
    }
    QVERIFY(waitUntil([&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == 0; }, 20000));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), -1);
    QVERIFY(userSends > 20);

    // A send either reached the client it named or, when that one had gone,
    // failed with a box; no send reached anyone else.
    for (const auto& p : everyone) {
        const QList<QByteArray> messages = p->received.split(';');
        for (const QByteArray& m : messages)
            if (!m.isEmpty())
                QVERIFY2(m.startsWith("to " + p->label.toLatin1() + " #"), m.constData());
    }

    // Every block logged once with its sender: per sender, the bytes in order.
    const QByteArray hexText = control<TBPMemo>(w, "MemoSrvHex")->Text();
    bool wellFormed = false;
    const QList<LoggedBlock> blocks = hexPaneBlocks(hexText, &wellFormed);
    QVERIFY(wellFormed);
    std::map<QString, QByteArray> logged;
    for (const LoggedBlock& b : blocks) {
        QVERIFY(b.bytes.size() <= 1024);
        logged[QString::fromLatin1(b.sender)] += b.bytes;
    }
    for (const auto& [name, bytes] : logged)
        QVERIFY2(byLabel.count(name), qPrintable(name));
    for (const auto& p : everyone) {
        const QByteArray got = logged[p->label];
        if (p->reset)
            QVERIFY2(p->sent.startsWith(got), qPrintable(p->label));
        else
            QVERIFY2(got == p->sent, qPrintable(p->label));
    }
    QVERIFY(hexText.count("recv from ") == blocks.size());
    // The string pane says the same, between the empty lines of the sends.
    QByteArray entries;
    for (const QByteArray& line : control<TBPMemo>(w, "MemoSrvString")->Text().split('\n'))
        if (line != "\r" && !line.isEmpty()) entries += line + '\n';
    QVERIFY(entries == stringPaneText(blocks));
}

void TestFloods::udpFloodIsLoggedWholeAndOnce()
{
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QByteArray sender = label(peer).toLatin1();

    // Mostly small datagrams, some of a few KB, a few up to the largest
    // UDP allows over IPv4.
    QRandomGenerator random(99);
    const int count = int(scaled(100000));
    QByteArray sent;
    QList<qsizetype> sizes;
    const qint64 prefixSize = QByteArray("recv from " + sender + "-> ").size();
    qint64 expectedHexLength = 0;
    int batchBytes = 0;
    for (int i = 0; i < count; ++i) {
        const int kind = random.bounded(100);
        const int size = kind < 90   ? 1 + random.bounded(256)
                         : kind < 99 ? 257 + random.bounded(4096)
                                     : 4097 + random.bounded(65507 - 4096);
        const QByteArray datagram = randomBytes(size, quint32(i));
        QCOMPARE(peer.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(size));
        sent += datagram;
        sizes << size;
        expectedHexLength += prefixSize + 3 * size + 2 * datagram.count("\r\n") + 2;
        batchBytes += size + 1280; // what the system charges per datagram, at most
        // Paced below the receive buffer (208 KB by default), so that every
        // datagram reaches the socket: a full buffer drops them in the kernel.
        if (batchBytes > 64 * 1024 || i == count - 1) {
            QVERIFY2(waitUntil([&] {
                         return control<TBPMemo>(w, "MemoSrvHex")->TextLength() >=
                                expectedHexLength;
                     }),
                     qPrintable(QStringLiteral("datagram %1").arg(i)));
            batchBytes = 0;
        }
    }
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->TextLength(), expectedHexLength);

    bool wellFormed = false;
    const QList<LoggedBlock> blocks =
        hexPaneBlocks(control<TBPMemo>(w, "MemoSrvHex")->Text(), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(blocks.size(), sizes.size());
    QByteArray received;
    for (int i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks[i].sender, sender);
        QCOMPARE(blocks[i].bytes.size(), sizes[i]);
        received += blocks[i].bytes;
    }
    QVERIFY(received == sent);
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")->Text() == stringPaneText(blocks));
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(peer)});
}

// Datagrams sent faster than the page reads them overflow the socket's
// receive buffer and the system drops them: the page's tab counts them as
// the system does, and with those logged they are every datagram sent.
void TestFloods::udpDropsOfTheSystemAreCountedOnTheTab()
{
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    auto* tabs = control<QTabWidget>(w, "PageControl");
    QCOMPARE(tabs->tabText(1), QStringLiteral("Server"));
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // The window reads nothing while the loop runs, so the buffer fills.
    const int sent = 3000;
    const QByteArray datagram(1000, 'd');
    for (int i = 0; i < sent; ++i)
        QCOMPARE(peer.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(1000));
    const qint64 dropped = systemDropsOf(port);
    QVERIFY2(dropped > 0 && dropped < sent, qPrintable(QString::number(dropped)));
    const TrafficLog& log = w.PartsForTests().serverPage.log();
    QTRY_COMPARE(log.endEntry() + dropped, qint64(sent));
    QTRY_COMPARE(tabs->tabText(1),
                 QStringLiteral("Server (%1 datagrams dropped by the system)").arg(dropped));
    QCOMPARE(systemDropsOf(port), dropped);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Client"));
}

void TestFloods::udpPeerListGrowsToTenThousand()
{
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);

    const int total = 10000;
    const int batch = 500;
    QStringList expected;
    QSet<QString> seen;
    for (int first = 0; first < total; first += batch) {
        std::vector<std::unique_ptr<QUdpSocket>> peers;
        while (int(peers.size()) < batch) {
            auto peer = std::make_unique<QUdpSocket>();
            QVERIFY(peer->bind(QHostAddress::LocalHost, 0));
            // The system hands out the ports of closed batches again: skip those.
            if (seen.contains(label(*peer))) continue;
            seen.insert(label(*peer));
            expected << label(*peer);
            peers.push_back(std::move(peer));
        }
        // Twice each, the second time in reverse: a known peer is not listed
        // again. Fifty at a time, so that the receive buffer never drops one.
        for (int i = 0; i < batch; ++i) {
            peers[i]->writeDatagram(label(*peers[i]).toLatin1(), QHostAddress::LocalHost, port);
            const qsizetype listed = first + i + 1;
            if (i % 50 == 49)
                QVERIFY2(waitUntil([&] {
                             return control<QComboBox>(w, "CBoxSrvConn")->count() == listed;
                         }),
                         qPrintable(QStringLiteral("%1 of %2")
                                        .arg(control<QComboBox>(w, "CBoxSrvConn")->count())
                                        .arg(listed)));
        }
        for (int i = batch - 1; i >= 0; --i) {
            peers[i]->writeDatagram("again", QHostAddress::LocalHost, port);
            const QByteArray last = "recv from " + label(*peers[i]).toLatin1() + "-> again\r\n";
            if (i % 50 == 0)
                QVERIFY(waitUntil(
                    [&] { return control<TBPMemo>(w, "MemoSrvString")->Text().endsWith(last); }));
        }
    }
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), expected);
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), 0);

    // A reply to the last peer goes to it alone.
    QUdpSocket last;
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(total - 1);
    const quint16 lastPort =
        control<QComboBox>(w, "CBoxSrvConn")->currentText().section(':', 1).toUShort();
    QVERIFY(last.bind(QHostAddress::LocalHost, lastPort));
    control<SendBox>(w, "EditSrvSend")->setText(QStringLiteral("reply"));
    QTest::keyClick(control<SendBox>(w, "EditSrvSend"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return last.hasPendingDatagrams(); }));
    QCOMPARE(last.receiveDatagram().data(), QByteArray("reply"));
}

QTEST_MAIN(TestFloods)
#include "tst_floods.moc"
