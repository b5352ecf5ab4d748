// The hover tip of the window's panes after real traffic over 127.0.0.1:
// resting on a byte of either pane tells its value, its offset in its
// entry and the entry (direction, peer, length, time to the millisecond);
// resting on a prefix tells the entry alone; an empty line tells nothing.
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneFont.h"
#include "widgets/SendBox.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

// The log gives whole milliseconds since the epoch, written here in local time with three digits
// after the second, so a tip that drops the milliseconds fails the comparison.
QString timeOf(const TrafficLog& log, qint64 entry)
{
    return QDateTime::fromMSecsSinceEpoch(log.time(entry))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class TestPaneHover : public QObject
{
    Q_OBJECT

private slots:
    void tipTellsTheByteUnderTheMouse_data();
    void tipTellsTheByteUnderTheMouse();
    void destinationReadsAsTyped_data();
    void destinationReadsAsTyped();
    void aNulLooksLikeANul();
};

void TestPaneHover::tipTellsTheByteUnderTheMouse_data()
{
    QTest::addColumn<bool>("hexPane");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("afterPrefix"); // column counts from the end of the line's prefix
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("entry"); // -1: no tip
    QTest::addColumn<QString>("byteLines");

    // Received "ab" CR LF "cd" ESC CR (lines 0, 1), then "hi" echoed (line 2).
    QTest::newRow("string: first byte")
        << false << 0 << true << 0 << 0 << "0x61 = 97\nbyte 0 of the entry, counted from 0\n";
    // The string pane has no character to rest on for a CR LF that breaks the line, hence no tip.
    // The hex pane shows the same two bytes as "0d 0a", and there they do have one.
    QTest::newRow("string: the CR LF that ends the line")
        << false << 0 << true << 2 << -1 << QString();
    QTest::newRow("string: ESC on the next line")
        << false << 1 << false << 2 << 0 << "0x1b = 27 ESC\nbyte 6 of the entry, counted from 0\n";
    QTest::newRow("string: lone CR")
        << false << 1 << false << 3 << 0 << "0x0d = 13 CR\nbyte 7 of the entry, counted from 0\n";
    QTest::newRow("string: prefix") << false << 0 << false << 3 << 0 << QString();
    QTest::newRow("string: echoed byte")
        << false << 2 << true << 1 << 1 << "0x69 = 105\nbyte 1 of the entry, counted from 0\n";
    QTest::newRow("string: past the line's end") << false << 1 << false << 4 << -1 << QString();
    QTest::newRow("string: empty line at the end") << false << 3 << false << 0 << -1 << QString();
    QTest::newRow("hex: digit") << true << 0 << true << 1 << 0
                                << "0x61 = 97\nbyte 0 of the entry, counted from 0\n";
    // A hex item is two digits and a space, so columns 9 to 11 after the prefix all belong to byte
    // 3: 11 / 3 = 3.
    QTest::newRow("hex: space after an item")
        << true << 0 << true << 11 << 0 << "0x0a = 10 LF\nbyte 3 of the entry, counted from 0\n";
    QTest::newRow("hex: item after the break")
        << true << 1 << false << 6 << 0 << "0x1b = 27 ESC\nbyte 6 of the entry, counted from 0\n";
    QTest::newRow("hex: prefix of the echo") << true << 2 << false << 0 << 1 << QString();
    QTest::newRow("hex: past the line's end") << true << 1 << false << 12 << -1 << QString();
}

void TestPaneHover::tipTellsTheByteUnderTheMouse()
{
    QFETCH(bool, hexPane);
    QFETCH(int, line);
    QFETCH(bool, afterPrefix);
    QFETCH(int, column);
    QFETCH(int, entry);
    QFETCH(QString, byteLines);

    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    link->write("ab\r\ncd\x1b\r");
    QTRY_COMPARE(log.endEntry(), 1);
    control<SendBox>(w, "EditCliSend")->setText(QStringLiteral("hi"));
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_Return);
    QTRY_COMPARE(log.endEntry(), 2);
    TBPMemo* pane =
        hexPane ? control<TBPMemo>(w, "MemoCliHex") : control<TBPMemo>(w, "MemoCliString");
    QTRY_COMPARE(pane->LineCount(), 4);
    QTRY_VERIFY(!QToolTip::isVisible()); // none left from the row before

    const QString peer = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    if (afterPrefix)
        column += (line == 0 ? QStringLiteral("recv from ") : QStringLiteral("send to ")).size() +
                  peer.size() + 3;
    const QString tip = tipAt(pane, line, column);
    if (entry < 0) {
        QCOMPARE(tip, QString());
        return;
    }
    const QString direction =
        entry == 0 ? QStringLiteral("received from ") : QStringLiteral("sent to ");
    const QString size = entry == 0 ? QStringLiteral("8 bytes") : QStringLiteral("2 bytes");
    QCOMPARE(tip, byteLines + direction + peer + '\n' + size + "\nat " + timeOf(log, entry));
}

void TestPaneHover::destinationReadsAsTyped_data()
{
    QTest::addColumn<QString>("address");
    // One that looks like markup is still plain text.
    QTest::newRow("markup") << QStringLiteral("<b>peer</b>");
    // The panes show Windows-1251: so does the tip.
    QTest::newRow("Cyrillic") << QStringLiteral(
        "\u0441\u0435\u0440\u0432\u0435\u0440.\u0401\u040E");
}

void TestPaneHover::destinationReadsAsTyped()
{
    QFETCH(QString, address);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    QVERIFY(ConnectClientPage(w, server));
    // The prefix names the address box's text at the moment of sending.
    w.findChild<QLineEdit*>(QStringLiteral("EditCliAdr"))->setText(address);
    auto* sendBox = w.findChild<SendBox*>(QStringLiteral("EditCliSend"));
    sendBox->setText(QStringLiteral("hi"));
    QTest::keyClick(sendBox, Qt::Key_Return);
    QTRY_COMPARE(w.PartsForTests().clientPage.log().endEntry(), 1);
    auto* pane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    QTRY_VERIFY(pane->LineCount() >= 2);
    const QString tip = tipAt(pane, 0, 2);
    const QString sentTo = QStringLiteral("sent to %1:%2\n").arg(address).arg(server.serverPort());
    QVERIFY2(tip.startsWith(sentTo), qPrintable(tip));
}

// The string pane's text holds 0x01 for a NUL, as it cannot hold one: the
// cell still shows the NUL that came, as its tip names it, while Save writes
// the text unchanged.
void TestPaneHover::aNulLooksLikeANul()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    auto* pane = control<TBPMemo>(w, "MemoCliString");
    link->write(QByteArray("\x00\x01\x00", 3));
    const QByteArray shown = "\x01\x01\x01\r\n";
    QTRY_VERIFY(pane->Text().endsWith(shown));
    pane->SetSelStart(0);

    const qint64 column = pane->Line(0).indexOf("-> ") + 3;
    QVERIFY(tipAt(pane, 0, column).startsWith("0x00 = 0 NUL\n"));
    QVERIFY(tipAt(pane, 0, column + 1).startsWith("0x01 = 1 SOH\n"));
    const CellSize cell = cellMetricsFor(pane->font()).size;
    const QImage view = pane->viewport()->grab().toImage();
    const auto cellAt = [&](qint64 c) {
        return view.copy(PaneGeometry::TextMargin + int(c) * cell.width, 0, cell.width,
                         cell.height);
    };
    QVERIFY(cellAt(column) != cellAt(column + 1));
    QCOMPARE(cellAt(column), cellAt(column + 2));

    const QString path = f.folder() + "/string.txt";
    f.dialogs().saveNamesToGive << path;
    control<QAction>(w, "SavetoFileStr")->trigger();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), pane->Text());
    QVERIFY(pane->Text().endsWith(shown));
}

QTEST_MAIN(TestPaneHover)
#include "tst_panehover.moc"
