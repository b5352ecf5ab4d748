// Caret moves by key, on a text known only by its line lengths.
#include "panes/CaretMoves.h"

#include <QTest>

Q_DECLARE_METATYPE(LineColumn)

namespace {

// "first line" / "second" / "third line here" / "" / "x"
const QList<qint64> Lengths{10, 6, 15, 0, 1};

TextLines linesOf(const QList<qint64>& lengths)
{
    return {lengths.size(), [lengths](qint64 line) { return lengths.at(line); }};
}

} // namespace

class TestCaretMoves : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void upAndDownKeepTheirColumn();
    void otherKeysAreLeftToOthers();
};

void TestCaretMoves::keys_data()
{
    QTest::addColumn<LineColumn>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<LineColumn>("to");
    QTest::addColumn<qint64>("firstLine"); // the view starts at line 2, pages are 2 rows

    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("left") << LineColumn{1, 3} << int(Qt::Key_Left) << none << LineColumn{1, 2}
                          << qint64(2);
    QTest::newRow("left over a line end")
        << LineColumn{1, 0} << int(Qt::Key_Left) << none << LineColumn{0, 10} << qint64(2);
    QTest::newRow("left at the start")
        << LineColumn{0, 0} << int(Qt::Key_Left) << none << LineColumn{0, 0} << qint64(2);
    QTest::newRow("right") << LineColumn{1, 3} << int(Qt::Key_Right) << none << LineColumn{1, 4}
                           << qint64(2);
    QTest::newRow("right over a line end")
        << LineColumn{1, 6} << int(Qt::Key_Right) << none << LineColumn{2, 0} << qint64(2);
    QTest::newRow("right from between CR and LF")
        << LineColumn{1, 7} << int(Qt::Key_Right) << none << LineColumn{2, 0} << qint64(2);
    QTest::newRow("left from between CR and LF")
        << LineColumn{1, 7} << int(Qt::Key_Left) << none << LineColumn{1, 6} << qint64(2);
    QTest::newRow("right at the end")
        << LineColumn{4, 1} << int(Qt::Key_Right) << none << LineColumn{4, 1} << qint64(2);
    QTest::newRow("up to a shorter line")
        << LineColumn{2, 12} << int(Qt::Key_Up) << none << LineColumn{1, 6} << qint64(2);
    QTest::newRow("down to an empty line")
        << LineColumn{2, 12} << int(Qt::Key_Down) << none << LineColumn{3, 0} << qint64(2);
    QTest::newRow("up on the first line")
        << LineColumn{0, 4} << int(Qt::Key_Up) << none << LineColumn{0, 4} << qint64(2);
    QTest::newRow("down on the last line")
        << LineColumn{4, 1} << int(Qt::Key_Down) << none << LineColumn{4, 1} << qint64(2);
    QTest::newRow("page up: view and caret")
        << LineColumn{3, 0} << int(Qt::Key_PageUp) << none << LineColumn{1, 0} << qint64(0);
    QTest::newRow("page up stops at the top")
        << LineColumn{1, 5} << int(Qt::Key_PageUp) << none << LineColumn{0, 5} << qint64(0);
    // The view may go past the end here; the pane keeps it in range.
    QTest::newRow("page down: view and caret")
        << LineColumn{0, 9} << int(Qt::Key_PageDown) << none << LineColumn{2, 9} << qint64(4);
    QTest::newRow("page down stops at the last line")
        << LineColumn{3, 0} << int(Qt::Key_PageDown) << none << LineColumn{4, 0} << qint64(4);
    QTest::newRow("home") << LineColumn{2, 7} << int(Qt::Key_Home) << none << LineColumn{2, 0}
                          << qint64(2);
    QTest::newRow("end") << LineColumn{2, 7} << int(Qt::Key_End) << none << LineColumn{2, 15}
                         << qint64(2);
    QTest::newRow("ctrl+home") << LineColumn{2, 7} << int(Qt::Key_Home) << ctrl << LineColumn{0, 0}
                               << qint64(2);
    QTest::newRow("ctrl+end") << LineColumn{2, 7} << int(Qt::Key_End) << ctrl << LineColumn{4, 1}
                              << qint64(2);
}

void TestCaretMoves::keys()
{
    QFETCH(LineColumn, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(LineColumn, to);
    QFETCH(qint64, firstLine);
    const CaretState now{from, -1, 2};
    for (const bool shift : {false, true}) {
        const Qt::KeyboardModifiers held =
            Qt::KeyboardModifiers(modifiers) | (shift ? Qt::ShiftModifier : Qt::NoModifier);
        const std::optional<CaretMove> move = caretMoveForKey(now, key, held, linesOf(Lengths), 2);
        QVERIFY(move);
        QCOMPARE(move->state.caret, to);
        QCOMPARE(move->state.firstLine, firstLine);
        QCOMPARE(move->extend, shift);
    }
}

// Through a short line and back, the caret returns to its column; any
// other move forgets it.
void TestCaretMoves::upAndDownKeepTheirColumn()
{
    const TextLines lines = linesOf(Lengths);
    const auto press = [&](CaretState state, int key) {
        return caretMoveForKey(state, key, Qt::NoModifier, lines, 2).value().state;
    };
    CaretState state{{2, 12}, -1, 0};
    state = press(state, Qt::Key_Up);
    QCOMPARE(state.caret, (LineColumn{1, 6}));
    QCOMPARE(state.wantedColumn, 12);
    state = press(state, Qt::Key_Up);
    QCOMPARE(state.caret, (LineColumn{0, 10}));
    state = press(state, Qt::Key_PageDown);
    QCOMPARE(state.caret, (LineColumn{2, 12}));

    state = press(state, Qt::Key_Left);
    QCOMPARE(state.wantedColumn, -1);
    state = press(state, Qt::Key_Up);
    QCOMPARE(state.caret, (LineColumn{1, 6}));
    state = press(state, Qt::Key_Down);
    QCOMPARE(state.caret, (LineColumn{2, 11}));
}

void TestCaretMoves::otherKeysAreLeftToOthers()
{
    const CaretState now{{1, 2}, 5, 0};
    for (const int key : {int(Qt::Key_A), int(Qt::Key_Delete), int(Qt::Key_Return)})
        QVERIFY(!caretMoveForKey(now, key, Qt::NoModifier, linesOf(Lengths), 2));
}

QTEST_MAIN(TestCaretMoves)
#include "tst_caretmoves.moc"
