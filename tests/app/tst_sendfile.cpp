// "Send File..." from the panes' menu: a file goes to a slow reader whole
// while the window keeps answering, over UDP in datagrams of the chosen
// size, and it stops when cancelled or when the link goes.
#include "window_fixture.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {

// A file of size pseudo-random bytes in the test's folder.
QString makeFile(WindowFixture& f, qint64 size)
{
    // The path comes back empty if the file can't be opened, so a caller that goes on would hand
    // the open dialog an empty name.
    const QString path = f.folder() + QStringLiteral("/payload.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. Random content
    // also shows up a lost, doubled or swapped piece, which a constant fill would hide.
    QRandomGenerator random(20270104);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    // The chunk is filled whole each round, and qMin cuts the last write to what is left. A size
    // of 5000 takes one round: 5000 bytes are written and left falls to -60536, which ends the
    // loop.
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        for (char& c : chunk)
            c = char(random.generate());
        file.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    }
    return path;
}

// An unreadable file gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the page logged as sent, entry by entry.
QList<QByteArray> sends(TrafficPage& page)
{
    QList<QByteArray> found;
    for (qint64 i = 0; i < page.log().endEntry(); ++i) {
        // Both kinds of send count, in log order; entries of other kinds, such as received data,
        // are passed over.
        const EntryKind kind = page.log().kind(i);
        if (kind == EntryKind::SendEcho || kind == EntryKind::SendLine)
            found << page.log().bytes(i).toByteArray();
    }
    return found;
}

// Adds up all the sends in the page's log, not just the file's, so a caller that wants the file
// alone has to take off what was there before. It relies on the local echo that sendFileFrom
// switches on, without which the bytes may be missing from the log.
qint64 sentBytes(TrafficPage& page)
{
    qint64 total = 0;
    for (const QByteArray& piece : sends(page))
        total += piece.size();
    return total;
}

// The page shown, then "Send File..." from its string pane's menu with path
// given to the open dialog.
void sendFileFrom(WindowFixture& f, int pageIndex, const QString& path)
{
    // Echoed sends keep their bytes in the log.
    control<QCheckBox>(f.form(), pageIndex == 0 ? "ChBoxCliLocEcho" : "ChBoxSrvLocEcho")
        ->setChecked(true);
    control<QTabWidget>(f.form(), "PageControl")->setCurrentIndex(pageIndex);
    // The name has to be queued before the action is triggered, because the open dialog is
    // answered from this list.
    f.dialogs().openNamesToGive << path;
    control<QAction>(f.form(), "SendFileStr")->trigger();
}

// Looks the dialog up afresh by name, for example "SendFileCliDialog", and gives null when there
// is none. The tests take null to mean that no file is going, so they call this each time instead
// of keeping a pointer to a dialog that goes away.
QDialog* progressOf(TForm1& w, const char* side)
{
    return w.findChild<QDialog*>(QStringLiteral("SendFile%1Dialog").arg(QLatin1String(side)));
}

// A peer that reads with a pause after each read, through a small
// receive buffer, so that the sender is held back by the TCP window; prints
// its port (when listening), then the SHA-256 of the count bytes it read.
// "connect-tls": over TLS, taking any certificate.
const char* SlowReader = R"(
import hashlib, socket, ssl, sys, time
mode, count = sys.argv[1], int(sys.argv[2])
if mode == 'listen':
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    server.bind(('127.0.0.1', 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    link, _ = server.accept()
else:
    link = socket.socket()
    link.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    link.connect(('127.0.0.1', int(sys.argv[3])))
    if mode == 'connect-tls':
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        link = context.wrap_socket(link)
digest, got = hashlib.sha256(), 0
while got < count:
    block = link.recv(min(65536, count - got))
    if not block:
        break
    digest.update(block)
    got += len(block)
    time.sleep(0.001)
print(got, digest.hexdigest(), flush=True)
)";

} // namespace

// Qt Test runs each test once for each row of its _data function. Every run builds its own
// WindowFixture and peer, so rows share no window, log or link.
class TestSendFile : public QObject
{
    Q_OBJECT

private slots:
    void slowReaderGetsTheFileWhole_data();
    void slowReaderGetsTheFileWhole();
    void datagramsOfTheChosenSize_data();
    void datagramsOfTheChosenSize();
    void stopsWhenCancelledOrTheLinkGoes_data();
    void stopsWhenCancelledOrTheLinkGoes();
};

void TestSendFile::slowReaderGetsTheFileWhole_data()
{
    // The tls column is read only on the server page's branch; the client branch ignores it.
    QTest::addColumn<bool>("serverPage");
    QTest::addColumn<bool>("tls");
    QTest::newRow("client page to a listening peer") << false << false;
    QTest::newRow("server page to a connected client") << true << false;
    QTest::newRow("server page to a TLS client") << true << true;
}

// The window's timer keeps firing while the file goes: nothing waits for
// the peer on the window's thread.
void TestSendFile::slowReaderGetsTheFileWhole()
{
    QFETCH(bool, serverPage);
    QFETCH(bool, tls);
    // More than the system buffers on both ends together.
    constexpr qint64 size = 24 * 1024 * 1024 + 17;
    WindowFixture f;
    TForm1& w = f.form();
    const QString path = makeFile(f, size);
    QProcess peer;
    // Python's errors go straight to the test's own output, where a traceback can be read, and
    // stay out of the lines read from the peer below.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (serverPage) {
        listenServer(w, tls ? 2 : 0, 0);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
        // The server was asked to listen on port 0, so the real port is known only once the button
        // shows that it is listening.
        const quint16 port = w.findChild<TWSocketServer*>()->LocalPort();
        peer.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QLatin1String(SlowReader),
                    tls ? QStringLiteral("connect-tls") : QStringLiteral("connect"),
                    QString::number(size), QString::number(port)});
        // The longer wait covers the start of Python and, in the TLS row, the handshake. The
        // client must be in the list before it can be picked as the one to send to.
        QTRY_COMPARE_WITH_TIMEOUT(control<QComboBox>(w, "CBoxSrvConn")->count(), 1, 10000);
        control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    } else {
        peer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(SlowReader),
                                               QStringLiteral("listen"), QString::number(size)});
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine(), 10000); // the whole line, not part of it
        // Taking the port line off here matters later: the next line the peer prints is its
        // result, which the wait after the send looks for.
        const QByteArray port = peer.readLine().trimmed();
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QString::fromLatin1(port));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    }
    const char* side = serverPage ? "Srv" : "Cli";
    TrafficPage& page = serverPage ? w.PartsForTests().serverPage : w.PartsForTests().clientPage;

    // What waits in the socket for the system stays small: the file is
    // read as the link drains, never handed over whole.
    int ticksWhileSending = 0;
    qint64 mostQueued = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks before the dialog appears or after it has gone don't count, so the total speaks
        // for the transfer alone.
        if (!progressOf(w, side)) return;
        ++ticksWhileSending;
        // On the server page the data queues in the accepted client's socket, not in the listening
        // one.
        const qint64 queued = serverPage ? w.findChild<TWSocketClient*>()->BytesToWrite()
                                         : w.findChild<TWSocket*>()->BytesToWrite();
        mostQueued = qMax(mostQueued, queued);
    });
    // Started before the send so that the first moments are sampled too. The ticks arrive while
    // the waits below run the event loop.
    ticker.start(5);
    sendFileFrom(f, serverPage ? 1 : 0, path);
    // Checked without waiting: the dialog must be up as soon as the action returns, with the file
    // still on its way.
    QVERIFY(progressOf(w, side));
    QVERIFY(progressOf(w, side)->isVisible());

    // The reader takes at most 64 KiB at a time and sleeps 1 ms after each read. The 25165841
    // bytes need at least 385 reads, so the transfer lasts a good third of a second or more, ample
    // for a 5 ms timer.
    QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine(), 60000);
    // Built in the form the script prints: the count, a space and the hex digest. The count tells
    // a link that closed early from bytes that arrived altered.
    const QByteArray expected =
        QByteArray::number(size) + ' ' +
        QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
    QCOMPARE(peer.readLine().trimmed(), expected);
    QTRY_VERIFY(!progressOf(w, side));
    // A send that blocked the window's thread would keep the timer from firing, and the count
    // would stay near zero.
    QVERIFY2(ticksWhileSending >= 3, qPrintable(QString::number(ticksWhileSending)));
    // This is the highest value seen at a tick, held to 1 MiB against a file of 24 MiB. Handing
    // the file over in one go would go far past it.
    QVERIFY2(mostQueued <= 1024 * 1024, qPrintable(QString::number(mostQueued)));
    // Logged as sends, in pieces, byte for byte.
    QVERIFY(sends(page).size() > 1);
    QCOMPARE(sends(page).join(), fileBytes(path));
    QVERIFY(f.dialogs().notices.isEmpty());
    QVERIFY(f.dialogs().errors.isEmpty());
    // The script ends by itself after printing; an exit code of 0 means no Python exception cut it
    // short.
    QTRY_COMPARE(peer.state(), QProcess::NotRunning);
    QCOMPARE(peer.exitCode(), 0);
}

void TestSendFile::datagramsOfTheChosenSize_data()
{
    QTest::addColumn<bool>("serverPage");
    QTest::addColumn<int>("datagramSize"); // 0: the default, as offered
    QTest::addColumn<int>("fileSize");
    // None of the sizes divides its file evenly, so each row ends in a short datagram: 5000 is 4
    // of 1024 and one of 904, 140000 is 2 of 65507 and one of 8986, and 100 is 14 of 7 and one of
    // 2.
    QTest::newRow("client, default size") << false << 0 << 5000;
    QTest::newRow("client, the largest datagram") << false << 65507 << 140000;
    QTest::newRow("server to a peer, 7 bytes") << true << 7 << 100;
}

void TestSendFile::datagramsOfTheChosenSize()
{
    QFETCH(bool, serverPage);
    QFETCH(int, datagramSize);
    QFETCH(int, fileSize);
    WindowFixture f;
    TForm1& w = f.form();
    const QString path = makeFile(f, fileSize);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // Datagrams that find the receive buffer full are dropped, not sent again, so there must be
    // room for those that arrive before the loop below reads them. The option is set after bind,
    // when the socket exists.
    peer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    const char* side = serverPage ? "Srv" : "Cli";
    if (serverPage) {
        listenUdp(w, 0);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
        // UDP has no connection to accept: the server page learns of a peer from its first
        // datagram, so the peer has to speak before it can be picked.
        peer.writeDatagram("hello", QHostAddress::LocalHost,
                           w.findChild<TWSocketServer*>()->LocalPort());
        QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 1);
        control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    } else {
        control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QString::number(peer.localPort()));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        // No waiting here, unlike TCP: there is no handshake, so the button must have changed by
        // the time the click returns.
        QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
    }
    TrafficPage& page = serverPage ? w.PartsForTests().serverPage : w.PartsForTests().clientPage;
    // Taken before the file goes, so that the check after it counts the file's bytes alone.
    const qint64 sentBefore = sentBytes(page);

    sendFileFrom(f, serverPage ? 1 : 0, path);
    const QString dialogName = QStringLiteral("DatagramSize%1Dialog").arg(QLatin1String(side));
    QTRY_VERIFY(w.findChild<QDialog*>(dialogName));
    QDialog* dialog = w.findChild<QDialog*>(dialogName);
    auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("SpinBox%1DatagramSize").arg(side));
    QVERIFY(spin);
    QCOMPARE(spin->value(), 1024);
    if (datagramSize != 0) spin->setValue(datagramSize);
    // Read back from the box so that the row with 0 works with the 1024 on offer; the checks below
    // use this size throughout.
    const int size = spin->value();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);

    const QByteArray bytes = fileBytes(path);
    QByteArray got;
    // UDP keeps message borders, so each receive gives one datagram, compared with the slice of
    // the file at the same place. mid() shortens the last slice by itself. A datagram lost on the
    // way fails the comparison or times out the wait.
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        QTRY_VERIFY(peer.hasPendingDatagrams());
        const QByteArray datagram = peer.receiveDatagram().data();
        QCOMPARE(datagram, bytes.mid(at, size));
        got += datagram;
    }
    QCOMPARE(got, bytes);
    QTRY_VERIFY(!progressOf(w, side));
    QCOMPARE(sentBytes(page) - sentBefore, qint64(fileSize));
    QVERIFY(f.dialogs().errors.isEmpty());

    // The size chosen is offered next time, and kept on disk.
    sendFileFrom(f, serverPage ? 1 : 0, path);
    QTRY_VERIFY(w.findChild<QDialog*>(dialogName));
    dialog = w.findChild<QDialog*>(dialogName);
    QCOMPARE(dialog->findChild<QSpinBox*>()->value(), size);
    // Rejecting the dialog means that no second file is sent.
    dialog->reject();
    // Read while the window is still open, so the setting must have reached the disk without
    // waiting for the program to end. In the last row the text looked for is
    // "Server/SendFileDatagramSize=7".
    QFile more(f.folder() + QStringLiteral("/OrvanelMore.ini"));
    QVERIFY(more.open(QIODevice::ReadOnly));
    QVERIFY(more.readAll().contains(QStringLiteral("%1/SendFileDatagramSize=%2")
                                        .arg(serverPage ? "Server" : "Client")
                                        .arg(size)
                                        .toUtf8()));
}

void TestSendFile::stopsWhenCancelledOrTheLinkGoes_data()
{
    QTest::addColumn<bool>("serverPage");
    QTest::addColumn<bool>("cancel"); // else the peer resets the link
    QTest::newRow("client, cancelled") << false << true;
    QTest::newRow("client, peer resets") << false << false;
    QTest::newRow("server, cancelled") << true << true;
    QTest::newRow("server, client resets") << true << false;
}

// The peer reads nothing at first, so the file stalls part way.
void TestSendFile::stopsWhenCancelledOrTheLinkGoes()
{
    QFETCH(bool, serverPage);
    QFETCH(bool, cancel);
    // Far more than the buffers between the two ends can take, so the file can't be finished
    // before the test stops it.
    constexpr qint64 size = 256 * 1024 * 1024;
    WindowFixture f;
    TForm1& w = f.form();
    const QString path = f.folder() + QStringLiteral("/large.bin");
    {
        // The inner block closes the file before the window opens it. Its bytes read as zeros,
        // which the check of the tail at the end relies on.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size)); // sparse: quick to make
    }
    QTcpServer listener;
    QTcpSocket outgoing;
    QTcpSocket* peer = &outgoing;
    if (serverPage) {
        listenServer(w, 0, 0);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
        // With a read buffer of one byte Qt stops taking data from the system, so the system's
        // buffers fill and TCP holds the sender back. It is set before connecting; the client
        // branch sets it before any of the file goes.
        outgoing.setReadBufferSize(1);
        outgoing.connectToHost(QHostAddress::LocalHost,
                               w.findChild<TWSocketServer*>()->LocalPort());
        QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 1);
        control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    } else {
        peer = ConnectClientPage(w, listener);
        QVERIFY(peer);
        peer->setReadBufferSize(1);
    }
    const char* side = serverPage ? "Srv" : "Cli";
    TrafficPage& page = serverPage ? w.PartsForTests().serverPage : w.PartsForTests().clientPage;

    sendFileFrom(f, serverPage ? 1 : 0, path);
    // Something must have gone before the stop, or the test would show only that a file never
    // started can be stopped.
    QTRY_VERIFY(sentBytes(page) > 0);
    QVERIFY(progressOf(w, side));
    if (!cancel) {
        peer->abort();
        QTRY_VERIFY(!progressOf(w, side));
        QCOMPARE(f.dialogs().notices.size(), 1);
        // Only the start of the notice is compared, as the rest depends on how much had gone.
        QVERIFY2(f.dialogs().notices.first().startsWith(
                     QStringLiteral("Send File stopped: the link closed after ")),
                 qPrintable(f.dialogs().notices.first()));
        QVERIFY(sentBytes(page) < size);
        return;
    }
    auto* button = progressOf(w, side)->findChild<QPushButton*>(
        QStringLiteral("Button%1SendFileCancel").arg(side));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!progressOf(w, side));
    // Read after the dialog has gone, when no more pieces should be logged. Part of this may still
    // wait in buffers, and it must reach the peer all the same.
    const qint64 sentAtCancel = sentBytes(page);
    QVERIFY(sentAtCancel < size);

    // The peer drains what was sent; a file still going would refill the
    // link meanwhile. A typed send then follows the last piece directly.
    peer->setReadBufferSize(0);
    qint64 got = 0;
    QByteArray tail;
    // Waits until the running total reaches count, so a second call goes on from the first. The
    // last three bytes are kept across blocks: "e" at the end of one and "nd" in the next still
    // make "end".
    const auto readUpTo = [&](qint64 count) {
        return QTest::qWaitFor(
            [&] {
                const QByteArray block = peer->readAll();
                got += block.size();
                tail = (tail + block).right(3);
                return got >= count;
            },
            30000);
    };
    QVERIFY(readUpTo(sentAtCancel));
    const char* box = serverPage ? "EditSrvSend" : "EditCliSend";
    // Without CR and LF the typed text is exactly 3 bytes, which the sums below count on.
    control<QCheckBox>(w, serverPage ? "ChBoxSrvCR" : "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, serverPage ? "ChBoxSrvLF" : "ChBoxCliLF")->setChecked(false);
    control<SendBox>(w, box)->setText(QStringLiteral("end"));
    QTest::keyClick(control<SendBox>(w, box), Qt::Key_Return);
    QVERIFY(readUpTo(sentAtCancel + 3));
    // readUpTo is content with more than it asked for, so the exact total is checked here: a
    // further piece of the file would make it larger. The file holds zeros, so "end" can have come
    // only from the typed send.
    QCOMPARE(got, sentAtCancel + 3);
    QCOMPARE(tail, QByteArray("end"));
    QCOMPARE(sentBytes(page), sentAtCancel + 3);
    // Cancelling is the user's own act and brings up no notice, unlike a link that closes.
    QVERIFY(f.dialogs().notices.isEmpty());
}

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSendFile)
#include "tst_sendfile.moc"
