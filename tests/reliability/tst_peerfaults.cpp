// Peers that misbehave: resets, half-closes, vanishing in the middle of a
// send, ports that refuse. Each time the program keeps running and the page
// returns to a state from which the user can simply carry on.
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"
#include "reliability_fixture.h"
#include "widgets/RadioGroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <sys/socket.h>

namespace {

const QString Connect = QStringLiteral("Connect");
const QString Disconnect = QStringLiteral("Disconnect");

// Resets the link: linger 0 makes the close send RST instead of FIN.
void resetLink(QTcpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const linger off{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
    socket->abort();
}

struct ClientPage
{
    TForm1& w;
    QTcpServer server;
    QTcpSocket* peer = nullptr;

    explicit ClientPage(TForm1& form) : w(form)
    {
        server.listen(QHostAddress::LocalHost, 0);
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QString::number(server.serverPort()));
    }

    bool connect()
    {
        control<QPushButton>(w, "ButtonConn")->click();
        if (!waitUntil([&] { return server.hasPendingConnections(); }, 5000)) return false;
        peer = server.nextPendingConnection();
        return waitUntil(
            [&] { return control<QPushButton>(w, "ButtonConn")->text() == Disconnect; }, 5000);
    }

    void send(const QString& text)
    {
        control<SendBox>(w, "EditCliSend")->setText(text);
        control<QPushButton>(w, "ButtonCliString")->click();
    }

    // Back to a sane state: caption and protocol free, and a new link works.
    void checkRecovers()
    {
        QVERIFY(waitUntil([&] { return control<QPushButton>(w, "ButtonConn")->text() == Connect; },
                          5000));
        QVERIFY(control<RadioGroup>(w, "RadioGroupCliProto")->isEnabled());
        QVERIFY(connect());
        send(QStringLiteral("again"));
        QVERIFY(waitUntil([&] { return peer->bytesAvailable() >= 5; }, 5000));
        QCOMPARE(peer->readAll(), QByteArray("again"));
    }
};

} // namespace

class TestPeerFaults : public QObject
{
    Q_OBJECT
private slots:
    void clientPeerResets();
    void clientPeerHalfCloses();
    void clientPeerVanishesDuringALargeSend();
    void clientUdpToAPortThatRefuses();
    void serverClientResetsWhileTheUserSends();
    void serverClientHalfClosesAndStillReceives();
};

void TestPeerFaults::clientPeerResets()
{
    Window window;
    ClientPage page(window.form());
    QVERIFY(page.connect());
    page.peer->write("before the reset");
    page.peer->flush();
    QVERIFY(waitUntil(
        [&] {
            return control<TBPMemo>(page.w, "MemoCliString")->Text().contains("before the reset");
        },
        5000));
    resetLink(page.peer);
    page.checkRecovers();
    QVERIFY(window.dialogs().errors.isEmpty());
}

void TestPeerFaults::clientPeerHalfCloses()
{
    // The peer ends its sending direction: the client sees the end of the
    // stream, logs what came before it and closes the link.
    Window window;
    ClientPage page(window.form());
    QVERIFY(page.connect());
    page.peer->write("last words\r\n");
    page.peer->flush();
    ::shutdown(int(page.peer->socketDescriptor()), SHUT_WR);
    QVERIFY(waitUntil([&] { return control<QPushButton>(page.w, "ButtonConn")->text() == Connect; },
                      5000));
    QVERIFY(control<TBPMemo>(page.w, "MemoCliString")->Text().endsWith("-> last words\r\n\r\n"));
    page.checkRecovers();
}

void TestPeerFaults::clientPeerVanishesDuringALargeSend()
{
    Window window;
    ClientPage page(window.form());
    QVERIFY(page.connect());
    // More than the kernel buffers take at once, so the send is still going
    // when the peer resets.
    page.send(QString(8 * 1024 * 1024, QLatin1Char('v')));
    resetLink(page.peer);
    page.send(QStringLiteral("into the void")); // may fail or find the link gone: never crash
    page.checkRecovers();
}

void TestPeerFaults::clientUdpToAPortThatRefuses()
{
    Window window;
    TForm1& w = window.form();
    const quint16 closedPort = freeUdpPort(); // the kernel answers with port unreachable
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(closedPort));
    control<QPushButton>(w, "ButtonConn")->click();
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), Disconnect);
    // After each send, a datagram from another peer comes through the same
    // socket: the kernel's answer to the send has been handled by then. The
    // page hears datagrams from anyone all along.
    QUdpSocket other;
    other.bind(QHostAddress::LocalHost, 0);
    for (int i = 0; i < 5; ++i) {
        control<SendBox>(w, "EditCliSend")->setText(QStringLiteral("anyone?"));
        control<QPushButton>(w, "ButtonCliString")->click();
        const QByteArray stillHere = "still here " + QByteArray::number(i);
        other.writeDatagram(stillHere, QHostAddress::LocalHost,
                            control<TWSocket>(w, "WSocketCli")->LocalPort());
        QVERIFY(waitUntil(
            [&] { return control<TBPMemo>(w, "MemoCliString")->Text().contains(stillHere); },
            5000));
    }
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), Disconnect);
    control<QPushButton>(w, "ButtonConn")->click();
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), Connect);
}

void TestPeerFaults::serverClientResetsWhileTheUserSends()
{
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeTcpPort();
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<QPushButton>(w, "ButtonSrvList")->click();
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, port);
    b.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(waitUntil([&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == 2; }, 5000));
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    // Sends to A until its departure is processed (then nothing is selected:
    // the user is never moved on to B).
    // After each send, a byte from B comes through the window's own loop:
    // what A's reset raised has been handled by then.
    for (int i = 0; i < 20 && control<QComboBox>(w, "CBoxSrvConn")->count() == 2; ++i) {
        if (i == 5) resetLink(&a);
        control<SendBox>(w, "EditSrvSend")->setText(QString(256 * 1024, QLatin1Char('s')));
        control<QPushButton>(w, "ButtonSrvString")
            ->click(); // to A, gone at some point: an error box, no crash
        b.write("b");
        QVERIFY(waitUntil(
            [&] { return control<TBPMemo>(w, "MemoSrvString")->Text().count("-> b") >= i + 1; },
            5000));
    }
    QVERIFY(waitUntil([&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == 1; }, 5000));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), -1);
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentText(),
             QStringLiteral("127.0.0.1:%1").arg(b.localPort()));
    // B is untouched by A's fate and still served.
    control<SendBox>(w, "EditSrvSend")->setText(QStringLiteral("to b"));
    control<QPushButton>(w, "ButtonSrvString")->click();
    QVERIFY(waitUntil([&] { return b.bytesAvailable() >= 4; }, 5000));
    QCOMPARE(b.readAll(), QByteArray("to b"));
}

void TestPeerFaults::serverClientHalfClosesAndStillReceives()
{
    // A client that ends its sending direction has closed the connection as
    // far as the server page is concerned: it leaves the list once its last
    // bytes are logged.
    Window window;
    TForm1& w = window.form();
    const quint16 port = freeTcpPort();
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<QPushButton>(w, "ButtonSrvList")->click();
    QTcpSocket a;
    a.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(waitUntil([&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == 1; }, 5000));
    a.write("final block");
    a.flush();
    ::shutdown(int(a.socketDescriptor()), SHUT_WR);
    QVERIFY(waitUntil([&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == 0; }, 5000));
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().endsWith("-> final block\r\n"));
    QCOMPARE(control<TWSocketServer>(w, "WSocketServer")->ClientCount(), 0);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
}

QTEST_MAIN(TestPeerFaults)
#include "tst_peerfaults.moc"
