// Find in a pane and locate a selection in the other pane of a page, on real
// panes holding entries as the traffic paths write them.
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneSearch.h"
#include "support/LogAppends.h"
#include "support/PlainLines.h"
#include "support/TrafficEntries.h"
#include "traffic/HexText.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

// A send echo, a one-line receive and a receive of 'a' CR LF 'bcd' whose
// second line is a continuation without prefix.
const QByteArray StringLog = "send to 127.0.0.1:7-> hi\r\n"
                             "recv from 10.0.0.5:1234-> hello\r\n"
                             "recv from 10.0.0.5:1234-> a\r\n"
                             "bcd\r\n";
// Each byte takes three characters here, two digits and a space, so byte n of a line lies 3n
// characters after its prefix. A CR LF in the data shows as the items 0d 0a and also ends the
// line, which gives both logs the same line numbers.
const QByteArray HexLog = "send to 127.0.0.1:7-> 68 69 \r\n"
                          "recv from 10.0.0.5:1234-> 68 65 6c 6c 6f \r\n"
                          "recv from 10.0.0.5:1234-> 61 0d 0a \r\n"
                          "62 63 64 \r\n";

// One page's pair of panes in a shown, active window, showing the page's
// log as the window's panes do.
struct PanePair
{
    QWidget window;
    TrafficLog log;
    // The layout hands both panes to the window as children, so the window deletes them and
    // PanePair needs no destructor.
    TBPMemo* string = new TBPMemo;
    TBPMemo* hex = new TBPMemo;

    PanePair()
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(string);
        layout->addWidget(hex);
        string->ShowLog(log, LogRendering::String);
        hex->ShowLog(log, LogRendering::Hex);
        window.resize(800, 300);
        window.show();
        window.activateWindow();
    }
    // A send line, or a received block when there is no destination.
    void add(const QByteArray& destination, const QByteArray& data)
    {
        if (destination.isEmpty())
            appendReceive(log, QStringLiteral("10.0.0.5"), 1234, data);
        else
            appendSend(log, destination, data, true);
        string->FollowLog();
        hex->FollowLog();
    }
    // The entries of StringLog and HexLog.
    void logTheEntries()
    {
        add("127.0.0.1:7", "hi");
        add({}, "hello");
        add({}, "a\r\nbcd");
    }
};

// col counts from the start of the line, prefix included: the first data byte is at column 22 of
// the send line in StringLog, at 26 of its receive lines and at 0 of the continuation line.
void select(TBPMemo& pane, qint64 line, qint64 col, qint64 length)
{
    pane.SetSelStart(pane.LineIndex(line) + col);
    pane.SetSelLength(length);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once per row of the slot
// with the same name and _data. Each row builds its own PanePair, so none depends on what an
// earlier one logged or selected.
class TestPaneSearch : public QObject
{
    Q_OBJECT
private slots:
    void locateInHex_data();
    void locateInHex();
    void locateInString_data();
    void locateInString();
    void locateFindsThePrefixByTheHexLine_data();
    void locateFindsThePrefixByTheHexLine();
    void locateClampsIntoTheTarget();
    void locateEndsTheScrollAndFocusesTheTarget();
    void findWalksTheMatches_data();
    void findWalksTheMatches();
    void findCrossesWindows();
    void notFoundMessages();
};

void TestPaneSearch::locateInHex_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QByteArray>("selected");
    // Column 27 is byte 1 of hello, so the hex selection starts at column 26 + 1 * 3 = 29. Three
    // bytes give 3 * 3 - 1 = 8 characters, as the space after the last item stays out.
    QTest::newRow("receive entry")
        << 1 << 27 << 3 << qint64(HexLog.indexOf("65 6c 6c")) << QByteArray("65 6c 6c");
    QTest::newRow("send entry") << 0 << 22 << 2 << qint64(HexLog.indexOf("68 69"))
                                << QByteArray("68 69");
    QTest::newRow("continuation line")
        << 3 << 1 << 2 << qint64(HexLog.indexOf("63 64")) << QByteArray("63 64");
    // No length stays no length; the formula for whole bytes would give -1 here.
    QTest::newRow("caret only") << 1 << 26 << 0 << qint64(HexLog.indexOf("68 65")) << QByteArray();
    // Inside the prefix the mapping runs before the line's start; it is kept in the text.
    QTest::newRow("inside the prefix") << 0 << 3 << 2 << qint64(0) << QByteArray("send ");
}

void TestPaneSearch::locateInHex()
{
    QFETCH(int, line);
    QFETCH(int, col);
    QFETCH(int, length);
    QFETCH(qint64, start);
    QFETCH(QByteArray, selected);
    PanePair page;
    page.logTheEntries();
    select(*page.string, line, col, length);

    locateIn(*page.hex, hexSelectionFor(*page.string, *page.hex));
    QCOMPARE(page.hex->SelStart(), start);
    QCOMPARE(page.hex->SelText(), selected);
}

void TestPaneSearch::locateInString_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QByteArray>("selected");
    // The way back divides: (29 - 26) / 3 = 1 gives column 27, and 8 characters without a trailing
    // space count as (8 + 1) / 3 = 3 bytes.
    QTest::newRow("receive entry")
        << 1 << 29 << 8 << qint64(StringLog.indexOf("ell")) << QByteArray("ell");
    QTest::newRow("send entry") << 0 << 22 << 5 << qint64(StringLog.indexOf("hi"))
                                << QByteArray("hi");
    QTest::newRow("continuation line")
        << 3 << 3 << 5 << qint64(StringLog.indexOf("cd")) << QByteArray("cd");
    // Column 30 is the second digit of 65, and rounding down to item 1 takes in the whole byte.
    // The length is counted apart from that, (4 + 1) / 3 = 1, so the l that the selection also
    // touches is left out.
    QTest::newRow("part of an item")
        << 1 << 30 << 4 << qint64(StringLog.indexOf("ello")) << QByteArray("e");
    // (4 - 26) / 3 truncates to -7, not -8: column 19, not the ':' at 18.
    const qint64 line1 = StringLog.indexOf("recv");
    QTest::newRow("inside the prefix") << 1 << 4 << 2 << line1 + 19 << QByteArray("1");
}

void TestPaneSearch::locateInString()
{
    QFETCH(int, line);
    QFETCH(int, col);
    QFETCH(int, length);
    QFETCH(qint64, start);
    QFETCH(QByteArray, selected);
    PanePair page;
    page.logTheEntries();
    select(*page.hex, line, col, length);

    locateIn(*page.string, stringSelectionFor(*page.hex, *page.string));
    QCOMPARE(page.string->SelStart(), start);
    QCOMPARE(page.string->SelText(), selected);
}

// Some rows place an arrow where a search in the string line would stop too early or find a prefix
// that is not there. In the hex line data bytes are digit pairs, so a literal arrow can only
// belong to the prefix.
void TestPaneSearch::locateFindsThePrefixByTheHexLine_data()
{
    QTest::addColumn<QByteArray>("destination"); // none: a received block
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("toHex");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("source"); // selected in the source line
    QTest::addColumn<QByteArray>("target"); // then selected in the target

    QTest::newRow("short destination, to hex") << QByteArray("pc:23") << QByteArray("hello") << true
                                               << 0 << QByteArray("ell") << QByteArray("65 6c 6c");
    QTest::newRow("short destination, to string")
        << QByteArray("pc:23") << QByteArray("hello") << false << 0 << QByteArray("65 6c 6c")
        << QByteArray("ell");
    // The first arrow belongs to the destination; the prefix ends with the second one and is 17
    // characters long.
    QTest::newRow("arrow in the destination, to hex")
        << QByteArray("a->b:7") << QByteArray("hi") << true << 0 << QByteArray("hi")
        << QByteArray("68 69");
    QTest::newRow("arrow in the destination, to string")
        << QByteArray("a->b:7") << QByteArray("hi") << false << 0 << QByteArray("68 69")
        << QByteArray("hi");
    // Continuation lines whose bytes look like a prefix.
    QTest::newRow("arrow in the data, to hex")
        << QByteArray() << QByteArray("a\r\n0123456789abcdefg-> tail") << true << 1
        << QByteArray("tail") << QByteArray("74 61 69 6c");
    // This continuation line copies a whole prefix, 26 characters long. It still counts as data,
    // so fake starts at byte 26 and hex column 78.
    QTest::newRow("an entry in the data, to hex")
        << QByteArray() << QByteArray("a\r\nrecv from 10.0.0.5:1234-> fake") << true << 1
        << QByteArray("fake") << QByteArray("66 61 6b 65");
    QTest::newRow("an entry in the data, to string")
        << QByteArray() << QByteArray("a\r\nrecv from 10.0.0.5:1234-> fake") << false << 1
        << QByteArray("66 61 6b 65") << QByteArray("fake");
}

void TestPaneSearch::locateFindsThePrefixByTheHexLine()
{
    QFETCH(QByteArray, destination);
    QFETCH(QByteArray, data);
    QFETCH(bool, toHex);
    QFETCH(int, line);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    PanePair page;
    page.add(destination, data);
    TBPMemo& from = toHex ? *page.string : *page.hex;
    TBPMemo& to = toHex ? *page.hex : *page.string;
    select(from, line, from.Line(line).lastIndexOf(source), source.size());

    locateIn(to, toHex ? hexSelectionFor(from, to) : stringSelectionFor(from, to));
    QCOMPARE(to.SelText(), target);
    QCOMPARE(to.LineFromChar(to.SelStart()), line);
}

void TestPaneSearch::locateClampsIntoTheTarget()
{
    // The target holds less than the source: it was cleared, or is held.
    PanePair cleared;
    cleared.logTheEntries();
    QCOMPARE(cleared.string->Text(), StringLog);
    QCOMPARE(cleared.hex->Text(), HexLog);
    cleared.hex->Clear();
    select(*cleared.string, 3, 1, 2);
    QCOMPARE(hexSelectionFor(*cleared.string, *cleared.hex), (PaneSelection{0, 0}));
    cleared.add({}, "more");
    cleared.string->Clear();
    select(*cleared.hex, 0, 27, 2);
    QCOMPARE(stringSelectionFor(*cleared.hex, *cleared.string), (PaneSelection{0, 0}));

    // The selection runs past the target's end.
    PanePair page;
    page.add({}, "hello");
    select(*page.string, 0, 30, 3); // "o" and the line end would need 8 characters from 38
    const PaneSelection selection = hexSelectionFor(*page.string, *page.hex);
    QCOMPARE(selection, (PaneSelection{38, page.hex->TextLength() - 38}));
    locateIn(*page.hex, selection);
    QCOMPARE(page.hex->SelText(), QByteArray("6f \r\n"));

    // An entry the held target does not show yet.
    PanePair held;
    appendReceive(held.log, QStringLiteral("10.0.0.5"), 1234, "hello");
    held.string->FollowLog();
    held.hex->FollowLog();
    appendReceive(held.log, QStringLiteral("10.0.0.5"), 1234, "later");
    held.string->FollowLog();
    select(*held.string, 1, 27, 3);
    QCOMPARE(hexSelectionFor(*held.string, *held.hex), (PaneSelection{held.hex->TextLength(), 0}));
}

void TestPaneSearch::locateEndsTheScrollAndFocusesTheTarget()
{
    PanePair page;
    page.logTheEntries();
    QVERIFY(QTest::qWaitForWindowActive(&page.window));
    page.string->Focus();
    QTRY_VERIFY(page.string->hasFocus());
    QSignalSpy scrolls(page.hex, &TBPMemo::OnVericalScroll);
    select(*page.string, 1, 27, 3);

    locateIn(*page.hex, hexSelectionFor(*page.string, *page.hex));
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(scrolls.at(0).at(0).toInt(), int(SbEndScroll));
    QTRY_VERIFY(page.hex->hasFocus());
}

void TestPaneSearch::findWalksTheMatches_data()
{
    QTest::addColumn<QByteArray>("text"); // received into the page's log
    QTest::addColumn<bool>("inHex");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<qint64>>("positions"); // 1-based in the block; none: could not find

    const QByteArray hellos = "say hello\r\nHELLO there\r\nhello";
    QTest::newRow("case folded") << hellos << false << QByteArray("HELLO") << false
                                 << QList<qint64>{5, 12, 25};
    QTest::newRow("match case") << hellos << false << QByteArray("HELLO") << true
                                << QList<qint64>{12};
    QTest::newRow("match case, absent")
        << QByteArray("hello") << false << QByteArray("HELLO") << true << QList<qint64>{};
    QTest::newRow("no overlap") << QByteArray("aaaaa") << false << QByteArray("aa") << false
                                << QList<qint64>{1, 3};
    QTest::newRow("across a line end")
        << QByteArray("ab\r\ncd") << false << QByteArray("B\r\nC") << false << QList<qint64>{2};
    // Windows-1251 letters fold too: Cyrillic capital A (0xC0) matches small a (0xE0).
    QTest::newRow("cyrillic folded") << QByteArray("\xC0\xE0\xC0") << false << QByteArray("\xE0")
                                     << false << QList<qint64>{1, 2, 3};
    // A hex pane is searched as the hex text it shows.
    QTest::newRow("hex items") << QByteArray("hello") << true << QByteArray("6c 6c") << false
                               << QList<qint64>{7};
    QTest::newRow("hex has no characters")
        << QByteArray("hello") << true << QByteArray("ll") << false << QList<qint64>{};
}

void TestPaneSearch::findWalksTheMatches()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, inHex);
    QFETCH(QByteArray, needle);
    QFETCH(bool, matchCase);
    QFETCH(QList<qint64>, positions);
    PanePair page;
    page.add({}, text);
    QVERIFY(QTest::qWaitForWindowActive(&page.window));
    TBPMemo& pane = inHex ? *page.hex : *page.string;
    (inHex ? page.string : page.hex)->Focus();
    const qint64 prefix = qint64(qstrlen("recv from 10.0.0.5:1234-> "));

    // The dialog sets its find-next flag on every press; the first press
    // after opening (find position 0) still starts at the top.
    qint64 findPos = 0;
    for (qint64 expected : positions) {
        const FindStep step = findInPane(pane, needle, matchCase, true, findPos);
        QVERIFY(step.found);
        QCOMPARE(step.findPos, prefix + expected);
        QCOMPARE(pane.SelStart(), prefix + expected - 1);
        QCOMPARE(pane.SelLength(), needle.size());
        QCOMPARE(pane.SelText(),
                 (inHex ? BytesToHexText(text) : text).mid(expected - 1, needle.size()));
        QTRY_VERIFY(pane.hasFocus());
        findPos = step.findPos;
    }
    FindStep last = findInPane(pane, needle, matchCase, true, findPos);
    QVERIFY(!last.found);
    QCOMPARE(last.findPos, qint64(0));
    QCOMPARE(last.findNext,
             !positions.isEmpty()); // "no further" after a match, else "could not find"
    if (positions.isEmpty()) return;

    const FindStep again = findInPane(pane, needle, matchCase, last.findNext, last.findPos);
    QVERIFY(again.found);
    QCOMPARE(again.findPos, prefix + positions.first());
}

void TestPaneSearch::findCrossesWindows()
{
    // A match straddling the first 1 MiB search window.
    const qint64 at = (1 << 20) - 3;
    const PlainLines text(QByteArray(at, 'x') + "NeedLE" + QByteArray(100, 'x') + "needle");
    QCOMPARE(findInText(text, "needle", 0, false), at);
    QCOMPARE(findInText(text, "needle", 0, true), at + 106);
    QCOMPARE(findInText(text, "needle", at + 1, false), at + 106);
    QCOMPARE(findInText(text, "needle", at + 107, false), qint64(-1));
    QCOMPARE(findInText(text, "", 0, false), qint64(-1));

    // Up, and whole words whose neighbour lies in the next window.
    const FindOptions up{false, false, true};
    QCOMPARE(findInText(text, "needle", text.size(), up), at + 106);
    QCOMPARE(findInText(text, "needle", at + 105, up), at);
    QCOMPARE(findInText(text, "needle", at - 1, up), qint64(-1));
    const qint64 edge = (1 << 20) - 2;
    const PlainLines words(QByteArray(edge, ' ') + "cat_ cat" + QByteArray((1 << 20) + 5, ' ') +
                           "\xE0"
                           "cat");
    const FindOptions whole{false, true, false};
    QCOMPARE(findInText(words, "cat", 0, whole), edge + 5);
    QCOMPARE(findInText(words, "cat", words.size(), FindOptions{false, true, true}), edge + 5);
    QCOMPARE(findInText(words, "cat", edge + 6, whole), qint64(-1));

    // A UTF-8 capital folded where it straddles two windows.
    const QByteArray cat = QStringLiteral("кот").toUtf8();
    const PlainLines utf8(QByteArray(at, 'x') + QStringLiteral("КОТ").toUtf8());
    FindOptions folded;
    folded.encoding = TextEncoding::Utf8;
    QCOMPARE(findInText(utf8, cat, 0, folded), at);
    folded.matchCase = true;
    QCOMPARE(findInText(utf8, cat, 0, folded), qint64(-1));
}

void TestPaneSearch::notFoundMessages()
{
    QCOMPARE(notFoundMessage(QStringLiteral("abc"), true),
             QStringLiteral("There are no further occurences of \"abc\" in Memo."));
    QCOMPARE(notFoundMessage(QStringLiteral("abc"), false),
             QStringLiteral("Could not find \"abc\" in Memo."));
}

QTEST_MAIN(TestPaneSearch)
#include "tst_panesearch.moc"
