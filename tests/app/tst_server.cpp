// The server page against real clients and UDP peers on 127.0.0.1.
#include "app/ElidingLabel.h"
#include "net/NativeSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"
#include "widgets/RadioGroup.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

namespace {

// Sets the page's controls as a user would, then clicks the button. The protocol is the radio
// group's index: 0 for TCP, 1 for UDP, 2 for TLS. The same button closes an open listener, so call
// this only while the page is not listening. A missing address fails the test, but QVERIFY2
// returns from this helper alone, so the caller runs on with no click made.
void listen(TForm1& w, int protocol, quint16 port,
            const QString& address = QStringLiteral("127.0.0.1"))
{
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    const int row = control<QComboBox>(w, "CBoxSrvAdr")->findText(address);
    QVERIFY2(row >= 0, qPrintable(address + " is not offered"));
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentIndex(row);
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
}

QString label(const QAbstractSocket& socket)
{
    return QStringLiteral("127.0.0.1:%1").arg(socket.localPort());
}

// The rows from top to bottom, so that one compare checks which peers are listed, how many there
// are and in what order.
QStringList items(QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

// As a user shows it: "[::1]:port" for an IPv6 peer.
QString label(const QAbstractSocket& socket, const QString& address)
{
    // The address is put in as given, so an IPv6 one must come with its brackets: "[::1]" and port
    // 40001 give "[::1]:40001".
    return QStringLiteral("%1:%2").arg(address).arg(socket.localPort());
}

// Connects one client and returns once the list has grown by its row. Clients made one after
// another by this call therefore stand in the list in that order, which lets callers pick them by
// index. On a timeout it only warns and still returns the socket; the caller's own checks then
// have to fail.
std::unique_ptr<QTcpSocket>
connectClient(TForm1& w, quint16 port,
              const QHostAddress& to = QHostAddress(QHostAddress::LocalHost))
{
    auto socket = std::make_unique<QTcpSocket>();
    const int before = control<QComboBox>(w, "CBoxSrvConn")->count();
    socket->connectToHost(to, port);
    // This wait does not run the window's event loop. The system completes the connection from the
    // listener's queue, and the window gets to accept it only in the qWaitFor below, which does
    // process events.
    socket->waitForConnected(5000);
    if (!QTest::qWaitFor(
            [&] { return control<QComboBox>(w, "CBoxSrvConn")->count() == before + 1; }, 5000))
        qWarning("the server page never listed the client");
    return socket;
}

// Replaces what the box holds and presses Enter, so the text goes wherever the page's current
// selection points. Nothing is checked here: callers look at the box, the dialogs or the peer to
// learn whether the send went out.
void sendFromServer(TForm1& w, const QString& text)
{
    control<SendBox>(w, "EditSrvSend")->setText(text);
    QTest::keyClick(control<SendBox>(w, "EditSrvSend"), Qt::Key_Return);
}

// Whether the peer's end saw the stream end in order: a read gives 0, and
// the kernel holds the link in CLOSE_WAIT (a reset would have closed it).
bool sawOrderlyEnd(qintptr descriptor)
{
    // The byte read is of no interest, only the result is. With MSG_DONTWAIT recv gives -1 while
    // nothing has come and a positive count for data, and both keep the wait going; only 0 ends it
    // early. The link's state is read after that, and it stays CLOSE_WAIT because this end has not
    // closed its descriptor.
    char byte = 0;
    return QTest::qWaitFor([&] { return ::recv(int(descriptor), &byte, 1, MSG_DONTWAIT) == 0; },
                           5000) &&
           tcpState(descriptor) == TcpCloseWait;
}

// A TLS client we did not write (Python's ssl module) that reads until the
// link ends and tells how: "close_notify" when the server ended TLS first,
// "eof" when the TCP link ended without it, "reset" for a reset.
const char* const TlsEndReporter = R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
link = context.wrap_socket(socket.create_connection(('127.0.0.1', int(sys.argv[1]))),
                           suppress_ragged_eofs=False)
print('up', flush=True)
try:
    while link.recv(1024):
        pass
    print('close_notify')
except ssl.SSLEOFError:
    print('eof')
except OSError:
    print('reset')
)";

// Clients from a process of their own, connecting at about 2,000 a second
// and holding their links until their input ends; prints how many the
// system told it were connected.
const char* const ClientBurst = R"(
import resource, socket, sys, time
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
start = time.monotonic()
for i in range(count):
    held.append(socket.create_connection(('127.0.0.1', port)))
    if i % 100 == 99:
        time.sleep(max(0.0, start + (i + 1) / 2000 - time.monotonic()))
print(len(held), flush=True)
sys.stdin.read()
)";

// As many descriptors as the system lets this process have (the window's
// own start raises the limit the same way); false when they are too few.
bool openFilesFor(rlim_t count)
{
    // The soft limit may be raised up to the hard one without privileges. The new limit holds for
    // the whole process and is not put back, so tests that run later have it too.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    files.rlim_cur = files.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= count;
}

} // namespace

// Each test builds its own window and talks to it through real sockets, so no test depends on what
// another left behind. Qt Test runs the slots in the order declared here; a slot ending in _data
// is not a test but supplies the rows for the one it is named after, which then runs once per row.
class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void listenLocksTheProtocolAndCloseUnlocks();
    void connectionListFollowsClients();
    void closeEmptiesTheListThenDisconnectsRebuildIt();
    void sendReachesOnlyTheSelectedClient();
    void noSendAfterTheSelectedClientLeft();
    void everyBlockIsLoggedWithItsSender();
    void sendToAClientThatHasLeftFailsCleanly_data();
    void sendToAClientThatHasLeftFailsCleanly();
    void udpPeersAreListedAndAnswered();
    void udpLargeDatagramIsLoggedWhole();
    void udpEmptyDatagramIsLoggedAndItsSenderListed();
    void udpSendRefusedBySystemShowsTheError();
    void udpSendTooLongForOneDatagramIsNeitherSentNorLogged();
    void secondListenerOnTheSamePortFails_data();
    void secondListenerOnTheSamePortFails();
    void portOutsideTheRangeIsRefused_data();
    void portOutsideTheRangeIsRefused();
    void pleaseSelectBeforeAnyPeer_data();
    void pleaseSelectBeforeAnyPeer();
    void addressListOffersEveryAddressAndTheInterfaces();
    void listeningOnAllAddressesTakesIPv6AndIPv4Clients();
    void udpPeersOverIPv6_data();
    void udpPeersOverIPv6();
    void closeConnectionFromTheListMenu();
    void closeAllConnectionsFromTheListMenu();
    void closingATlsClientSendsCloseNotify_data();
    void closingATlsClientSendsCloseNotify();
    void hundredsOfClientsAreListedReachedAndLeave();
    void aBurstOfClientsIsListedWhole();
    void aClientGoneBeforeItIsAcceptedKeepsItsAddress_data();
    void aClientGoneBeforeItIsAcceptedKeepsItsAddress();
    void thePortPickedForPortZeroIsShown_data();
    void thePortPickedForPortZeroIsShown();
    void theConnectionLabelKeepsClearOfTheProtocolGroup();
};

// One button opens and closes the listener, and its caption tells which comes next. The protocol
// may be changed only while nothing listens.
void TestServer::listenLocksTheProtocolAndCloseUnlocks()
{
    WindowFixture f;
    TForm1& w = f.form();
    listen(w, 0, freeTcpPort());
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
    QVERIFY(!control<RadioGroup>(w, "RadioGroupSrvProto")->isEnabled());
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Listen"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupSrvProto")->isEnabled());
    // The label is checked after going to UDP and back, so the TCP caption is shown to be restored
    // and not merely left as it was at the start.
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(1);
    QCOMPARE(control<QLabel>(w, "LabelSrvConn")->text(), QStringLiteral("Send Datagram to:"));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(0);
    QCOMPARE(control<QLabel>(w, "LabelSrvConn")->text(), QStringLiteral("Server Connections"));
}

// Follows the selection through arrivals and departures. It belongs to a client, not to a row
// number: it moves with the client when rows above it go, and it is dropped when that client
// leaves.
void TestServer::connectionListFollowsClients()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto a = connectClient(w, port);
    auto b = connectClient(w, port);
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), (QStringList{label(*a), label(*b)}));
    // The first client to arrive in an empty list is selected by itself; the second does not take
    // the selection from it.
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentText(), label(*a));

    // A leaves while B is selected: B stays selected.
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(1);
    // A is row 0 and B row 1, so A's departure moves B up to row 0. A selection kept as the number
    // 1 would then point past the end of the list.
    a->disconnectFromHost();
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(*b)});
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentText(), label(*b));

    // A client arriving keeps the selection.
    auto c = connectClient(w, port);
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), (QStringList{label(*b), label(*c)}));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentText(), label(*b));

    // The selected one leaves: nothing is selected.
    b->abort();
    // Only C is left, yet it must not be selected in B's place: the user never chose it, and the
    // next send would go to it.
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(*c)});
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), -1);
}

// Close works in two steps. The click empties the list at once, while the clients leave later, one
// by one, as the event loop runs; each departure fills the list anew from the clients that remain,
// until the last one leaves it empty.
void TestServer::closeEmptiesTheListThenDisconnectsRebuildIt()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto a = connectClient(w, port);
    auto b = connectClient(w, port);
    const QStringList labels{label(*a), label(*b)}; // before the resets clear their ports
    QStringList seen;
    // Slots run in the order they were connected, so this one, connected after the window was
    // built, runs after any the window connected itself while it was built. It records the list as
    // one string per departure, the rows joined by spaces.
    connect(control<TWSocketServer>(w, "WSocketServer"), &TWSocketServer::ClientDisconnect, this,
            [&] { seen << items(control<QComboBox>(w, "CBoxSrvConn")).join(' '); });
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    // A plain compare, not a retried one: the list must be empty as soon as the click returns,
    // before any departure has been handled.
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);
    QTRY_COMPARE(control<TWSocketServer>(w, "WSocketServer")->ClientCount(), 0);
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);
    // Each departure lists the clients still there, though Close emptied the list.
    QCOMPARE(seen.size(), 2);
    // Which client leaves first is not fixed, so either label will do here. With a gone first the
    // record is b's label, then an empty string.
    QVERIFY2(labels.contains(seen.at(0)), qPrintable(seen.at(0)));
    QCOMPARE(seen.at(1), QString());
    // Both peers were reset.
    QTRY_COMPARE(a->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(b->state(), QAbstractSocket::UnconnectedState);
}

// The second client is chosen because the first is selected by itself: a send that ignored the
// user's choice would reach a and be noticed.
void TestServer::sendReachesOnlyTheSelectedClient()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto a = connectClient(w, port);
    auto b = connectClient(w, port);
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(1);
    sendFromServer(w, QStringLiteral("to-b"));
    // Exactly the four bytes of the text, so with the page's starting settings no CR or LF is
    // added.
    QTRY_COMPARE(b->bytesAvailable(), qint64(4));
    QCOMPARE(b->readAll(), QByteArray("to-b"));
    // That a got nothing can be judged only after the pending events have run; without this, bytes
    // still on their way to a would go unseen.
    QVERIFY(eventLoopCaughtUp());
    QCOMPARE(a->bytesAvailable(), qint64(0));
    QVERIFY(control<SendBox>(w, "EditSrvSend")->text().isEmpty());
}

// Four clients, the user picks one and it leaves: Enter must not hand the
// text to a client the user never chose, not even after a newcomer.
void TestServer::noSendAfterTheSelectedClientLeft()
{
    WindowFixture f;
    TForm1& w = f.form();
    auto* list = w.findChild<QComboBox*>(QStringLiteral("CBoxSrvConn"));
    auto* sendBox = w.findChild<QWidget*>(QStringLiteral("EditSrvSend"));
    auto* log = w.findChild<TBPMemo*>(QStringLiteral("MemoSrvString"));
    QVERIFY(list && sendBox && log);
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Each client is listed before the next connects, so clients[i] stands in row i.
    for (int i = 0; i < 4; ++i)
        clients.push_back(connectClient(w, port));
    QCOMPARE(list->count(), 4);
    list->setCurrentIndex(2);
    // With clients[2] gone, clients[3] moves into row 2. A page that remembered only the row
    // number would send the text to it.
    clients[2]->disconnectFromHost();
    QTRY_COMPARE(list->count(), 3);
    clients.push_back(connectClient(w, port));
    QCOMPARE(list->count(), 4);

    // The second round shows that the first refusal did not leave some client selected for the
    // next Enter.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sendBox->setFocus();
        QTest::keyClicks(sendBox, QStringLiteral("secret"));
        QTest::keyClick(sendBox, Qt::Key_Return);
    }
    // One message for each attempt, and nothing in the log, as nothing was sent.
    QCOMPARE(f.dialogs().messages,
             QStringList(2, QStringLiteral("Please select Server Connections!")));
    QVERIFY(log->Text().isEmpty());
    // Anything sent would be there by the time a block from the newest
    // client has gone round through the window.
    clients.back()->write("ping");
    QTRY_VERIFY(log->Text().contains("ping"));
    // The vector still holds the client that left at index 2, so that one is skipped. The newcomer
    // is at index 4 and is checked with the rest.
    for (size_t i = 0; i < clients.size(); ++i) {
        if (i == 2) continue;
        // bytesAvailable counts only what Qt has already taken from the system. A wait of 0 ms
        // fetches what has arrived without waiting for more, so the 0 below covers bytes still
        // held by the system too.
        clients[i]->waitForReadyRead(0);
        QCOMPARE(clients[i]->bytesAvailable(), qint64(0));
    }
}

// The second block is written only after the first is in the log, which fixes the order of the
// entries and lets the whole text of both panes be compared.
void TestServer::everyBlockIsLoggedWithItsSender()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto a = connectClient(w, port);
    auto b = connectClient(w, port);
    a->write("from a");
    a->flush();
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().contains("from a"));
    b->write("from b\r\n");
    b->flush();
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().contains("from b"));
    const QByteArray prefixA = "recv from " + label(*a).toLatin1() + "-> ";
    const QByteArray prefixB = "recv from " + label(*b).toLatin1() + "-> ";
    // An entry ends with a line end of its own, whatever its bytes are. "from a" has none and gets
    // one; "from b\r\n" brings one and gets another, which shows as an empty line.
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->Text(),
             prefixA + "from a\r\n" + prefixB + "from b\r\n\r\n");
    // Every byte is two hex digits and a space, so an entry has a space before its line end. The
    // block that ends in 0d 0a gets a second line end here too, which keeps both panes at the same
    // number of lines.
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->Text(),
             prefixA + "66 72 6f 6d 20 61 \r\n" + prefixB + "66 72 6f 6d 20 62 0d 0a \r\n\r\n");
}

// With the echo on, a send is normally written to the log, so that row shows that the failure
// holds the entry back; the other row shows that the error does not depend on the echo.
void TestServer::sendToAClientThatHasLeftFailsCleanly_data()
{
    QTest::addColumn<bool>("echo");
    QTest::newRow("echo") << true;
    QTest::newRow("no echo") << false;
}

void TestServer::sendToAClientThatHasLeftFailsCleanly()
{
    QFETCH(bool, echo);
    WindowFixture f;
    TForm1& w = f.form();
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(echo);
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto a = connectClient(w, port);
    // The client leaves and the send comes before its departure is processed.
    control<TWSocketServer>(w, "WSocketServer")->Client(0)->Close();
    // No events have run since the link was closed, so the list still shows the client as selected
    // and the send goes to a link that is already closed.
    sendFromServer(w, QStringLiteral("late"));
    // One error that names the client, and the text stays in the box so that it is not lost to the
    // user.
    QCOMPARE(f.dialogs().errors.size(), 1);
    QVERIFY(f.dialogs().errors[0].contains(label(*a)));
    QCOMPARE(control<SendBox>(w, "EditSrvSend")->text(), QStringLiteral("late"));
    // A send that never happened is not logged.
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().isEmpty());
    QVERIFY(control<TBPMemo>(w, "MemoSrvHex")->Text().isEmpty());
    // The row goes only now, when the retried compare lets the event loop handle the departure.
    QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);
}

// UDP has no connections, so a peer enters the list when its first datagram is heard. As with TCP
// clients, the first one is selected by itself and later ones leave the selection alone.
void TestServer::udpPeersAreListedAndAnswered()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    // Both sockets are bound before they send, so each has its port from the start and can be told
    // apart by its label.
    QUdpSocket first, second;
    first.bind(QHostAddress::LocalHost, 0);
    second.bind(QHostAddress::LocalHost, 0);
    first.writeDatagram("one", QHostAddress::LocalHost, port);
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(first)});
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), 0);
    second.writeDatagram("two", QHostAddress::LocalHost, port);
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")),
                 (QStringList{label(first), label(second)}));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), 0);
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")
                ->Text()
                .contains("recv from " + label(second).toLatin1() + "-> two\r\n"));

    // A reply leaves from the listening port as one datagram; an empty send too.
    sendFromServer(w, QStringLiteral("reply"));
    QVERIFY(first.waitForReadyRead(5000));
    QNetworkDatagram reply = first.receiveDatagram();
    QCOMPARE(reply.data(), QByteArray("reply"));
    // The reply must come from the port the peer wrote to; a peer that takes answers only from
    // there would drop it otherwise.
    QCOMPARE(reply.senderPort(), int(port));
    sendFromServer(w, QString());
    QTRY_VERIFY(first.hasPendingDatagrams());
    // The size is 0 for an empty datagram and -1 when none is waiting, so this tells an empty send
    // from no send.
    QCOMPARE(first.pendingDatagramSize(), qint64(0));
    QVERIFY(!second.hasPendingDatagrams());
}

// A datagram of 5000 bytes must give one entry. Were it read in pieces, there would be a second
// prefix or missing bytes, and the compare of the whole text would fail.
void TestServer::udpLargeDatagramIsLoggedWhole()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    QUdpSocket peer;
    peer.bind(QHostAddress::LocalHost, 0);
    const QByteArray big(5000, 'L');
    peer.writeDatagram(big, QHostAddress::LocalHost, port);
    const QByteArray prefix = "recv from " + label(peer).toLatin1() + "-> ";
    QTRY_COMPARE(control<TBPMemo>(w, "MemoSrvString")->Text(), prefix + big + "\r\n");
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(peer)});
}

// A datagram may carry no bytes at all, and reading 0 bytes from it is not an end of anything. It
// counts as heard like any other: its sender is listed and selected, and the log gets a prefix
// with nothing after it.
void TestServer::udpEmptyDatagramIsLoggedAndItsSenderListed()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    QUdpSocket peer;
    peer.bind(QHostAddress::LocalHost, 0);
    peer.writeDatagram(QByteArray(), QHostAddress::LocalHost, port);
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(peer)});
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->currentIndex(), 0);
    const QByteArray entry = "recv from " + label(peer).toLatin1() + "-> \r\n";
    // Both panes show the same text, since there are no bytes for them to show differently.
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->Text(), entry);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->Text(), entry);
}

// The failure comes from the system when the datagram is handed over, so the echo is already
// logged by then. A send that is too long, in the test after this one, leaves no entry at all.
void TestServer::udpSendRefusedBySystemShowsTheError()
{
    WindowFixture f;
    TForm1& w = f.form();
    listen(w, 1, freeUdpPort());
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(true);
    // Port 0 names no peer: the system refuses the datagram.
    w.PartsForTests().connections.peerHeard(QHostAddress(QHostAddress::LocalHost), 0);
    sendFromServer(w, QStringLiteral("lost"));
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("Error 10022 in function SendTo\r\nInvalid argument.")});
    // As on the client page: the echo is logged, the send box is kept.
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().startsWith("send to 127.0.0.1:0-> lost"));
    QCOMPARE(control<SendBox>(w, "EditSrvSend")->text(), QStringLiteral("lost"));
    // A refused send does not end the listening: the button still offers Close.
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
}

// Tries both sides of the limit: one byte more than MaxDatagramSize is refused with nothing
// logged, and exactly MaxDatagramSize arrives as a single datagram.
void TestServer::udpSendTooLongForOneDatagramIsNeitherSentNorLogged()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeUdpPort();
    listen(w, 1, port);
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(true);
    // With CR and LF ticked the bytes sent would be more than the characters typed, and the
    // largest text below would go over the limit.
    control<QCheckBox>(w, "ChBoxSrvCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxSrvLF")->setChecked(false);
    QUdpSocket peer;
    peer.bind(QHostAddress::LocalHost, 0);
    peer.writeDatagram("hi", QHostAddress::LocalHost, port);
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{label(peer)});
    // The log already holds the entry for "hi", so what counts is that its length stays the same,
    // not that it is empty.
    const qsizetype logged = control<TBPMemo>(w, "MemoSrvString")->TextLength();

    // The box's own length limit must not be what keeps a send in one datagram.
    control<SendBox>(w, "EditSrvSend")->setMaxLength(2 * TWSocketServer::MaxDatagramSize);
    const QString tooLong(TWSocketServer::MaxDatagramSize + 1, QLatin1Char('d'));
    sendFromServer(w, tooLong);
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("Error 10040 in function SendTo\r\nMessage too long.")});
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->TextLength(), logged);
    QCOMPARE(control<SendBox>(w, "EditSrvSend")->text(), tooLong);

    const QString largest(TWSocketServer::MaxDatagramSize, QLatin1Char('d'));
    sendFromServer(w, largest);
    QVERIFY(peer.waitForReadyRead(5000));
    QCOMPARE(peer.pendingDatagramSize(), qint64(largest.size())); // nothing came before it
    QVERIFY(peer.receiveDatagram().data() == largest.toLatin1());
}

void TestServer::secondListenerOnTheSamePortFails_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("tcp") << 0;
    QTest::newRow("udp") << 1;
}

// Two windows in one process try the same address and port. The second must end up as if Listen
// had never been clicked: same caption, protocol still free to change, focus still on the button.
void TestServer::secondListenerOnTheSamePortFails()
{
    QFETCH(int, protocol);
    WindowFixture f1;
    const quint16 port = freeTcpPort();
    // The server page has to be in front, because a widget on a hidden tab cannot hold the
    // keyboard focus that is checked below.
    control<QTabWidget>(f1.form(), "PageControl")->setCurrentIndex(1);
    listen(f1.form(), protocol, port);
    QCOMPARE(control<QPushButton>(f1.form(), "ButtonSrvList")->text(), QStringLiteral("Close"));
    // Only a Listen that succeeds moves the focus to the send box.
    QCOMPARE(QApplication::focusWidget(), control<SendBox>(f1.form(), "EditSrvSend"));
    WindowFixture f2;
    control<QTabWidget>(f2.form(), "PageControl")->setCurrentIndex(1);
    listen(f2.form(), protocol, port);
    QCOMPARE(f2.dialogs().errors, QStringList{QStringLiteral(
                                      "Error 10048 in function Bind\r\nAddress already in use.")});
    QCOMPARE(control<QPushButton>(f2.form(), "ButtonSrvList")->text(), QStringLiteral("Listen"));
    QVERIFY(control<RadioGroup>(f2.form(), "RadioGroupSrvProto")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>(f2.form(), "ButtonSrvList"));
}

// The ports are text because that is what the user types. 65536 is the first value past the range.
void TestServer::portOutsideTheRangeIsRefused_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("port");
    QTest::newRow("tcp") << 0 << "99999";
    QTest::newRow("udp") << 1 << "65536";
}

// Fills in the controls itself instead of calling listen(), whose quint16 port could not carry
// these values: 65536 would become 0 and 99999 would become 34463, both valid ports.
void TestServer::portOutsideTheRangeIsRefused()
{
    QFETCH(int, protocol);
    QFETCH(QString, port);
    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    control<QLineEdit>(w, "EditSrvPort")->setText(port);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    // The message quotes the port as it was typed, and the refusal comes before any listener is
    // opened.
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("Listen: Port '%1' is out of range (0-65535)").arg(port)});
    QVERIFY(!control<TWSocketServer>(w, "WSocketServer")->IsListening());
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Listen"));
    QVERIFY(control<RadioGroup>(w, "RadioGroupSrvProto")->isEnabled());
}

// Each message holds the caption that the list's label has for that protocol, so the UDP one ends
// in ":!".
void TestServer::pleaseSelectBeforeAnyPeer_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("message");
    QTest::newRow("tcp") << 0 << "Please select Server Connections!";
    QTest::newRow("udp") << 1 << "Please select Send Datagram to:!";
}

// Nothing listens here and the list is empty, so the send has no destination and must end in the
// message, with no entry in the log.
void TestServer::pleaseSelectBeforeAnyPeer()
{
    QFETCH(int, protocol);
    QFETCH(QString, message);
    WindowFixture f;
    TForm1& w = f.form();
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    sendFromServer(w, QStringLiteral("x"));
    QCOMPARE(f.dialogs().messages, QStringList{message});
    QVERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().isEmpty());
}

void TestServer::addressListOffersEveryAddressAndTheInterfaces()
{
    WindowFixture f;
    const QStringList offered = items(control<QComboBox>(f.form(), "CBoxSrvAdr"));
    // The first two rows have fixed places; the interfaces' own addresses come after them.
    QCOMPARE(offered.mid(0, 2),
             (QStringList{QStringLiteral("0.0.0.0"), QStringLiteral("127.0.0.1")}));
    // Loopback is a fixed row and also an interface address, so it could easily be listed twice.
    QCOMPARE(offered.count(QStringLiteral("127.0.0.1")), 1);
    if (loopbackAvailable(QHostAddress(QHostAddress::LocalHostIPv6)))
        QCOMPARE(offered.count(QStringLiteral("::1")), 1);
    // Every interface address once, IPv4 before "::", IPv6 after it.
    const qsizetype any = offered.indexOf(QStringLiteral("::"));
    QVERIFY(any > 1);
    for (const QString& address : localIPList()) {
        QCOMPARE(offered.count(address), 1);
        // Only IPv6 addresses contain a colon, so this one compare puts IPv6 after "::" and IPv4
        // before it.
        QCOMPARE(offered.indexOf(address) > any, address.contains(u':'));
    }
    QCOMPARE(offered.size(), localIPList().size() + 2);
}

// "::" takes both families on one port; an IPv4 client reads as plain IPv4.
void TestServer::listeningOnAllAddressesTakesIPv6AndIPv4Clients()
{
    if (!loopbackAvailable(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    // The echo puts the sends in the log next to what was received, and without CR and LF every
    // entry holds just the typed text.
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxSrvCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxSrvLF")->setChecked(false);
    const quint16 port = freeTcpPort();
    listen(w, 0, port, QStringLiteral("::"));
    auto six = connectClient(w, port, QHostAddress(QHostAddress::LocalHostIPv6));
    auto four = connectClient(w, port, QHostAddress(QHostAddress::LocalHost));
    const QString sixLabel = label(*six, QStringLiteral("[::1]"));
    const QString fourLabel = label(*four, QStringLiteral("127.0.0.1"));
    QCOMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), (QStringList{sixLabel, fourLabel}));

    // Each step waits until its text has arrived, so the four log entries come in a known order
    // and can be compared as one text.
    six->write("six");
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().contains("six"));
    four->write("four");
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().contains("four"));
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    sendFromServer(w, QStringLiteral("to6"));
    QCOMPARE(ReadExactly(six.get(), 3), QByteArray("to6"));
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(1);
    sendFromServer(w, QStringLiteral("to4"));
    QCOMPARE(ReadExactly(four.get(), 3), QByteArray("to4"));
    const QByteArray from6 = "recv from " + sixLabel.toLatin1() + "-> ";
    const QByteArray from4 = "recv from " + fourLabel.toLatin1() + "-> ";
    const QByteArray to6 = "send to " + sixLabel.toLatin1() + "-> ";
    const QByteArray to4 = "send to " + fourLabel.toLatin1() + "-> ";
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->Text(),
             from6 + "six\r\n" + from4 + "four\r\n" + to6 + "to6\r\n" + to4 + "to4\r\n");
}

// Covers a listener on the IPv6 loopback alone and one on all addresses, the latter with a peer of
// either family. "shown" is the address as the list and the log must write it.
void TestServer::udpPeersOverIPv6_data()
{
    QTest::addColumn<QString>("listenOn");
    QTest::addColumn<QHostAddress>("peer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("::1") << "::1" << QHostAddress(QHostAddress::LocalHostIPv6) << "[::1]";
    QTest::newRow(":: from ::1") << "::" << QHostAddress(QHostAddress::LocalHostIPv6) << "[::1]";
    QTest::newRow(":: from 127.0.0.1")
        << "::" << QHostAddress(QHostAddress::LocalHost) << "127.0.0.1";
}

void TestServer::udpPeersOverIPv6()
{
    QFETCH(QString, listenOn);
    QFETCH(QHostAddress, peer);
    QFETCH(QString, shown);
    if (!loopbackAvailable(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    control<QCheckBox>(w, "ChBoxSrvLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxSrvCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxSrvLF")->setChecked(false);
    const quint16 port = freeUdpPort();
    listen(w, 1, port, listenOn);
    QUdpSocket sender;
    // Both ends are on this machine, so one address serves as the sender's own and as the
    // destination. Binding to it also settles the family of the socket.
    QVERIFY(sender.bind(peer, 0));
    sender.writeDatagram("hi", peer, port);
    const QString name = QStringLiteral("%1:%2").arg(shown).arg(sender.localPort());
    QTRY_COMPARE(items(control<QComboBox>(w, "CBoxSrvConn")), QStringList{name});
    sendFromServer(w, QStringLiteral("back"));
    // The answer has to find its way back to the peer's family: on "::" the same listening socket
    // serves both IPv6 and IPv4 peers.
    QCOMPARE(receiveDatagram(sender), QByteArray("back"));
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->Text(), "recv from " + name.toLatin1() +
                                                               "-> hi\r\nsend to " +
                                                               name.toLatin1() + "-> back\r\n");
}

// Closes only the selected client, and in an orderly way. Raw descriptors are used because a Qt
// socket closes its own end when the peer's stream ends, and the CLOSE_WAIT state that
// sawOrderlyEnd looks for would be gone.
void TestServer::closeConnectionFromTheListMenu()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    RawClient a(port);
    QTRY_COMPARE(list->count(), 1);
    RawClient b(port);
    QTRY_COMPARE(list->count(), 2);
    // Taken from b's own descriptor, so that the list below is known to have kept b and not just
    // any one row.
    const QString bLabel = QStringLiteral("127.0.0.1:%1").arg(localPortOf(b.descriptor));
    list->setCurrentIndex(0);
    pickFromConnectionMenu(w, "CloseConnection");
    QVERIFY(sawOrderlyEnd(a.descriptor));
    QTRY_COMPARE(items(list), QStringList{bLabel});
    QCOMPARE(tcpState(b.descriptor), 1); // b is still established
    // The listener still takes clients.
    RawClient c(port);
    QVERIFY(c.descriptor >= 0);
    QTRY_COMPARE(list->count(), 2);
}

void TestServer::closingATlsClientSendsCloseNotify_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("Close Connection") << QByteArray("CloseConnection");
    QTest::newRow("Close All Connections") << QByteArray("CloseAllConnections");
}

// Plain TCP clients cannot show whether TLS was ended properly, so a Python client watches from
// outside. Both menu entries must send close_notify before the link goes; without it the client
// reports "eof", or "reset" if the link was torn down.
void TestServer::closingATlsClientSendsCloseNotify()
{
    QFETCH(QByteArray, entry);
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listen(w, 2, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QProcess client;
    client.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QLatin1String(TlsEndReporter), QString::number(port)});
    // The Python process has to start first, which can take longer than the 5 seconds such checks
    // wait by default.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    // The client prints "up" only after its handshake is done, so the close below meets a TLS
    // session that is fully set up.
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), 10000);
    QCOMPARE(client.readLine(), QByteArray("up\n"));
    list->setCurrentIndex(0);
    pickFromConnectionMenu(w, entry.constData());
    QTRY_COMPARE(list->count(), 0);
    QVERIFY(client.waitForFinished(10000));
    // The "up" line has been read already, so what is left is the one word that tells how the link
    // ended.
    QCOMPARE(client.readAllStandardOutput(), QByteArray("close_notify\n"));
}

// Closes every client but not the listener: the button still reads Close, and a client that comes
// afterwards is listed and heard.
void TestServer::closeAllConnectionsFromTheListMenu()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    RawClient a(port);
    QTRY_COMPARE(list->count(), 1);
    RawClient b(port);
    QTRY_COMPARE(list->count(), 2);
    pickFromConnectionMenu(w, "CloseAllConnections");
    QVERIFY(sawOrderlyEnd(a.descriptor));
    QVERIFY(sawOrderlyEnd(b.descriptor));
    QTRY_COMPARE(list->count(), 0);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
    RawClient c(port);
    QTRY_COMPARE(list->count(), 1);
    // Being listed is not enough: the newcomer's bytes must also reach the log.
    QVERIFY(sendAll(c.descriptor, "still here"));
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->Text().contains("still here"));
}

// A crowd, without timing: each listed, each reached by a send, all gone at once.
void TestServer::hundredsOfClientsAreListedReachedAndLeave()
{
    constexpr int Count = 300;
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < Count; ++i) {
        crowd.push_back(std::make_unique<RawClient>(port));
        // Waiting for each row before the next client connects makes crowd[i] row i, which the
        // sends below depend on.
        QTRY_COMPARE(list->count(), i + 1);
    }
    // A sample of nine rows, 0, 37, 74 and so on up to 296. The text carries the row's number, so
    // bytes that went to the wrong client would not match.
    for (int i = 0; i < Count; i += 37) {
        list->setCurrentIndex(i);
        sendFromServer(w, QStringLiteral("to %1").arg(i));
        const QByteArray expected = "to " + QByteArray::number(i);
        QCOMPARE(receiveBytes(crowd[size_t(i)]->descriptor, expected.size()), expected);
    }
    // Dropping the clients ends all 300 links in one go, with no events run in between, so the
    // window has to deal with all the departures together.
    crowd.clear();
    QTRY_COMPARE(list->count(), 0);
    QTRY_COMPARE(control<TWSocketServer>(w, "WSocketServer")->ClientCount(), 0);
}

// 10,000 clients in a burst: the system tells each one it is connected, and
// each one must be listed, none left in a queue that overflowed.
void TestServer::aBurstOfClientsIsListedWhole()
{
    constexpr int Count = 10000;
    // The window's end of each link takes one descriptor in this process; the clients' ends belong
    // to the Python process. The other 1,000 leave room for whatever else is open.
    if (!openFilesFor(Count + 1000)) QSKIP("This process may not hold 10,000 links.");
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QProcess crowd;
    crowd.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(ClientBurst),
                                            QString::number(port), QString::number(Count)});
    QVERIFY(crowd.waitForStarted());
    QByteArray said;
    // The output may come in pieces, so each try adds what is new until there is a whole line. The
    // waiting also runs the event loop, which lets the window accept clients while the burst is
    // still going on.
    QTRY_VERIFY_WITH_TIMEOUT((said += crowd.readAllStandardOutput()).contains('\n'), 60000);
    // All 10,000 connections stand as the clients see it, so any row missing from the list below
    // was lost on the server's side.
    QCOMPARE(said.trimmed(), QByteArray::number(Count));
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), Count, 30000);
    // The script holds its links until its input ends, so closing the channel lets it finish, and
    // its end closes them all.
    crowd.closeWriteChannel();
    QVERIFY(crowd.waitForFinished(20000));
}

// A client that connects, sends and resets while the window is busy is
// accepted after it has gone: its entries still name it by its address.
void TestServer::aClientGoneBeforeItIsAcceptedKeepsItsAddress_data()
{
    QTest::addColumn<QString>("address"); // listened on
    QTest::addColumn<QString>("from");    // the client's address
    QTest::addColumn<QString>("named");   // as the entries name it
    const auto row = [](const char* name, const char* address, const char* from,
                        const char* named) {
        QTest::newRow(name) << QString(address) << QString(from) << QString(named);
    };
    row("one address", "127.0.0.1", "127.0.0.1", "127.0.0.1");
    row("all addresses", "0.0.0.0", "127.0.0.1", "127.0.0.1");
    // A listener on "::" sees an IPv4 client under an IPv6 form of its address; the entry must
    // still name it in plain IPv4.
    row("IPv6 and IPv4, from IPv4", "::", "127.0.0.1", "127.0.0.1");
    row("IPv6 and IPv4, from IPv6", "::", "::1", "[::1]");
}

void TestServer::aClientGoneBeforeItIsAcceptedKeepsItsAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, from);
    QFETCH(QString, named);
    // Looks at the client's address, not the listener's, so a machine without IPv6 loopback skips
    // only the row with a client from ::1.
    if (!loopbackAvailable(QHostAddress(from))) QSKIP("This machine has no IPv6 loopback (::1).");
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 0, port, address);
    // The event loop does not run meanwhile: each client waits in the
    // listener's queue, reset, until the window comes to it.
    QList<QByteArray> entries;
    for (int i = 0; i < 3; ++i) {
        QTcpSocket client;
        client.connectToHost(QHostAddress(from), port);
        // The system completes the connection in the listener's queue, so this succeeds although
        // the window has accepted nothing yet.
        QVERIFY(client.waitForConnected(5000));
        const QByteArray said = "bye " + QByteArray::number(i);
        // Goes straight to the descriptor. QTcpSocket::write could keep the bytes in its own
        // buffer, and the abort below would throw them away.
        QVERIFY(sendAll(client.socketDescriptor(), said));
        entries << "recv from " + named.toLatin1() + ':' + QByteArray::number(client.localPort()) +
                       "-> " + said + "\r\n";
        // A linger time of zero makes the close send a reset instead of an orderly end. A socket
        // that was reset can no longer be asked for its peer, so the address has to come from the
        // accept itself.
        setLingerZero(client.socketDescriptor());
        client.abort();
    }
    auto* pane = control<TBPMemo>(w, "MemoSrvString");
    // Each entry is looked for by itself, so the order in which the three clients were handled
    // does not matter.
    for (const QByteArray& entry : entries)
        QTRY_VERIFY2(f.text(pane).contains(entry), f.text(pane).constData());
}

// Port 0 lets the system pick one: the Close button and the connection
// list's label tell which while the page listens; the Port box keeps the 0.
void TestServer::thePortPickedForPortZeroIsShown_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("TCP") << 0;
    QTest::newRow("UDP") << 1;
}

void TestServer::thePortPickedForPortZeroIsShown()
{
    QFETCH(int, protocol);
    WindowFixture f;
    TForm1& w = f.form();
    listen(w, protocol, 0);
    auto* button = control<QPushButton>(w, "ButtonSrvList");
    auto* label = control<QLabel>(w, "LabelSrvConn");
    QCOMPARE(button->text(), QStringLiteral("Close"));
    // Asked of the server itself, since the Port box does not tell which port the system gave.
    const quint16 picked = control<TWSocketServer>(w, "WSocketServer")->LocalPort();
    QVERIFY(picked != 0);
    const QString shown = QStringLiteral("127.0.0.1:%1").arg(picked);
    QVERIFY2(button->toolTip().contains(shown), qPrintable(button->toolTip()));
    QVERIFY2(label->toolTip().contains(shown), qPrintable(label->toolTip()));
    // The box keeps what the user typed, so the next Listen asks for a free port again.
    QCOMPARE(control<QLineEdit>(w, "EditSrvPort")->text(), QStringLiteral("0"));

    QTest::mouseClick(button, Qt::LeftButton);
    // Once closed, neither tip may still name a port that nobody listens on.
    QVERIFY2(!button->toolTip().contains(shown), qPrintable(button->toolTip()));
    QVERIFY2(!label->toolTip().contains(shown), qPrintable(label->toolTip()));
}

// "Server Connections (1 TLS failed)" is longer than the room beside the
// Protocol group: it is cut short there, whole in its tip and to screen readers.
void TestServer::theConnectionLabelKeepsClearOfTheProtocolGroup()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listen(w, 2, port);
    auto* label = control<ElidingLabel>(w, "LabelSrvConn");
    const QString whole = QStringLiteral("Server Connections (1 TLS failed)");
    RawClient garbage(port);
    // Plain HTTP is no start of a TLS handshake, so the handshake fails and the label counts it.
    QVERIFY(sendAll(garbage.descriptor, "GET / HTTP/1.0\r\n\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), whole, 5000);
    const QWidget* group = control<RadioGroup>(w, "RadioGroupSrvProto");
    // right() is the last column inside the label, not the one after it: a label at x 10 that is
    // 90 wide gives 99, so a group starting at 100 is clear of it. Equal values would mean they
    // share a column.
    QVERIFY2(label->geometry().right() < group->geometry().left(),
             qPrintable(QStringLiteral("the label reaches x %1, the group starts at %2")
                            .arg(label->geometry().right())
                            .arg(group->geometry().left())));
    QVERIFY(label->isElided());
    // The tip starts with the whole text on a line of its own, and the details on the failed
    // handshakes follow below it.
    QVERIFY2(label->toolTip().startsWith(whole + u'\n'), qPrintable(label->toolTip()));
    QVERIFY2(label->toolTip().contains(QStringLiteral("Failed TLS handshakes")),
             qPrintable(label->toolTip()));
    // A screen reader announces the list by this name, so it must carry the full text and not the
    // shortened one on screen.
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->accessibleName(), whole);
}

// Creates the QApplication that the windows need and runs the test class. The moc output is
// included after it because a class with Q_OBJECT declared in a .cpp file has no header to
// generate it from.
QTEST_MAIN(TestServer)
#include "tst_server.moc"
