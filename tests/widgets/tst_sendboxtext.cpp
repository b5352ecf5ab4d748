// The send box's editing model alone: word and character steps, undo
// steps, and the maximum length.
#include "widgets/SendBoxText.h"

#include <QTest>

// These tests call the editing model directly, with no widget or event loop, and compare text,
// cursor, selection and the returned Change. Positions count UTF-16 units, so a surrogate pair
// takes two. Word and undo cases are tables, while character steps, history limits and the maximum
// length are walked through in sequence, each edit building on the state left by the last. Most
// start from withText(), which gives a model with text, a cursor and nothing to undo.
class TestSendBoxText : public QObject
{
    Q_OBJECT
private slots:
    void wordSteps_data();
    void wordSteps();
    void characterStepsKeepPairsAndMarksWhole();
    void undoSteps_data();
    void undoSteps();
    void undoRestoresTheSelectionAndRedoIsDroppedByANewEdit();
    void undoForgetsTheOldestStepsBeyondItsLimits();
    void maxLengthCutsInsertsAndText();
};

namespace {

SendBoxText withText(const QString& text, int cursor)
{
    SendBoxText model;
    // The limit goes in before the text, which would otherwise be cut to whatever limit a new
    // model has.
    model.setMaxLength(1 << 20);
    model.setText(text);
    model.moveCursor(cursor);
    return model;
}

} // namespace

void TestSendBoxText::wordSteps_data()
{
    // "previous" and "next" are the word starts on either side of the position, and "word" is the
    // run of characters around it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("word");
    QTest::newRow("inside hex pairs") << "41 42 43" << 4 << 3 << 6 << "42";
    QTest::newRow("at a word start") << "41 42 43" << 3 << 0 << 6 << "42";
    // A run of spaces counts as a word for wordAt, here 5 to 7, but word steps pass over it: back
    // to 3 and on to 7.
    QTest::newRow("on a space") << "41 42  43" << 5 << 3 << 7 << "  ";
    // The comma at 4 is a stop of its own, so a step back from 5 goes to 4 and not to 0.
    QTest::newRow("punctuation is a word of its own") << "0x41,0x42" << 5 << 4 << 9 << "0x42";
    QTest::newRow("underscore joins a word") << "ab_cd ef" << 1 << 0 << 6 << "ab_cd";
    QTest::newRow("leading spaces") << "   ab" << 2 << 0 << 3 << "   ";
    // At the end of the text the next step stays at 5, and wordAt takes the word before the
    // position.
    QTest::newRow("ends") << "ab cd" << 5 << 3 << 5 << "cd";
    QTest::newRow("empty") << "" << 0 << 0 << 0 << "";
}

void TestSendBoxText::wordSteps()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    const SendBoxText model = withText(text, position);
    QTEST(model.previousWordStart(position), "previous");
    QTEST(model.nextWordStart(position), "next");
    // The range excludes its end, so end - start is the word's length, and zero for an empty text.
    const auto [start, end] = model.wordAt(position);
    QTEST(text.mid(start, end - start), "word");
}

void TestSendBoxText::characterStepsKeepPairsAndMarksWhole()
{
    // a, U+1F600 (a surrogate pair), e with a combining acute accent, b
    const QString text = QStringLiteral("a\U0001F600e\u0301b");
    // In units: "a" at 0, the pair at 1 and 2, "e" at 3, its accent at 4, "b" at 5. Positions 2
    // and 4 are therefore inside a character, and snapping goes back to its start.
    SendBoxText model = withText(text, 0);
    QCOMPARE(model.nextCharacter(1), 3);
    QCOMPARE(model.nextCharacter(3), 5);
    QCOMPARE(model.previousCharacter(5), 3);
    QCOMPARE(model.previousCharacter(3), 1);
    QCOMPARE(model.snapToCharacter(2), 1);
    QCOMPARE(model.snapToCharacter(4), 3);
    // moveCursor snaps by itself, so the cursor cannot come to rest between the halves of a pair.
    model.moveCursor(2);
    QCOMPARE(model.cursor(), 1);

    model.moveCursor(3);
    model.deleteForward(); // a letter and its accent
    QCOMPARE(model.text(), QStringLiteral("a\U0001F600b"));
    model.moveCursor(1);
    model.deleteForward();
    QCOMPARE(model.text(), QStringLiteral("ab"));

    model = withText(text, 5);
    // Unlike deleteForward, backspace takes a combining mark without its letter. A surrogate pair
    // still goes as a whole, as the second backspace shows.
    model.backspace(); // the accent alone goes first
    QCOMPARE(model.text(), QStringLiteral("a\U0001F600eb"));
    model.moveCursor(3);
    model.backspace();
    QCOMPARE(model.text(), QStringLiteral("aeb"));
}

void TestSendBoxText::undoSteps_data()
{
    // Each step: t<text> types, b backspaces, d deletes forward, p<text>
    // pastes, m<n> moves the cursor; undo then goes back one step at a time.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");
    // The text expected after each undo, latest first. The list must be complete, since the test
    // checks that nothing is left to undo after it.
    QTest::addColumn<QStringList>("undone");
    QTest::newRow("typing is one step") << "" << QStringList{"ta", "tb", "tc"} << QStringList{""};
    // Typing "c" at 1 gives "acb". The first undo takes only the "c", the second takes "ab" in one
    // go.
    QTest::newRow("a move ends the step")
        << "" << QStringList{"ta", "tb", "m1", "tc"} << QStringList{"ab", ""};
    QTest::newRow("backspaces are one step")
        << "abcd" << QStringList{"b", "b", "b"} << QStringList{"abcd"};
    QTest::newRow("deletes forward are one step")
        << "abcd" << QStringList{"m0", "d", "d"} << QStringList{"abcd"};
    // The text goes from "abc" to "a" to "ax", so undo stops at "a" before the deleted letters
    // return.
    QTest::newRow("typing after backspaces is a new step")
        << "abc" << QStringList{"b", "b", "tx"} << QStringList{"a", "abc"};
    QTest::newRow("a paste is a step of its own")
        << "" << QStringList{"ta", "pXY", "tb"} << QStringList{"aXY", "a", ""};
}

void TestSendBoxText::undoSteps()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, undone);
    // The cursor starts at the end, so a script can begin with backspaces without a move.
    SendBoxText model = withText(start, int(start.size()));
    for (const QString& step : steps) {
        const QString argument = step.mid(1);
        switch (step.at(0).unicode()) {
        case 't':
            model.insert(argument, SendBoxText::EditKind::Typing);
            break;
        case 'p':
            // Without the Typing kind an insert joins neither the step before it nor the one after
            // it.
            model.insert(argument);
            break;
        case 'b':
            model.backspace();
            break;
        case 'd':
            model.deleteForward();
            break;
        case 'm':
            model.moveCursor(argument.toInt());
            break;
        }
    }
    const QString finalText = model.text();
    for (const QString& expected : undone) {
        QVERIFY(model.canUndo());
        model.undo();
        QCOMPARE(model.text(), expected);
    }
    QVERIFY(!model.canUndo());
    // Redoing every step must lead back to the text from before the first undo.
    while (model.canRedo())
        model.redo();
    QCOMPARE(model.text(), finalText);
}

void TestSendBoxText::undoRestoresTheSelectionAndRedoIsDroppedByANewEdit()
{
    SendBoxText model = withText(QStringLiteral("41 42 43"), 0);
    model.setSelection(3, 5);
    model.insert(QStringLiteral("ff"), SendBoxText::EditKind::Typing);
    QCOMPARE(model.text(), QStringLiteral("41 ff 43"));
    // The Change describes what the undo did, not the edit it took back: at 3 it removed "ff" and
    // put two characters in.
    const SendBoxText::Change change = model.undo();
    QCOMPARE(model.text(), QStringLiteral("41 42 43"));
    QCOMPARE(model.selectedText(), QStringLiteral("42"));
    QCOMPARE(model.cursor(), 5);
    QCOMPARE(change.position, 3);
    QCOMPARE(change.removed, 2);
    QCOMPARE(change.inserted, 2);
    QCOMPARE(change.removedText, QStringLiteral("ff"));

    QVERIFY(model.canRedo());
    // Undo has selected "42" again, so "x" replaces it, and this new edit drops the redo step.
    model.insert(QStringLiteral("x"));
    QVERIFY(!model.canRedo());
    QCOMPARE(model.text(), QStringLiteral("41 x 43"));
}

void TestSendBoxText::undoForgetsTheOldestStepsBeyondItsLimits()
{
    // A box filled with a paste and cleared by each send, ten times over:
    // 2 Mi characters a send, of which the last 8 Mi are kept.
    SendBoxText model;
    model.setMaxLength(1 << 20);
    const QString paste(1 << 20, QLatin1Char('a'));
    for (int send = 0; send < 10; ++send) {
        // Each round makes two steps of 1 Mi characters, the paste and its removal. Ten rounds
        // make 20 steps, of which the last 8 fit in 8 Mi.
        model.insert(paste);
        model.selectAll();
        model.removeSelection();
    }
    int undone = 0;
    for (; model.canUndo(); ++undone)
        model.undo();
    QCOMPARE(undone, 8);
    // Steps come in pairs and eight are kept, so the oldest kept one is a paste, and undoing it
    // leaves an empty text. The redo below puts that paste back.
    QVERIFY(model.text().isEmpty());
    model.redo();
    QCOMPARE(model.text(), paste);

    // Many small steps: the latest thousand are kept.
    model.setText(QString());
    for (int step = 0; step < 1500; ++step) {
        model.insert(QStringLiteral("x"), SendBoxText::EditKind::Typing);
        // Moving the cursor ends the typing step, so each letter is a step of its own instead of
        // all 1500 being one.
        model.moveCursor(0);
    }
    for (undone = 0; model.canUndo(); ++undone)
        model.undo();
    QCOMPARE(undone, SendBoxText::HistorySteps);
    // The first 500 letters belong to forgotten steps and stay: 1500 - 1000.
    QCOMPARE(model.length(), 500);
}

void TestSendBoxText::maxLengthCutsInsertsAndText()
{
    SendBoxText model;
    model.setMaxLength(5);
    QCOMPARE(model.setText(QStringLiteral("abcdefg")).inserted, 5);
    QCOMPARE(model.text(), QStringLiteral("abcde"));
    // The text is full and nothing is selected, so the insert changes nothing and says so through
    // any().
    QVERIFY(!model.insert(QStringLiteral("x")).any());

    // A replaced selection makes room; a surrogate pair is never cut in half.
    model.setSelection(1, 3);
    // Replacing "bc" frees two units, which is exactly what the pair needs.
    model.insert(QStringLiteral("\U0001F600"));
    QCOMPARE(model.text(), QStringLiteral("a\U0001F600de"));
    model.setSelection(0, 1);
    model.insert(QStringLiteral("xy"));
    QCOMPARE(model.text(), QStringLiteral("x\U0001F600de"));
    model.setSelection(0, 1);
    // Only one unit is free, too little for the pair, so nothing is inserted. The selected "x" is
    // removed all the same, which leaves four units.
    model.insert(QStringLiteral("\U0001F600"));
    QCOMPARE(model.text(), QStringLiteral("\U0001F600de"));

    // A lower limit cuts the text, and undo cannot bring the cut part back.
    model.setText(QStringLiteral("abcde"));
    model.setSelection(0, 1);
    model.insert(QStringLiteral("z"));
    const SendBoxText::Change cut = model.setMaxLength(3);
    QCOMPARE(model.text(), QStringLiteral("zbc"));
    QCOMPARE(cut.removedText, QStringLiteral("de"));
    // The earlier insert of "z" can no longer be undone either: the cut clears the whole history.
    QVERIFY(!model.canUndo());
}

// No application object is created, so the model must work without one.
QTEST_APPLESS_MAIN(TestSendBoxText)
#include "tst_sendboxtext.moc"
