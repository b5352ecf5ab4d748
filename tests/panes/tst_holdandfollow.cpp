// Hold and release on a real pane: what a held pane keeps, and that the
// release shows exactly that text, however large, and follows on from it.
#include "BPMemo.h"
#include "HoldAndFollow.h"
#include "LogText.h"

#include <QApplication>
#include <QTest>

class TestHoldAndFollow : public QObject
{
    Q_OBJECT
private slots:
    void releaseShowsHeldText_data();
    void releaseShowsHeldText();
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

QTEST_MAIN(TestHoldAndFollow)
#include "tst_holdandfollow.moc"
