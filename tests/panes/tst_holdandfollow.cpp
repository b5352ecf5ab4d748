// Hold and release on a page's panes, fed as the page feeds them: what a
// held pane keeps back, and that the release shows exactly that text,
// however large, and follows on from it, with nothing copied while held.
#include "log/PaneText.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/HoldAndFollow.h"
#include "support/LogAppends.h"

#include <QApplication>
#include <QTest>

class TestHoldAndFollow : public QObject
{
    Q_OBJECT
private slots:
    void releaseShowsHeldText_data();
    void releaseShowsHeldText();
    void logPanesHoldWithoutCopies();
};

void TestHoldAndFollow::releaseShowsHeldText_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QList<QByteArray>>("blocks");

    QTest::newRow("small") << QByteArray("a") << QList<QByteArray>{"b\r\n", "c"};
    // Several chunks' worth of the log, held back in one go.
    QByteArray big;
    for (int i = 0; big.size() < 5 * 1024; ++i)
        big += "recv " + QByteArray::number(i) + QByteArray(60, 'x') + "\r\n";
    QTest::newRow("several chunks, CR LF split")
        << QByteArray("a\r") << QList<QByteArray>{"\n" + big};
    QTest::newRow("NUL shown as a control")
        << QByteArray("a") << QList<QByteArray>{QByteArray("c\0d", 3), "e"};
}

void TestHoldAndFollow::releaseShowsHeldText()
{
    QFETCH(QByteArray, shown);
    QFETCH(QList<QByteArray>, blocks);

    TrafficLog log(1024);
    TBPMemo pane;
    HoldState hold;
    pane.ShowLog(log, LogRendering::String);
    const QByteArray prefix = "recv from 10.0.0.5:1234-> ";
    const auto receive = [&](const QByteArray& block) {
        appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
        deliverLogged(pane, hold);
    };
    const auto entry = [&](QByteArray block) {
        return prefix + block.replace('\0', '\1') + "\r\n";
    };
    receive(shown);
    ToggleHold(pane, hold);
    QByteArray released = entry(shown);
    for (const QByteArray& block : blocks) {
        receive(block);
        released += entry(block);
    }
    QCOMPARE(pane.Text(), entry(shown));

    ToggleHold(pane, hold);
    QVERIFY(!hold.held);
    QVERIFY(pane.PendingText().isEmpty());
    QCOMPARE(pane.TextLength(), released.size());
    QVERIFY(pane.Model().equals(released));
    QCOMPARE(pane.LineCount(), released.count("\r\n") + 1);
    QCOMPARE(pane.SelStart(), pane.TextLength()); // the view went to the end

    // A new hold starts empty and the pane goes on after the released text.
    ToggleHold(pane, hold);
    appendSend(log, "127.0.0.1:7", "next", true);
    deliverLogged(pane, hold);
    QCOMPARE(pane.PendingText(), QByteArray("send to 127.0.0.1:7-> next\r\n"));
    ToggleHold(pane, hold);
    QVERIFY(pane.Model().equals(released + "send to 127.0.0.1:7-> next\r\n"));
}

void TestHoldAndFollow::logPanesHoldWithoutCopies()
{
    TrafficLog log(1024);
    TBPMemo string, hex;
    HoldState stringHold, hexHold;
    string.ShowLog(log, LogRendering::String);
    hex.ShowLog(log, LogRendering::Hex);
    const auto receive = [&](const QByteArray& block) {
        appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
        deliverLogged(hex, hexHold);
        deliverLogged(string, stringHold);
    };
    const QByteArray prefix = "recv from 10.0.0.5:1234-> ";
    receive("shown");
    ToggleHold(string, stringHold);
    QByteArray pending;
    for (int i = 0; i < 10; ++i) {
        const QByteArray block = "block" + QByteArray::number(i) + QByteArray(900, 'x');
        receive(block);
        pending += prefix + block + "\r\n";
    }
    QCOMPARE(string.Text(), prefix + "shown\r\n");
    QCOMPARE(string.PendingText(), pending);
    QCOMPARE(log.keptBytes(), 5 + 10 * 906); // nothing copied while held
    QCOMPARE(hex.LineCount(), 12);           // the hex pane follows on its own

    // Clearing the page gives back what no pane can show: the hex pane's
    // entries and the string pane's shown one; its pending ones stay.
    string.Clear();
    hex.Clear();
    QCOMPARE(log.firstEntry(), 1);
    QCOMPARE(log.keptBytes(), 10 * 906);
    QVERIFY(string.Text().isEmpty());

    ToggleHold(string, stringHold);
    QCOMPARE(string.Text(), pending);
    QCOMPARE(string.SelStart(), string.TextLength()); // the view went to the end
    QCOMPARE(string.Color(), QColor(0xFF, 0xFF, 0xFF));
    QVERIFY(string.PendingText().isEmpty());
    receive("after");
    QVERIFY(string.Text().endsWith(prefix + "after\r\n"));
}

QTEST_MAIN(TestHoldAndFollow)
#include "tst_holdandfollow.moc"
