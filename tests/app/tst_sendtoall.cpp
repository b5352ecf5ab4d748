// "Send to All" on the server page: one send reaches every listed TCP client
// or every UDP peer heard, each once, and is logged once per destination;
// the choice is kept for the next start, and turned off a send goes to the
// selected destination alone again.
#include "log/TrafficLog.h"
#include "window_fixture.h"

#include <QUdpSocket>
#include <memory>
#include <vector>

namespace {

constexpr int WaitMs = 10000;

void send(TForm1& w, const QString& text)
{
    auto* box = control<SendBox>(w, "EditSrvSend");
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The destinations of the page's last count sends, oldest first.
QStringList sentTo(const TrafficLog& log, int count)
{
    QStringList peers;
    for (qint64 entry = log.endEntry() - count; entry < log.endEntry(); ++entry)
        if (entry >= log.firstEntry()) peers << QString::fromLatin1(log.peer(entry));
    return peers;
}

QStringList listed(TForm1& w)
{
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Three peers of the server page: TCP clients or UDP peers it has heard.
struct Peers
{
    Peers(TForm1& w, bool udp, quint16 port) : udp(udp)
    {
        for (int i = 0; i < 3; ++i) {
            if (udp) {
                auto peer = std::make_unique<QUdpSocket>();
                peer->bind(QHostAddress::LocalHost, 0);
                peer->writeDatagram("hello", QHostAddress::LocalHost, port);
                datagrams.push_back(std::move(peer));
            } else {
                auto client = std::make_unique<QTcpSocket>();
                client->connectToHost(QHostAddress::LocalHost, port);
                links.push_back(std::move(client));
            }
            // One at a time: the list's order is known.
            QTRY_COMPARE_WITH_TIMEOUT(control<QComboBox>(w, "CBoxSrvConn")->count(), i + 1, WaitMs);
        }
    }
    // What peer i got: one datagram, or the bytes of its stream so far.
    QByteArray next(int i, qsizetype size)
    {
        return udp ? receiveDatagram(*datagrams[size_t(i)])
                   : ReadExactly(links[size_t(i)].get(), int(size));
    }
    bool nothingMore(int i)
    {
        return udp ? !datagrams[size_t(i)]->hasPendingDatagrams()
                   : links[size_t(i)]->bytesAvailable() == 0;
    }
    bool udp;
    std::vector<std::unique_ptr<QTcpSocket>> links;
    std::vector<std::unique_ptr<QUdpSocket>> datagrams;
};

} // namespace

class TestSendToAll : public QObject
{
    Q_OBJECT

private slots:
    void oneSendReachesEveryDestination_data();
    void oneSendReachesEveryDestination();
};

void TestSendToAll::oneSendReachesEveryDestination_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("TCP clients") << false;
    QTest::newRow("UDP peers") << true;
}

void TestSendToAll::oneSendReachesEveryDestination()
{
    QFETCH(bool, udp);
    QTemporaryDir folder;
    const quint16 port = udp ? freeUdpPort() : freeTcpPort();
    {
        WindowFixture f(folder.path());
        TForm1& w = f.form();
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(true);
        listenServer(w, udp ? 1 : 0, port);
        Peers peers(w, udp, port);
        QCOMPARE(control<QGroupBox>(w, "GroupBoxSrvSend")->title(), QStringLiteral("Send"));
        pickFromConnectionMenu(w, "SendToAllSrv");
        QCOMPARE(control<QGroupBox>(w, "GroupBoxSrvSend")->title(), QStringLiteral("Send to All"));

        send(w, QStringLiteral("ping"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(peers.next(i, 4), QByteArray("ping"));
        QVERIFY(eventLoopCaughtUp());
        for (int i = 0; i < 3; ++i)
            QVERIFY2(peers.nothingMore(i), "a destination got the send twice");
        // One send logged per destination, in the list's order.
        QCOMPARE(sentTo(w.PartsForTests().serverPage.log(), 3), listed(w));

        // A template is rendered once per send, the same for all; none
        // selected, it still goes to all.
        control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(-1);
        QList<QByteArray> got[2];
        for (auto& sent : got) {
            control<SendBox>(w, "EditSrvSend")->setText(QStringLiteral("seq={counter}"));
            QTest::keyClick(control<SendBox>(w, "EditSrvSend"), Qt::Key_Return,
                            Qt::ControlModifier);
            for (int i = 0; i < 3; ++i)
                sent << peers.next(i, 5);
        }
        for (const auto& sent : got)
            QCOMPARE(sent, QList<QByteArray>(3, sent.first()));
        QVERIFY2(got[0].first() != got[1].first() && got[0].first().startsWith("seq="),
                 got[1].first().constData());
        QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
    }
    // Kept: the next start sends to all too, until the user turns it off.
    WindowFixture f(folder.path());
    TForm1& w = f.form();
    QCOMPARE(control<QGroupBox>(w, "GroupBoxSrvSend")->title(), QStringLiteral("Send to All"));
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    listenServer(w, udp ? 1 : 0, port);
    Peers peers(w, udp, port);
    pickFromConnectionMenu(w, "SendToAllSrv");
    QCOMPARE(control<QGroupBox>(w, "GroupBoxSrvSend")->title(), QStringLiteral("Send"));
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(1);
    send(w, QStringLiteral("one"));
    QCOMPARE(peers.next(1, 3), QByteArray("one"));
    QVERIFY(eventLoopCaughtUp());
    QVERIFY(peers.nothingMore(0) && peers.nothingMore(2));
}

QTEST_MAIN(TestSendToAll)
#include "tst_sendtoall.moc"
