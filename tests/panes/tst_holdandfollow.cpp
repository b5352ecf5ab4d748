// Hold and release on a real pane: what a held pane keeps, and that the
// release shows exactly that text, however large, and follows on from it;
// for a page's panes showing its traffic log, and for a pane with a text of
// its own.
#include "BPMemo.h"
#include "HoldAndFollow.h"
#include "LogText.h"
#include "TrafficLog.h"

#include <QApplication>
#include <QTest>

class TestHoldAndFollow : public QObject
{
    Q_OBJECT
private slots:
    void releaseShowsHeldText_data();
    void releaseShowsHeldText();
    void logPanesHoldWithoutCopies();
    void ownTextGetsLoggedEntriesAsText_data();
    void ownTextGetsLoggedEntriesAsText();
};

void TestHoldAndFollow::releaseShowsHeldText_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QByteArray>("released");

    QTest::newRow("small") << QByteArray("a\r\n") << QList<QByteArray>{"b\r\n", "c"}
                           << QByteArray("a\r\nb\r\nc");
    // Several chunks' worth, handed over rather than copied.
    QByteArray big;
    for (int i = 0; big.size() < 5 * LogText::DefaultChunkSize; ++i)
        big += "recv " + QByteArray::number(i) + QByteArray(60, 'x') + "\r\n";
    QTest::newRow("several chunks, CR LF split")
        << QByteArray("a\r") << QList<QByteArray>{"\n" + big} << "a\r\n" + big;
    QTest::newRow("nothing after a NUL is kept")
        << QByteArray("a") << QList<QByteArray>{"b", QByteArray("c\0d", 3), "e\r\n"}
        << QByteArray("abc");
}

void TestHoldAndFollow::releaseShowsHeldText()
{
    QFETCH(QByteArray, shown);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QByteArray, released);

    TBPMemo pane;
    HoldState hold;
    DeliverEntry(pane, hold, shown);
    ToggleHold(pane, hold);
    for (const QByteArray& entry : entries)
        DeliverEntry(pane, hold, entry);
    QCOMPARE(pane.Text(), shown);

    ToggleHold(pane, hold);
    QVERIFY(!hold.held);
    QVERIFY(hold.pending.isEmpty());
    QCOMPARE(pane.TextLength(), released.size());
    QVERIFY(pane.Model().equals(released));
    QCOMPARE(pane.LineCount(), released.count("\r\n") + 1);
    QCOMPARE(pane.SelStart(), pane.TextLength()); // the view went to the end

    // A new hold starts empty and the pane goes on after the released text.
    ToggleHold(pane, hold);
    DeliverLine(pane, hold, "next");
    QCOMPARE(hold.pending.text(), QByteArray("next\r\n"));
    ToggleHold(pane, hold);
    QVERIFY(pane.Model().equals(released + "next\r\n"));
}

void TestHoldAndFollow::logPanesHoldWithoutCopies()
{
    TrafficLog log(1024);
    TBPMemo string, hex;
    HoldState stringHold, hexHold;
    string.ShowLog(log, LogRendering::String);
    hex.ShowLog(log, LogRendering::Hex);
    const auto receive = [&](const QByteArray& block) {
        log.appendReceive(QStringLiteral("10.0.0.5"), 1234, block);
        DeliverLogged(hex, hexHold);
        DeliverLogged(string, stringHold);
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
    QCOMPARE(PendingText(string, stringHold), pending);
    QVERIFY(stringHold.pending.isEmpty()); // nothing copied while held
    QCOMPARE(hex.LineCount(), 12);         // the hex pane follows on its own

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
    QVERIFY(PendingText(string, stringHold).isEmpty());
    receive("after");
    QVERIFY(string.Text().endsWith(prefix + "after\r\n"));
}

void TestHoldAndFollow::ownTextGetsLoggedEntriesAsText_data()
{
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QByteArray>("after");

    const QByteArray send = "send to 127.0.0.1:7-> 62 ";
    const QByteArray receive = "recv from 10.0.0.5:1234-> 61 \r\n";
    QTest::newRow("after a line end")
        << QByteArray("x\r\n") << false << "x\r\n" + send + "\r\n" + receive + "\r\n";
    // A send line after text without a line end starts a line of its own.
    QTest::newRow("without a line end")
        << QByteArray("x") << false << "x\r\n" + send + receive + "\r\n";
    QTest::newRow("held") << QByteArray("x") << true << "x" + send + "\r\n" + receive + "\r\n";
}

void TestHoldAndFollow::ownTextGetsLoggedEntriesAsText()
{
    QFETCH(QByteArray, own);
    QFETCH(bool, held);
    QFETCH(QByteArray, after);

    TrafficLog log;
    TBPMemo hex;
    HoldState hold;
    hex.ShowLog(log, LogRendering::Hex);
    hex.SetText(own);
    if (held) ToggleHold(hex, hold);
    log.appendSend("127.0.0.1:7", "b", true);
    DeliverLogged(hex, hold);
    log.appendReceive(QStringLiteral("10.0.0.5"), 1234, "a");
    DeliverLogged(hex, hold);
    log.appendSend("127.0.0.1:7", "c", false);
    DeliverLogged(hex, hold);
    if (held) {
        QCOMPARE(hex.Text(), own);
        ToggleHold(hex, hold);
    }
    QCOMPARE(hex.Text(), after);
}

QTEST_MAIN(TestHoldAndFollow)
#include "tst_holdandfollow.moc"
