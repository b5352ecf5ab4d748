// "Send End of Stream" on both pages against a python3 peer that answers
// only once it has read to the end of the stream: the answer is logged, the
// half-close is marked in the gutter before it, and the link ends when the
// peer ends its side.
#include "capture/CaptureReader.h"
#include "log/LinkEvents.h"
#include "log/TrafficLog.h"
#include "panes/EventMarks.h"
#include "tshark_fixture.h"
#include "window_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QProcess>

namespace {

constexpr int WaitMs = 10000;

// Reads to the end of the stream, then tells how much it read, and closes
// once told to on its standard input.
const char* const AnswerAfterEof = R"(
import socket, sys
def serve(c):
    data = b''
    while True:
        b = c.recv(65536)
        if not b:
            break
        data += b
    c.sendall(b'read %d bytes to the end\r\n' % len(data))
    sys.stdin.readline()
    c.close()
if sys.argv[1] == 'listen':
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    s.listen(1)
    print(s.getsockname()[1], flush=True)
    serve(s.accept()[0])
else:
    serve(socket.create_connection(('127.0.0.1', int(sys.argv[2]))))
)";

void pickFromConnectMenu(TForm1& w)
{
    auto* button = control<QPushButton>(w, "ButtonConn");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &click);
    auto* menu = control<QMenu>(w, "PMCliConn");
    QTRY_VERIFY(menu->isVisible());
    QAction* action = control<QAction>(w, "EndOfStreamCli");
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

// Once the capture's writer has put the last event, of kind, in the file.
bool captured(const QString& path, LinkEventKind kind)
{
    return QTest::qWaitFor([&] {
        CaptureReader reader(path);
        while (reader.walk(1 << 20)) {
        }
        return !reader.events().empty() && reader.events().back().kind == kind;
    });
}

// The packets of the shown page's export as tshark reads them: direction,
// TCP flags and payload, one line each.
QByteArrayList exported(WindowFixture& f)
{
    const QString out = f.folder() + QStringLiteral("/halfclose.pcapng");
    f.dialogs().exportNamesToGive << out;
    control<QAction>(f.form(), "ExportPcapngStr")->trigger();
    if (!QTest::qWaitFor([&] { return QFile::exists(out); })) return {};
    QByteArrayList lines = Tshark(out, {"-T", "fields", "-e", "frame.packet_flags_direction", "-e",
                                        "tcp.flags", "-e", "data.data"})
                               .split('\n');
    lines.removeAll(QByteArray());
    // A reader we did not write finds nothing wrong with the sequence numbers.
    if (!Tshark(out, {"-Y", "tcp.analysis.flags && !tcp.analysis.window_update"}).isEmpty())
        lines.prepend("tshark found faults");
    return lines;
}

QList<LinkEventKind> kinds(const TrafficLog& log)
{
    QList<LinkEventKind> all;
    for (qint64 i = log.events().first(); i < log.events().end(); ++i)
        all << log.events().at(i).kind;
    return all;
}

} // namespace

class TestHalfClose : public QObject
{
    Q_OBJECT

private slots:
    void peerAnswersAfterTheEndOfStream_data();
    void peerAnswersAfterTheEndOfStream();
};

void TestHalfClose::peerAnswersAfterTheEndOfStream_data()
{
    QTest::addColumn<bool>("serverPage");
    QTest::newRow("client page") << false;
    QTest::newRow("server client") << true;
}

void TestHalfClose::peerAnswersAfterTheEndOfStream()
{
    QFETCH(bool, serverPage);
    WindowFixture f;
    TForm1& w = f.form();
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (serverPage) {
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        const quint16 port = freeTcpPort();
        listenServer(w, 0, port);
        peer.start(QStringLiteral("python3"),
                   {"-c", AnswerAfterEof, "connect", QString::number(port)});
        QTRY_COMPARE_WITH_TIMEOUT(control<QComboBox>(w, "CBoxSrvConn")->count(), 1, WaitMs);
    } else {
        peer.start(QStringLiteral("python3"), {"-c", AnswerAfterEof, "listen"});
        QVERIFY(peer.waitForReadyRead(WaitMs));
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditCliPort")
            ->setText(QString::fromLatin1(peer.readLine().trimmed()));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(control<QPushButton>(w, "ButtonConn")->text(),
                                  QStringLiteral("Disconnect"), WaitMs);
    }
    auto* box = control<SendBox>(w, serverPage ? "EditSrvSend" : "EditCliSend");
    box->setText(QStringLiteral("hello"));
    QTest::keyClick(box, Qt::Key_Return);

    if (serverPage)
        pickFromConnectionMenu(w, "EndOfStreamSrv");
    else
        pickFromConnectMenu(w);
    TBPMemo* pane = control<TBPMemo>(w, serverPage ? "MemoSrvString" : "MemoCliString");
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::text(pane).contains("read 5 bytes to the end"), WaitMs);
    // The sending direction is over: a send is refused, nothing logged.
    const TrafficLog& log =
        serverPage ? w.PartsForTests().serverPage.log() : w.PartsForTests().clientPage.log();
    const qint64 entries = log.endEntry();
    box->setText(QStringLiteral("late"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.dialogs().errors.size(), 1);
    QVERIFY2(f.dialogs().errors.first().contains(QLatin1String("10058")),
             qPrintable(f.dialogs().errors.first()));
    f.dialogs().errors.clear();
    QCOMPARE(log.endEntry(), entries);
    peer.write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QProcess::NotRunning, WaitMs);
    QCOMPARE(peer.exitCode(), 0);

    // The link ends with the peer's side, as a peer's close does.
    const LinkEventKind ended =
        serverPage ? LinkEventKind::ClientLeft : LinkEventKind::ClosedByPeer;
    QTRY_COMPARE_WITH_TIMEOUT(kinds(log).last(), ended, WaitMs);
    const QList<LinkEventKind> all = kinds(log);
    QCOMPARE(all.mid(all.size() - 2), (QList{LinkEventKind::EndOfStreamSent, ended}));
    if (!serverPage)
        QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    else
        QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);

    // Marked where the answer starts, and named in the mark's tip.
    const LinkEvent& half = log.events().at(log.events().end() - 2);
    QCOMPARE(log.kind(half.entry), EntryKind::Receive);
    const qint64 line = log.lineStart(half.entry);
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(markColorAt(pane, line), eventMarkColor(LinkEventKind::EndOfStreamSent));
    QVERIFY2(markTipAt(pane, line).contains(QLatin1String("end of stream sent 127.0.0.1:")),
             qPrintable(markTipAt(pane, line)));

    // The export shows our FIN where it went: after our bytes, before the
    // peer's answer; the peer's FIN ends the link.
    TrafficPage& page = serverPage ? w.PartsForTests().serverPage : w.PartsForTests().clientPage;
    QVERIFY(captured(page.capture().path(), ended));
    QByteArrayList packets = exported(f);
    const QByteArray hello = QByteArray("hello").toHex();
    const QByteArray answer = QByteArray("read 5 bytes to the end\r\n").toHex();
    QByteArrayList flow;
    for (const QByteArray& packet : packets) {
        const QList<QByteArray> fields = packet.split('\t');
        const QByteArray from = fields.value(0) == "0x00000002" ? "us " : "peer ";
        if (fields.value(1) == "0x0011" || fields.value(2) == hello || fields.value(2) == answer)
            flow << from + (fields.value(2).isEmpty()
                                ? QByteArray("FIN")
                                : QByteArray::fromHex(fields.value(2)).trimmed());
        else if (!packet.startsWith("0x"))
            flow << packet;
    }
    QCOMPARE(flow,
             (QByteArrayList{"us hello", "us FIN", "peer read 5 bytes to the end", "peer FIN"}));
    QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
}

QTEST_MAIN(TestHalfClose)
#include "tst_halfclose.moc"
