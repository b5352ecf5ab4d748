// Ctrl+Enter in a send box sends its text as a template, in the real
// window over 127.0.0.1: the peer gets the rendered bytes, the send is
// logged and kept as an Enter send is, and a text that does not parse is
// refused at its place with nothing sent.
#include "window_fixture.h"

#include <QProcess>
#include <QTest>

namespace {

// Listens on 127.0.0.1, prints its port, then the hex of the first argv[1]
// bytes its one client sends.
const char* const HexPeer = R"(
import socket, sys
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
want, got = int(sys.argv[1]), b''
while len(got) < want:
    d = c.recv(65536)
    if not d:
        break
    got += d
print(got.hex(), flush=True)
c.recv(1)
)";

class PythonPeer
{
public:
    explicit PythonPeer(int count)
    {
        process.start(QStringLiteral("python3"),
                      {QStringLiteral("-c"), QLatin1String(HexPeer), QString::number(count)});
    }
    ~PythonPeer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // The next line the peer prints, once it came.
    QByteArray line()
    {
        (void)QTest::qWaitFor([this] { return process.canReadLine(); }, 10000);
        return process.readLine().trimmed();
    }

    QProcess process;
};

void connectClientPage(TForm1& w, quint16 port)
{
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

void sendTemplate(SendBox* box, const QString& text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
}

} // namespace

class TestSendTemplates : public QObject
{
    Q_OBJECT
private slots:
    void ctrlEnterSendsTheRenderedBytes();
    void aTemplateThatDoesNotParseSendsNothing();
    void eachPageCountsItsOwnSends();
};

void TestSendTemplates::ctrlEnterSendsTheRenderedBytes()
{
    WindowFixture f;
    TForm1& w = f.form();
    PythonPeer peer(2 * 14);
    const QByteArray port = peer.line();
    QVERIFY2(port.toInt() > 0, port.constData());
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    // The template is the whole send: the ticked CR and LF are not added.
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(true);
    connectClientPage(w, quint16(port.toInt()));
    QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));

    SendBox* box = control<SendBox>(w, "EditCliSend");
    const QString modbus = QStringLiteral("{hex 01 03 00 00 00 0a}{crc16modbus}|{counter:3}\\r\\n");
    sendTemplate(box, modbus);
    QVERIFY(box->text().isEmpty());
    sendTemplate(box, modbus);
    QCOMPARE(peer.line(), QByteArray("01030000000ac5cd7c3030310d0a"
                                     "01030000000ac5cd7c3030320d0a"));
    QVERIFY(f.dialogs().errors.isEmpty());

    // Echoed as a typed send is, the bytes as they went (the hex entry of
    // bytes that end a line has a second line, in step with the string pane).
    const QByteArray echo = "send to 127.0.0.1:" + port + "-> 01 03 00 00 00 0a c5 cd 7c 30 30 ";
    QCOMPARE(WindowFixture::text(control<TBPMemo>(w, "MemoCliHex")),
             echo + "31 0d 0a \r\n\r\n" + echo + "32 0d 0a \r\n\r\n");
    // The history keeps the template's text, once for the two sends.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), modbus);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), modbus);
}

void TestSendTemplates::aTemplateThatDoesNotParseSendsNothing()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    SendBox* box = control<SendBox>(w, "EditCliSend");
    const QString bad = QStringLiteral("AB{hex 0d 0x}");
    sendTemplate(box, bad);
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("Template error at column 12: \"x\" is not a hex digit.")});
    // The box keeps the text with the fault selected; the next send goes alone.
    QCOMPARE(box->text(), bad);
    QCOMPARE(box->selectionStart(), 11);
    QCOMPARE(box->selectedText(), QStringLiteral("x"));
    sendTemplate(box, QStringLiteral("ok{counter}"));
    QCOMPARE(ReadExactly(peer, 3), QByteArray("ok1"));
    // Nothing of the refused send is kept: neither in the log nor in the history.
    QVERIFY(!WindowFixture::text(control<TBPMemo>(w, "MemoCliString")).contains("AB"));
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("ok{counter}"));
}

// The client page sends to the server page of the same window: the server
// page's count starts at 1 however often the client page sent.
void TestSendTemplates::eachPageCountsItsOwnSends()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    listenServer(w, 0, port);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 1);
    control<QComboBox>(w, "CBoxSrvConn")->setCurrentIndex(0);
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);

    SendBox* clientBox = control<SendBox>(w, "EditCliSend");
    SendBox* serverBox = control<SendBox>(w, "EditSrvSend");
    sendTemplate(clientBox, QStringLiteral("c{counter}"));
    sendTemplate(clientBox, QStringLiteral("c{counter}"));
    // An Enter send is no template send: it takes no number.
    clientBox->setText(QStringLiteral("-"));
    QTest::keyClick(clientBox, Qt::Key_Return);
    sendTemplate(clientBox, QStringLiteral("c{counter}"));
    QCOMPARE(ReadExactly(peer, 7), QByteArray("c1c2-c3"));
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    sendTemplate(serverBox, QStringLiteral("s{counter}"));
    QCOMPARE(ReadExactly(&client, 2), QByteArray("s1"));
}

QTEST_MAIN(TestSendTemplates)
#include "tst_sendtemplates.moc"
