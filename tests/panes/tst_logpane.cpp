// A pane showing its page's traffic log: every operation gives what a pane
// holding the same text as its own gives, in its own character positions;
// new entries appear as the pane follows; a pane given a text of its own
// leaves the log; appended text is announced once per frame.
#include "log/PaneText.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneFiles.h"
#include "panes/PaneSearch.h"
#include "support/LogAppends.h"
#include "support/TrafficEntries.h"
#include "traffic/EntryLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Entries with line ends inside and across blocks, NULs, high bytes, a
// long line, sends with and without echo: the log, and the two texts the
// panes held before the log.
struct Traffic
{
    TrafficLog log{4096};
    QByteArray string, hex;

    Traffic()
    {
        const QList<QByteArray> blocks{"hello\r\n",
                                       "a\r\nb",
                                       QByteArray("\0A\xC0\xFF", 4),
                                       "x\r",
                                       "\nafter a split CR LF",
                                       QByteArray(300, 'w'),
                                       "needle in\r\nthe hex pane"};
        for (const QByteArray& block : blocks) {
            appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
            const ReceiveEntries entries =
                MakeReceiveEntries(QStringLiteral("10.0.0.5"), 1234, block);
            string += entries.string;
            hex += entries.hex;
        }
        appendSend(log, "127.0.0.1:7", "hi\r\n", true);
        appendSend(log, "127.0.0.1:7", "quiet", false);
        string += "send to 127.0.0.1:7-> hi\r\n\r\n\r\n";
        hex += "send to 127.0.0.1:7-> 68 69 0d 0a \r\n\r\n\r\n";
    }
};

std::unique_ptr<TBPMemo> shownPane()
{
    auto pane = std::make_unique<TBPMemo>();
    pane->resize(400, 300);
    pane->SetGutterSize(36);
    pane->show();
    return pane;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestLogPane : public QObject
{
    Q_OBJECT

private slots:
    void operationsMatchAPaneHoldingTheText_data();
    void operationsMatchAPaneHoldingTheText();
    void followingShowsNewEntriesAndClearKeepsPending();
    void ownTextLeavesTheLog();
    void appendsAreAnnouncedOncePerFrame();
    void locateFindsTheSameEntryInViewsClearedApart();
    void locateThroughTheLogAgreesWithTheLines_data();
    void locateThroughTheLogAgreesWithTheLines();
};

void TestLogPane::operationsMatchAPaneHoldingTheText_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("string pane") << false;
    QTest::newRow("hex pane") << true;
}

void TestLogPane::operationsMatchAPaneHoldingTheText()
{
    QFETCH(bool, hex);
    Traffic traffic;
    const QByteArray text = hex ? traffic.hex : traffic.string;
    auto logPane = shownPane();
    auto plainPane = shownPane();
    logPane->ShowLog(traffic.log, hex ? LogRendering::Hex : LogRendering::String);
    plainPane->SetText(text);
    QVERIFY(logPane->ShowsLog());

    QCOMPARE(logPane->Text(), text);
    QCOMPARE(logPane->TextLength(), plainPane->TextLength());
    QCOMPARE(logPane->LineCount(), plainPane->LineCount());
    for (qint64 line = -1; line <= plainPane->LineCount(); ++line) {
        QCOMPARE(logPane->LineIndex(line), plainPane->LineIndex(line));
        QCOMPARE(logPane->Line(line), plainPane->Line(line));
    }
    for (qint64 pos = 0; pos <= text.size(); ++pos)
        QCOMPARE(logPane->LineFromChar(pos), plainPane->LineFromChar(pos));

    // Selections, forwards and backwards, across line ends.
    const std::initializer_list<std::pair<int, int>> selections{
        {5, 40}, {70, -30}, {0, 3000}, {3, 0}};
    for (const auto& [start, length] : selections) {
        for (TBPMemo* pane : {logPane.get(), plainPane.get()}) {
            pane->SetSelStart(start);
            pane->SetSelLength(length);
        }
        QCOMPARE(logPane->SelStart(), plainPane->SelStart());
        QCOMPARE(logPane->SelLength(), plainPane->SelLength());
        QCOMPARE(logPane->SelText(), plainPane->SelText());
    }

    // Copy, save and save selected read the rendered text.
    QClipboard* clipboard = QGuiApplication::clipboard();
    logPane->SetSelStart(2);
    logPane->SetSelLength(text.size() - 10);
    logPane->CopyToClipboard();
    const QString copied = clipboard->text();
    plainPane->SetSelStart(2);
    plainPane->SetSelLength(text.size() - 10);
    plainPane->CopyToClipboard();
    QCOMPARE(copied, clipboard->text());
    QTemporaryDir folder;
    const QString whole = folder.filePath(QStringLiteral("whole.txt"));
    const QString selected = folder.filePath(QStringLiteral("selected.txt"));
    const QString plainSelected = folder.filePath(QStringLiteral("plain-selected.txt"));
    saveWholeText(whole, logPane->Model());
    QCOMPARE(readAll(whole), text);
    saveSelectedLines(selected, logPane->Model(), logPane->SelStart(), logPane->SelLength());
    saveSelectedLines(plainSelected, plainPane->SelText());
    QCOMPARE(readAll(selected), readAll(plainSelected));

    // Find walks the same matches; select all takes everything.
    const QByteArray needle = hex ? "0a 62" : "NEEDLE";
    qint64 logFound = 0, plainFound = 0;
    for (int press = 0; press < 3; ++press) {
        logFound = findInPane(*logPane, needle, false, true, logFound).findPos;
        plainFound = findInPane(*plainPane, needle, false, true, plainFound).findPos;
        QCOMPARE(logFound, plainFound);
        QCOMPARE(logPane->SelText(), plainPane->SelText());
    }
    logPane->SelectAll();
    QCOMPARE(logPane->SelLength(), text.size());

    // The view reaches as far in both directions.
    logPane->ScrollToEnd();
    plainPane->ScrollToEnd();
    QCOMPARE(logPane->ScrollRangeMax(), plainPane->ScrollRangeMax());
    QCOMPARE(logPane->ScrollPos(), plainPane->ScrollPos());
    QTRY_COMPARE(logPane->horizontalScrollBar()->maximum(),
                 plainPane->horizontalScrollBar()->maximum());
}

void TestLogPane::followingShowsNewEntriesAndClearKeepsPending()
{
    TrafficLog log;
    auto pane = shownPane();
    pane->ShowLog(log, LogRendering::String);
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "one");
    QCOMPARE(pane->Text(), QByteArray());
    QCOMPARE(pane->PendingText(), QByteArray("recv from 10.0.0.5:1234-> one\r\n"));
    pane->FollowLog();
    QCOMPARE(pane->Text(), QByteArray("recv from 10.0.0.5:1234-> one\r\n"));
    QCOMPARE(pane->PendingText(), QByteArray());

    // Held (not following): cleared, the pending entry still comes.
    appendSend(log, "127.0.0.1:7", "two", true);
    pane->Clear();
    QCOMPARE(pane->Text(), QByteArray());
    pane->FollowLog();
    QCOMPARE(pane->Text(), QByteArray("send to 127.0.0.1:7-> two\r\n"));
    QCOMPARE(pane->LineCount(), 2);
}

void TestLogPane::ownTextLeavesTheLog()
{
    TrafficLog log;
    auto pane = shownPane();
    pane->ShowLog(log, LogRendering::Hex);
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "A");
    pane->FollowLog();
    // Nothing to append changes nothing.
    pane->AppendText(QByteArray());
    pane->AppendText(QByteArray("\0x", 2));
    QVERIFY(pane->ShowsLog());

    pane->AddLine("typed");
    QVERIFY(!pane->ShowsLog());
    QCOMPARE(pane->Text(), QByteArray("recv from 10.0.0.5:1234-> 41 \r\ntyped\r\n"));
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "B");
    pane->FollowLog();
    QCOMPARE(pane->Text(), QByteArray("recv from 10.0.0.5:1234-> 41 \r\ntyped\r\n"));
    QCOMPARE(pane->PendingText(), QByteArray());

    pane->ShowLog(log, LogRendering::String);
    QCOMPARE(pane->Text(), QByteArray("recv from 10.0.0.5:1234-> A\r\n"
                                      "recv from 10.0.0.5:1234-> B\r\n"));
    QCOMPARE(pane->SelStart(), 0);
}

void TestLogPane::appendsAreAnnouncedOncePerFrame()
{
    TrafficLog log;
    auto pane = shownPane();
    pane->ShowLog(log, LogRendering::Hex);
    QSignalSpy notices(pane.get(), &TBPMemo::textInserted);
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(notices.count(), 0);

    for (int i = 0; i < 20; ++i) {
        appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "block");
        pane->FollowLog();
        pane->ScrollToEnd();
    }
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toLongLong(), 0);
    QCOMPARE(notices.at(0).at(1).toLongLong(), pane->TextLength());
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(notices.count(), 1);

    const qint64 before = pane->TextLength();
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "more");
    pane->FollowLog();
    QTRY_COMPARE(notices.count(), 2);
    QCOMPARE(notices.at(1).at(0).toLongLong(), before);
    QCOMPARE(notices.at(1).at(1).toLongLong(), pane->TextLength() - before);

    // Cleared before the frame: nothing is announced for text that is gone.
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "gone");
    pane->FollowLog();
    pane->Clear();
    QTRY_VERIFY(!pane->FramePending());
    QCOMPARE(notices.count(), 2);
}

void TestLogPane::locateFindsTheSameEntryInViewsClearedApart()
{
    TrafficLog log;
    auto string = shownPane();
    auto hex = shownPane();
    string->ShowLog(log, LogRendering::String);
    hex->ShowLog(log, LogRendering::Hex);
    const auto receive = [&](const char* block) {
        appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
    };
    receive("one\r\ntwo");
    string->FollowLog();
    hex->FollowLog();
    // The string pane is held while "three" comes, and both are cleared:
    // the string pane shows "three" on its release, the hex pane never.
    receive("three");
    hex->FollowLog();
    string->Clear();
    hex->Clear();
    string->FollowLog();
    receive("four");
    string->FollowLog();
    hex->FollowLog();
    QCOMPARE(string->Line(1), QByteArray("recv from 10.0.0.5:1234-> four"));
    QCOMPARE(hex->Line(0), QByteArray("recv from 10.0.0.5:1234-> 66 6f 75 72 "));

    string->SetSelStart(string->LineIndex(1) + 26);
    string->SetSelLength(4);
    locateIn(*hex, hexSelectionFor(*string, *hex));
    QCOMPARE(hex->SelText(), QByteArray("66 6f 75 72"));
    locateIn(*string, stringSelectionFor(*hex, *string));
    QCOMPARE(string->SelText(), QByteArray("four"));

    // An entry the hex pane no longer shows: nothing there is selected.
    string->SetSelStart(26);
    string->SetSelLength(5);
    QCOMPARE(hexSelectionFor(*string, *hex), (PaneSelection{0, 0}));
}

void TestLogPane::locateThroughTheLogAgreesWithTheLines_data()
{
    QTest::addColumn<bool>("toHex");
    QTest::newRow("string to hex") << true;
    QTest::newRow("hex to string") << false;
}

// Locate the simple way, reading the panes' lines: line k of one shows line
// k of the other, and the hex line tells whether it opens an entry.
PaneSelection locateByLines(const TBPMemo& from, const TBPMemo& to, bool toHex)
{
    const qint64 selStart = from.SelStart();
    const qint64 line = from.LineFromChar(selStart);
    const qint64 col = selStart - from.LineIndex(line);
    const qint64 length =
        toHex ? EntryLayout::hexLength(from.SelLength()) : EntryLayout::byteCount(from.SelLength());
    if (line >= to.LineCount()) return {to.TextLength(), 0};
    const qint64 p = EntryLayout::prefixLength(toHex ? to.Line(line) : from.Line(line));
    const qint64 start = to.LineIndex(line) + (toHex ? EntryLayout::hexColumn(col, p)
                                                     : EntryLayout::stringColumn(col, p));
    const qint64 size = to.TextLength();
    const qint64 clamped = std::clamp<qint64>(start, 0, size);
    return {clamped, std::clamp<qint64>(clamped + length, 0, size) - clamped};
}

// Panes showing the log map a selection through the log's entries; the
// same texts read line by line give the same from every character: a byte, its item's every
// character, a prefix (an arrow in the destination, data that reads like an entry), a line end
// inside an entry or closing it, and the end of the text.
void TestLogPane::locateThroughTheLogAgreesWithTheLines()
{
    QFETCH(bool, toHex);
    Traffic traffic;
    appendSend(traffic.log, "a->b:7", "hi", true);
    traffic.string += "send to a->b:7-> hi\r\n";
    traffic.hex += "send to a->b:7-> 68 69 \r\n";
    const QByteArray fake = "a\r\nrecv from 10.0.0.5:1234-> fake";
    appendReceive(traffic.log, QStringLiteral("10.0.0.5"), 1234, fake);
    const ReceiveEntries entries = MakeReceiveEntries(QStringLiteral("10.0.0.5"), 1234, fake);
    traffic.string += entries.string;
    traffic.hex += entries.hex;

    TBPMemo stringLog, hexLog, stringText, hexText;
    stringLog.ShowLog(traffic.log, LogRendering::String);
    hexLog.ShowLog(traffic.log, LogRendering::Hex);
    stringText.SetText(traffic.string);
    hexText.SetText(traffic.hex);
    QCOMPARE(hexLog.Text(), traffic.hex);
    TBPMemo& fromLog = toHex ? stringLog : hexLog;
    TBPMemo& fromText = toHex ? stringText : hexText;
    const auto locate = [&](const TBPMemo& from, const TBPMemo& to) {
        return toHex ? hexSelectionFor(from, to) : stringSelectionFor(from, to);
    };
    for (qint64 length : {0, 2, 7}) {
        for (qint64 pos = 0; pos <= fromText.TextLength(); ++pos) {
            for (TBPMemo* pane : {&fromLog, &fromText}) {
                pane->SetSelStart(pos);
                pane->SetSelLength(length);
            }
            const PaneSelection byLog = locate(fromLog, toHex ? hexLog : stringLog);
            const PaneSelection byLines =
                locateByLines(fromText, toHex ? hexText : stringText, toHex);
            if (byLog != byLines)
                qWarning("from %lld, %lld long: %lld+%lld through the log, %lld+%lld by the lines",
                         pos, length, byLog.start, byLog.length, byLines.start, byLines.length);
            QCOMPARE(byLog, byLines);
        }
    }
}

QTEST_MAIN(TestLogPane)
#include "tst_logpane.moc"
