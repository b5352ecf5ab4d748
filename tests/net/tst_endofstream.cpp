// The half-close of both socket components against a raw peer on
// 127.0.0.1: the FIN follows every byte queued before it, reading goes on
// until the peer ends its side, a send after it is refused, and a close
// after it still resets the link.
#include "loopback_fixture.h"
#include "net/SocketError.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"

#include <QPointer>
#include <QTest>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The limit for each wait on an event. A wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr int WaitMs = 10000;

// One link of either component, seen from the component's side.
struct Link
{
    // These four calls hide which component is under test, so the checks after the setup are
    // written once for both.
    std::function<void(const QByteArray&)> send;
    std::function<void()> endOfStream;
    std::function<bool()> sendingEnded;
    std::function<void()> close;
    QByteArray received;
    bool gone = false;      // the closed or disconnect event came
    bool resetSeen = false; // as the disconnect event read it
    // The raw end's descriptor, on which the test reads, writes and asks for the TCP state. It
    // stays -1 until there is a link.
    qintptr peer = -1;
};

} // namespace

// Runs one scenario for both components. Qt Test calls the function with the _data suffix first
// and then the test once for each row.
class TestEndOfStream : public QObject
{
    Q_OBJECT

private slots:
    void finFollowsQueuedBytesAndReadingGoesOn_data();
    void finFollowsQueuedBytesAndReadingGoesOn();
};

void TestEndOfStream::finFollowsQueuedBytesAndReadingGoesOn_data()
{
    QTest::addColumn<bool>("serverSide");
    QTest::addColumn<QString>("ending");
    // Two sides times three endings make six rows. The ending text also steers the test, which
    // compares it word for word, so a changed text here must change there too.
    for (const bool server : {false, true})
        for (const char* ending : {"the peer ends", "the peer resets", "closed after"})
            QTest::addRow("%s, %s", server ? "server client" : "client", ending)
                << server << QString::fromLatin1(ending);
}

void TestEndOfStream::finFollowsQueuedBytesAndReadingGoesOn()
{
    QFETCH(bool, serverSide);
    QFETCH(QString, ending);
    Link link;
    RawListener listener;
    TWSocket socket;
    TWSocketServer server;
    std::unique_ptr<RawClient> raw;
    // Becomes null if the client object is deleted, so it never points at a dead one.
    QPointer<TWSocketClient> client;
    char buffer[4096];
    if (serverSide) {
        server.SetProto(QStringLiteral("tcp"));
        server.SetAddr(QStringLiteral("127.0.0.1"));
        // Port 0 lets the system choose a free one, so the number can be read only after Listen().
        server.SetPort(QStringLiteral("0"));
        server.Listen();
        connect(&server, &TWSocketServer::ClientConnect, this, [&](TWSocketClient* c, quint16) {
            client = c;
            // Connected inside the connect event, so the handler is in place before the client's
            // data is read.
            connect(c, &TWSocketClient::DataAvailable, this, [&link, c, &buffer] {
                const int n = c->Receive(buffer, sizeof buffer);
                if (n > 0) link.received.append(buffer, n);
            });
        });
        connect(&server, &TWSocketServer::ClientDisconnect, this,
                [&link](TWSocketClient* c, quint16) {
                    link.gone = true;
                    // Copied into the link during the event, so the check at the end does not have
                    // to touch the client object.
                    link.resetSeen = c->EndedByReset();
                });
        raw = std::make_unique<RawClient>(server.LocalPort());
        QTRY_VERIFY_WITH_TIMEOUT(client, WaitMs);
        link.peer = raw->descriptor;
        link.send = [&client](const QByteArray& data) { client->SendStr(data); };
        link.endOfStream = [&client] { client->SendEndOfStream(); };
        link.sendingEnded = [&client] { return client->SendingEnded(); };
        link.close = [&client] { client->Close(); };
    } else {
        bool up = false;
        // A failed connect also raises this event, with an error other than 0. Then up stays false
        // and the wait below fails.
        connect(&socket, &TWSocket::SessionConnected, this, [&up](quint16 e) { up = e == 0; });
        connect(&socket, &TWSocket::SessionClosed, this, [&link, &socket](quint16) {
            link.gone = true;
            link.resetSeen = socket.EndedByReset();
        });
        connect(&socket, &TWSocket::DataAvailable, this, [&] {
            const int n = socket.Receive(buffer, sizeof buffer);
            if (n > 0) link.received.append(buffer, n);
        });
        socket.SetProto(QStringLiteral("tcp"));
        socket.SetLocalPort(QStringLiteral("0"));
        socket.SetAddr(QStringLiteral("127.0.0.1"));
        socket.SetPort(QString::number(listener.serverPort()));
        socket.Connect();
        QTRY_VERIFY_WITH_TIMEOUT(up, WaitMs);
        link.peer = listener.waitForPeer();
        link.send = [&socket](const QByteArray& data) { socket.SendStr(data); };
        link.endOfStream = [&socket] { socket.SendEndOfStream(); };
        link.sendingEnded = [&socket] { return socket.SendingEnded(); };
        link.close = [&socket] { socket.Close(); };
    }
    QVERIFY(link.peer >= 0);

    // More than the system takes at once: the FIN waits for what is queued.
    const QByteArray big = pattern(32 << 20);
    // 32 << 20 is 33,554,432 bytes. The end of the stream is asked for in the next line, with no
    // event loop run between them.
    link.send(big);
    link.endOfStream();
    // True as soon as the end is asked for, although the peer has not read a byte yet.
    QVERIFY(link.sendingEnded());
    // Asks for one byte more than was sent, so a stray byte after the data would show as a wrong
    // size.
    const QByteArray got = receiveBytes(link.peer, big.size() + 1);
    QCOMPARE(got.size(), big.size());
    QVERIFY(got == big);
    // In this state the peer has seen the FIN but has not closed its own side, so the link is half
    // open.
    QCOMPARE(tcpState(link.peer), TcpCloseWait);

    try {
        link.send("late");
        QFAIL("a send after the end of the stream went");
    } catch (const SocketError& error) {
        // The code must tell of a sending side that was shut down, not of a lost link: the link
        // still carries data the other way, as the next check shows.
        QCOMPARE(error.code(), 10058);
    }

    QVERIFY(sendAll(link.peer, "the answer"));
    QTRY_COMPARE_WITH_TIMEOUT(link.received, QByteArray("the answer"), WaitMs);
    // The FIN we sent must not be reported as the end of the link while the peer can still send.
    QVERIFY(!link.gone);
    if (ending != QLatin1String("closed after")) {
        // Told apart, though our FIN came first either way.
        const bool reset = ending == QLatin1String("the peer resets");
        // shutdown sends a plain FIN and keeps the descriptor open.
        if (!reset) {
            ::shutdown(int(link.peer), SHUT_WR);
        } else if (serverSide) {
            // Lingering switched on with a time of 0 makes close() send a reset instead of a FIN.
            const linger abortive{1, 0};
            ::setsockopt(int(link.peer), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::close(int(link.peer));
            // The descriptor is already closed and the system may give its number to another file,
            // so raw must not keep it.
            raw->descriptor = -1;
        } else {
            listener.closePeer(link.peer, true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(link.gone, WaitMs);
        QCOMPARE(link.resetSeen, reset);
    } else {
        link.close();
        // The peer never closed its side, so a plain close would leave it waiting. Only a reset
        // takes it straight to closed.
        QTRY_COMPARE_WITH_TIMEOUT(tcpState(link.peer), TcpClosed, WaitMs);
    }
}

QTEST_MAIN(TestEndOfStream)
#include "tst_endofstream.moc"
