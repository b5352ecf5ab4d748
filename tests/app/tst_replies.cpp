// Reply rules in the real window over 127.0.0.1, set in the page's
// "Automation" window as a user sets them: python3 peers get the replies
// (a line split across two TCP writes, three lines in one write, a regex's
// group, a datagram's sender, the server's client that asked), each reply
// logged as a send with a mark at it, and the rules kept for the next start.
#include "app/AutomationWindow.h"
#include "log/LinkEvents.h"
#include "window_fixture.h"

#include <QProcess>
#include <QTableWidget>
#include <QTest>

namespace {

// A python3 script run with its arguments; what it prints read line by line.
class PythonPeer
{
public:
    PythonPeer(const char* script, const QStringList& arguments)
    {
        process.start(QStringLiteral("python3"),
                      QStringList{QStringLiteral("-c"), QLatin1String(script)} + arguments);
    }
    ~PythonPeer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QByteArray line()
    {
        (void)QTest::qWaitFor([this] { return process.canReadLine(); }, 10000);
        return process.readLine().trimmed();
    }
    QProcess process;
};

// A server on 127.0.0.1 that prints its port; its one client sends "PI",
// then "NG\r\n" apart, waits for "+PONG\r\n", then three lines in one
// write, and prints all it got once it has three replies.
const char* const PingServer = R"(
import socket, time
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
c.sendall(b'PI')
time.sleep(0.2)
c.sendall(b'NG\r\n')
got = b''
while got.count(b'+PONG') < 1:
    got += c.recv(4096)
c.sendall(b'PING\r\nPINGS\r\nPING\r\n')
while got.count(b'+PONG') < 3:
    got += c.recv(4096)
print(got.hex(), flush=True)
c.recv(1)
)";

// Two clients of 127.0.0.1:argv[1]: the second asks first, then the first;
// each prints what it got back.
const char* const TwoAskers = R"(
import socket, sys
a = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
b = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
def ask(s, what, want):
    s.sendall(what)
    got = b''
    while len(got) < len(want):
        got += s.recv(4096)
    return got
print(ask(b, b'GET /index.html HTTP/1.0\r\n', b'you asked for /index.html').hex(), flush=True)
print(ask(a, b'GET /a HTTP/1.0\r\n', b'you asked for /a').hex(), flush=True)
a.recv(1)
)";

// A datagram "PING" to 127.0.0.1:argv[1]; prints the reply and its sender's port.
const char* const UdpAsker = R"(
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0))
s.settimeout(10)
s.sendto(b'PING', ('127.0.0.1', int(sys.argv[1])))
d, a = s.recvfrom(65536)
print(d.hex(), a[1], flush=True)
)";

AutomationWindow* openAutomation(TForm1& w)
{
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    auto* window = control<AutomationWindow>(
        w, w.findChild<QTabWidget*>("PageControl")->currentIndex() == 0 ? "FormCliAutomation"
                                                                        : "FormSrvAutomation");
    return window->isVisible() ? window : nullptr;
}

void setFraming(AutomationWindow& window, const QString& framing)
{
    window.framing->setText(framing);
    QTest::keyClick(window.framing, Qt::Key_Return);
}

void addRule(AutomationWindow& window, const QString& match, const QString& reply, int delayMs = 0)
{
    QTest::mouseClick(window.addButton, Qt::LeftButton);
    QTableWidget& table = *window.table;
    const int row = table.rowCount() - 1;
    table.item(row, AutomationWindow::MatchColumn)->setText(match);
    table.item(row, AutomationWindow::ReplyColumn)->setText(reply);
    table.item(row, AutomationWindow::Delay)->setText(QString::number(delayMs));
}

QString hits(AutomationWindow& window, int row)
{
    return window.table->item(row, AutomationWindow::Hits)->text();
}

// The events of kind ReplyFired, each with the entry it marks.
std::vector<qint64> replyMarks(const TrafficPage& page)
{
    std::vector<qint64> marks;
    const LinkEvents& events = page.log().events();
    for (qint64 i = events.first(); i < events.end(); ++i)
        if (events.at(i).kind == LinkEventKind::ReplyFired) marks.push_back(events.at(i).entry);
    return marks;
}

} // namespace

class TestReplies : public QObject
{
    Q_OBJECT
private slots:
    void aLineSplitAcrossReadsIsAnsweredOnceAndThreeInOneReadThrice();
    void theServerAnswersTheClientThatAsked();
    void aDatagramIsAnsweredToItsSender();
    void rulesAreKeptAndBadOnesSaySo();
};

void TestReplies::aLineSplitAcrossReadsIsAnsweredOnceAndThreeInOneReadThrice()
{
    WindowFixture f;
    TForm1& w = f.form();
    PythonPeer peer(PingServer, {});
    const QByteArray port = peer.line();
    QVERIFY2(port.toInt() > 0, port.constData());
    AutomationWindow* automation = openAutomation(w);
    QVERIFY(automation);
    QCOMPARE(automation->windowTitle(), QStringLiteral("Automation"));
    QCOMPARE(automation->tabs->tabText(0), QStringLiteral("Replies"));
    setFraming(*automation, "line");
    addRule(*automation, "exact:PING", "+PONG\\r\\n");
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);

    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::fromLatin1(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QCOMPARE(peer.line(), QByteArray("+PONG\r\n+PONG\r\n+PONG\r\n").toHex());
    QCOMPARE(hits(*automation, 0), QStringLiteral("3"));

    // The panes show the reads as they came, each reply a send beside them,
    // marked where it starts.
    const TrafficPage& page = w.PartsForTests().clientPage;
    QTRY_COMPARE(replyMarks(page).size(), size_t(3));
    const QByteArray recv = "recv from 127.0.0.1:" + port + "-> ";
    const QByteArray pong = "send to 127.0.0.1:" + port + "-> +PONG\r\n\r\n";
    QCOMPARE(WindowFixture::text(control<TBPMemo>(w, "MemoCliString")),
             recv + "PI\r\n" + recv + "NG\r\n\r\n" + pong + recv + "PING\r\nPINGS\r\nPING\r\n\r\n" +
                 pong + pong);
    for (const qint64 entry : replyMarks(page))
        QCOMPARE(page.log().kind(entry), EntryKind::SendEcho);
}

void TestReplies::theServerAnswersTheClientThatAsked()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    AutomationWindow* automation = openAutomation(w);
    QVERIFY(automation);
    addRule(*automation, "regex:^GET (\\S+)", "you asked for {1}");
    const quint16 port = freeTcpPort();
    listenServer(w, 0, port);
    QTRY_COMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    PythonPeer peers(TwoAskers, {QString::number(port)});
    QCOMPARE(peers.line(), QByteArray("you asked for /index.html").toHex());
    QCOMPARE(peers.line(), QByteArray("you asked for /a").toHex());
    QCOMPARE(hits(*automation, 0), QStringLiteral("2"));
}

void TestReplies::aDatagramIsAnsweredToItsSender()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    AutomationWindow* automation = openAutomation(w);
    QVERIFY(automation);
    addRule(*automation, "exact:PING", "+PONG #{counter}", 20);
    const quint16 port = freeUdpPort();
    listenUdp(w, port);
    QTRY_COMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    PythonPeer asker(UdpAsker, {QString::number(port)});
    const QList<QByteArray> got = asker.line().split(' ');
    QCOMPARE(got.value(0), QByteArray("+PONG #1").toHex());
    QCOMPARE(got.value(1).toInt(), int(port));
    QTRY_COMPARE(replyMarks(w.PartsForTests().serverPage).size(), size_t(1));
}

void TestReplies::rulesAreKeptAndBadOnesSaySo()
{
    QTemporaryDir folder;
    {
        WindowFixture f(folder.path());
        AutomationWindow* automation = openAutomation(f.form());
        QVERIFY(automation);
        setFraming(*automation, "length:2be+4");
        addRule(*automation, "contains:{hex 00 01}", "{0}", 5);
        addRule(*automation, "regex:(ab", "x");
        QVERIFY(automation->status->text().contains("Rule 2: The regex does not compile"));
        setFraming(*automation, "length:3");
        QVERIFY(automation->status->text().startsWith("Unknown framing \"length:3\""));
        // What does not parse leaves the framing in use.
        QVERIFY(f.form().PartsForTests().clientPage.replies().framing().text() == "length:2be+4");
        automation->table->item(0, AutomationWindow::On)->setCheckState(Qt::Unchecked);
        f.endProgram();
    }
    WindowFixture again(folder.path());
    const PageReplies& replies = again.form().PartsForTests().clientPage.replies();
    QCOMPARE(replies.framing().text(), QStringLiteral("length:2be+4"));
    const std::vector<ReplyRule>& rules = replies.rules().rules();
    QCOMPARE(rules.size(), size_t(2));
    QCOMPARE(rules[0].enabled, false);
    QCOMPARE(rules[0].matchText, QStringLiteral("contains:{hex 00 01}"));
    QCOMPARE(rules[0].replyText, QStringLiteral("{0}"));
    QCOMPARE(rules[0].delayMs, 5);
    QVERIFY(!rules[1].error.isEmpty());
    QVERIFY(!replies.active());
}

QTEST_MAIN(TestReplies)
#include "tst_replies.moc"
