// The panes' pop-up menus on the real window: their items, find through the
// find dialog, locate, save, copy, select all and clear, each acting on the
// panes of the page shown.
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "panes/HoldAndFollow.h"
#include "support/PageReceives.h"
#include "support/TrafficEntries.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The prefix up to and including the arrow and its space is 26 bytes: "recv from " 10, the address
// 8, ":1234" 5, "-> " 3. Tests below add 26 to the start of an entry to reach its first received
// byte. The closing CR LF is the pane's own, as the block "hello" had none.
const QByteArray StringEntry = "recv from 10.0.0.5:1234-> hello\r\n";
// In the hex pane each byte takes three characters, two lower-case digits and a space, after the
// same 26-byte prefix, so a space also stands before the line end.
const QByteArray HexEntry = "recv from 10.0.0.5:1234-> 68 65 6c 6c 6f \r\n";

// A file that cannot be opened reads as a text no test expects, so a save that wrote nothing is
// told apart from one that wrote an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// Offsets and lengths count bytes of the pane's text, prefixes and line ends included. The length
// is counted from the start set just before it.
void select(TBPMemo* pane, qint64 start, qint64 length)
{
    pane->SetSelStart(start);
    pane->SetSelLength(length);
}

QLineEdit* findText(TForm1& w)
{
    return control<TFindDialog>(w, "FindDialog")
        ->findChild<QLineEdit*>(QStringLiteral("FindTextEdit"));
}

// Clicks the button itself, so the search runs through the dialog's own wiring and takes the text
// and boxes as they stand.
void pressFindNext(TForm1& w)
{
    QTest::mouseClick(control<TFindDialog>(w, "FindDialog")
                          ->findChild<QPushButton*>(QStringLiteral("FindNextButton")),
                      Qt::LeftButton);
}

// The dialog keeps its text from one use to the next, so the box is emptied first; typed keys
// would otherwise join the old text.
void typeFindText(TForm1& w, const QString& text)
{
    findText(w)->clear();
    QTest::keyClicks(findText(w), text);
}

// A block received on a page, as the window's receive path logs it.
void receive(TrafficPage& page, const QByteArray& block)
{
    logReceived(page, QStringLiteral("10.0.0.5"), 1234, block);
}

// A page's panes after many received blocks, "needle" in entries 150 and 280.
// 300 blocks received on the page, two of them "needle".
void receiveBlocks(TrafficPage& page)
{
    // No block holds a line end, so each entry is one line and line i is entry i. That lets a test
    // find a needle as LineIndex(150) + 26.
    for (int i = 0; i < 300; ++i) {
        const QByteArray block =
            i == 150 || i == 280 ? QByteArray("needle") : "block " + QByteArray::number(i);
        logReceived(page, QStringLiteral("10.0.0.5"), 1234, block);
    }
}

} // namespace

// Each test builds its own WindowFixture, so no pane text, selection, find position or recorded
// dialog passes from one test or data row to the next. A function ending in _data fills the rows
// for the test of the same name, which Qt Test then runs once per row.
class TestPaneMenus : public QObject
{
    Q_OBJECT
private slots:
    void menusHoldTheirItemsInOrder_data();
    void menusHoldTheirItemsInOrder();
    void panesPopUpTheirMenu_data();
    void panesPopUpTheirMenu();
    void findWalksTheStringPaneOfTheShownPage();
    void findFromTheHexMenuSearchesTheHexText();
    void findWalksMatchesPastTwoGigabytes();
    void selectionIsShownOverTheFindDialog_data();
    void selectionIsShownOverTheFindDialog();
    void locateWorksOnTheShownPage();
    void saveWritesWhatTheDialogNames();
    void saveSelectedBytesWritesWhatCame_data();
    void saveSelectedBytesWritesWhatCame();
    void clearEmptiesThePagesPanesAndReleasesAHeldOne_data();
    void clearEmptiesThePagesPanesAndReleasesAHeldOne();
    void copyAndSelectAllActOnTheMenusPane();
};

void TestPaneMenus::menusHoldTheirItemsInOrder_data()
{
    // The object name of the menu, by which the test looks it up in the window.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items"); // name=caption, or "-" for a separator
    // Names count as much as captions here, since the other tests fetch the actions by object
    // name. Adding, moving or renaming an item means changing this list and its twin below.
    QTest::newRow("string panes") << "PMMemoStr"
                                  << QStringList{"FindinHexMemo=Find in Hex Memo",
                                                 "FindinthisMemoStr=Find in this Memo",
                                                 "-",
                                                 "SavetoFileStr=Save to File",
                                                 "SaveSelectedtoFileStr=Save Selected to File",
                                                 "SaveSelectedBytesStr=Save Selected Bytes...",
                                                 "SaveWithTimesStr=Save with Times...",
                                                 "-",
                                                 "CopyStr=Copy",
                                                 "SelectAllStr=Select All",
                                                 "ClearStr=Clear",
                                                 "-",
                                                 "ShowTimesStr=Show Times",
                                                 "EncodingStr=Encoding",
                                                 "TimeFormatStr=Time Format",
                                                 "GoToTimeStr=Go to Time...",
                                                 "-",
                                                 "OpenCaptureStr=Open Capture...",
                                                 "ExportPcapngStr=Export as pcapng...",
                                                 "CaptureSettingsStr=Capture Settings...",
                                                 "-",
                                                 "AutomationStr=Automation...",
                                                 "-",
                                                 "SendFileStr=Send File...",
                                                 "-",
                                                 "PanesFillStr=Panes fill the window"};
    // The same order as the string menu, with names ending in Hex. The first item is the
    // exception: each menu names the other kind of pane there, the one the locate goes to.
    QTest::newRow("hex panes") << "PMMemoHex"
                               << QStringList{"FindinStringMemo=Find in String Memo",
                                              "FindinthisMemoHex=Find in this Memo",
                                              "-",
                                              "SavetoFileHex=Save to File",
                                              "SaveSelectedtoFileHex=Save Selected to File",
                                              "SaveSelectedBytesHex=Save Selected Bytes...",
                                              "SaveWithTimesHex=Save with Times...",
                                              "-",
                                              "CopyHex=Copy",
                                              "SelectAllHex=Select All",
                                              "ClearHex=Clear",
                                              "-",
                                              "ShowTimesHex=Show Times",
                                              "EncodingHex=Encoding",
                                              "TimeFormatHex=Time Format",
                                              "GoToTimeHex=Go to Time...",
                                              "-",
                                              "OpenCaptureHex=Open Capture...",
                                              "ExportPcapngHex=Export as pcapng...",
                                              "CaptureSettingsHex=Capture Settings...",
                                              "-",
                                              "AutomationHex=Automation...",
                                              "-",
                                              "SendFileHex=Send File...",
                                              "-",
                                              "PanesFillHex=Panes fill the window"};
}

void TestPaneMenus::menusHoldTheirItemsInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    WindowFixture f;
    auto* popup = f.form().findChild<QMenu*>(menu);
    QVERIFY(popup);
    QStringList shown;
    // Builds one string per action and compares the whole list, so a missing, extra or misplaced
    // item fails. A separator counts by its place alone.
    for (QAction* action : popup->actions())
        shown << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + QLatin1Char('=') + action->text());
    QCOMPARE(shown, items);
}

// Both pages share the two menus: a string pane opens the same menu on either page. A command
// therefore has to work out its page from the tab shown, which the later tests check.
void TestPaneMenus::panesPopUpTheirMenu_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("menu");
    QTest::newRow("MemoCliString") << "MemoCliString"
                                   << "PMMemoStr";
    QTest::newRow("MemoCliHex") << "MemoCliHex"
                                << "PMMemoHex";
    QTest::newRow("MemoSrvString") << "MemoSrvString"
                                   << "PMMemoStr";
    QTest::newRow("MemoSrvHex") << "MemoSrvHex"
                                << "PMMemoHex";
}

void TestPaneMenus::panesPopUpTheirMenu()
{
    QFETCH(QString, pane);
    QFETCH(QString, menu);
    WindowFixture f;
    TForm1& w = f.form();
    // The server panes are on tab 1 and the client panes on tab 0, so the tab is switched to bring
    // the pane under test into view.
    if (pane.startsWith(QLatin1String("MemoSrv")))
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    auto* memo = w.findChild<TBPMemo*>(pane);
    // Under this policy Qt emits customContextMenuRequested instead of showing a menu by itself,
    // and the pop-up depends on that signal.
    QCOMPARE(memo->contextMenuPolicy(), Qt::CustomContextMenu);

    // As the platform reports a right click on the text.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(60, 10));
    QApplication::sendEvent(memo->viewport(), &click);
    auto* popup = w.findChild<QMenu*>(menu);
    QTRY_VERIFY(popup->isVisible());
    // Picks the menu that was not expected, PMMemoHex when PMMemoStr opened and the reverse, and
    // checks that it stayed closed.
    QVERIFY(!(popup == control<QMenu>(w, "PMMemoStr") ? control<QMenu>(w, "PMMemoHex")
                                                      : control<QMenu>(w, "PMMemoStr"))
                 ->isVisible());
    // An open pop-up holds the application's mouse and keyboard input, so it is closed before the
    // window goes.
    popup->hide();
}

void TestPaneMenus::findWalksTheStringPaneOfTheShownPage()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    // Three matches on the page that is not shown: a search that went to the wrong page would
    // leave a selection there, which is checked further down.
    receive(w.PartsForTests().clientPage, "hello HELLO hello");
    // "recv from 10.0.0.5:1234-> say hello\r\nHELLO there\r\n": the matches
    // start at 30 and 37.
    receive(w.PartsForTests().serverPage, "say hello\r\nHELLO there");

    control<QAction>(w, "FindinthisMemoStr")->trigger();
    QTRY_VERIFY(control<TFindDialog>(w, "FindDialog")->isVisible());
    // The tag tells which menu opened the dialog: 1 for the string pane, 2 for the hex pane.
    QCOMPARE(control<TFindDialog>(w, "FindDialog")->Tag(), 1);
    QCOMPARE(findText(w)->text(), QString());
    QVERIFY(control<TFindDialog>(w, "FindDialog")->Down());
    QVERIFY(!control<TFindDialog>(w, "FindDialog")->MatchCase());
    QVERIFY(!control<TFindDialog>(w, "FindDialog")->WholeWord());

    typeFindText(w, QStringLiteral("HELLO"));
    pressFindNext(w);
    // The find position is the match's offset plus one, so the match at 30 gives 31 and the one at
    // 37 gives 38. Zero is left to mean that the next search starts from the top.
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 31);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelStart(), 30);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelText(), QByteArray("hello"));
    QTest::keyClick(findText(w), Qt::Key_Return); // Enter is Find Next too
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 38);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelText(), QByteArray("HELLO"));
    QVERIFY(f.dialogs().findErrors.isEmpty());

    // Nothing matches after the second hit, so this press reports the end and sets the position
    // back to 0. The press after it starts at the top and finds the first match again at 31.
    pressFindNext(w);
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 0);
    QCOMPARE(f.dialogs().findErrors,
             QStringList{"There are no further occurences of \"HELLO\" in Memo."});
    pressFindNext(w);
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 31);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelLength(),
             0); // the client page's pane is not searched

    // Reopened from the menu: the search starts over and the text is kept.
    control<TFindDialog>(w, "FindDialog")
        ->findChild<QCheckBox*>(QStringLiteral("MatchCaseBox"))
        ->setChecked(true);
    // The position stood at 31 before this. Opening the dialog again puts it to 0 but leaves the
    // text and the ticked box alone.
    control<QAction>(w, "FindinthisMemoStr")->trigger();
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 0);
    QCOMPARE(findText(w)->text(), QStringLiteral("HELLO"));
    pressFindNext(w);
    // With case matched the "hello" at 30 is passed over and the "HELLO" at 37 is the first hit. A
    // box cleared by the reopening would have given 31.
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 38);

    // No text has this mix of cases. The search goes on from 38, not from the top, so the first
    // failure only says there are no further matches and resets the position. The second one has
    // searched from 0 and may say that the text could not be found.
    typeFindText(w, QStringLiteral("hellO"));
    pressFindNext(w);
    QCOMPARE(f.dialogs().findErrors.last(),
             QStringLiteral("There are no further occurences of \"hellO\" in Memo."));
    pressFindNext(w);
    QCOMPARE(f.dialogs().findErrors.last(), QStringLiteral("Could not find \"hellO\" in Memo."));
    // Failed searches are recorded in findErrors, apart from other errors, which stay empty here.
    QVERIFY(f.dialogs().errors.isEmpty());
}

void TestPaneMenus::findFromTheHexMenuSearchesTheHexText()
{
    WindowFixture f;
    TForm1& w = f.form();
    receive(w.PartsForTests().clientPage, "hello");
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), HexEntry);

    control<QAction>(w, "FindinthisMemoHex")->trigger();
    QCOMPARE(control<TFindDialog>(w, "FindDialog")->Tag(), 2);
    typeFindText(w, QStringLiteral("ll"));
    pressFindNext(w);
    // The received text has "ll" but the hex text does not, so a miss shows that the hex pane was
    // searched. The position was 0, hence the wording for a text not found at all.
    QCOMPARE(f.dialogs().findErrors, QStringList{"Could not find \"ll\" in Memo."});
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelLength(), 0);

    // Upper-case digits find the pane's lower-case ones because the match-case box starts
    // unticked.
    typeFindText(w, QStringLiteral("6C 6C"));
    pressFindNext(w);
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelStart(), HexEntry.indexOf("6c 6c"));
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelText(), QByteArray("6c 6c"));
    // Focus may settle only once queued events have run, so it is polled instead of compared at
    // once.
    QTRY_VERIFY(control<TBPMemo>(w, "MemoCliHex")->hasFocus());
}

// The find position counts bytes of a pane that can outgrow 32 bits. The
// page's log really holds 2 GiB here, received in large blocks: the position
// travels through the window.
void TestPaneMenus::findWalksMatchesPastTwoGigabytes()
{
    WindowFixture f;
    TForm1& w = f.form();
    QByteArray block;
    // Each round adds 1024 bytes, a line of 1022 characters and its CR LF, until the block is
    // exactly 16 MiB.
    while (block.size() < (16 << 20))
        block += QByteArray(1022, 'x') + "\r\n";
    // The pane adds its own CR LF even though the block already ends with one, so an entry takes
    // 26 + 16777216 + 2 = 16777244 bytes.
    const qint64 entry = 26 + block.size() + 2; // "recv from 10.0.0.5:1234-> ", the block, CR LF
    qint64 filler = 0;
    // It takes 128 rounds to reach 2^31, which leaves filler at 2147487232, already above the
    // largest signed 32-bit number. The shift is done on a qint64, as 1 << 31 does not fit an int.
    for (; filler < (qint64(1) << 31); filler += entry)
        receive(w.PartsForTests().clientPage, block);
    receive(w.PartsForTests().clientPage, "needle\r\nneedle\r\nneedle");
    // The last entry is the 26-byte prefix, then 24 bytes: three times "needle", two line ends
    // received between them and the one the pane adds.
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->TextLength(), filler + 26 + 24);

    control<QAction>(w, "FindinthisMemoStr")->trigger();
    control<TFindDialog>(w, "FindDialog")
        ->findChild<QCheckBox*>(QStringLiteral("MatchCaseBox"))
        ->setChecked(true);
    typeFindText(w, QStringLiteral("needle"));
    // The matches lie 8 bytes apart, six letters and a CR LF. All three offsets are beyond 32
    // signed bits, so a position narrowed to an int anywhere on its way would fail here.
    for (const qint64 match : {filler + 26, filler + 34, filler + 42}) {
        pressFindNext(w);
        QCOMPARE(w.PartsForTests().shownPage.findPos(), match + 1);
        QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelStart(), match);
        QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelLength(), 6);
    }
    pressFindNext(w);
    QCOMPARE(w.PartsForTests().shownPage.findPos(), 0);
    QCOMPARE(f.dialogs().findErrors,
             QStringList{"There are no further occurences of \"needle\" in Memo."});
}

void TestPaneMenus::selectionIsShownOverTheFindDialog_data()
{
    // The menu action that ends in a selection while the dialog is open; the first row also stands
    // for pressing Find Next.
    QTest::addColumn<QString>("command");
    QTest::newRow("find next") << "FindinthisMemoStr";
    QTest::newRow("find in hex memo") << "FindinHexMemo";
    QTest::newRow("find in string memo") << "FindinStringMemo";
}

// The find dialog is the active window when the user presses Find Next (or
// runs a locate while it is open): the match must still be painted as a
// selection, in view, with the dialog left open for the next press.
void TestPaneMenus::selectionIsShownOverTheFindDialog()
{
    QFETCH(QString, command);
    WindowFixture f;
    TForm1& w = f.form();
    receiveBlocks(w.PartsForTests().clientPage);
    const qint64 stringMatch = control<TBPMemo>(w, "MemoCliString")->LineIndex(150) + 26;
    const qint64 hexMatch = control<TBPMemo>(w, "MemoCliHex")->LineIndex(150) + 26;
    control<QAction>(w, "FindinthisMemoStr")->trigger();
    typeFindText(w, QStringLiteral("needle"));
    // Not qWaitForWindowActive: it counts a dialog as active while its parent
    // window is, and the offscreen platform activates a shown window only
    // once its queued events are processed.
    QTRY_COMPARE(QApplication::activeWindow(), control<TFindDialog>(w, "FindDialog"));

    // Right for two of the three rows: Find Next searches the string pane and the locate from the
    // hex pane ends in it. Only the locate into the hex pane changes it.
    TBPMemo* target = control<TBPMemo>(w, "MemoCliString");
    if (command == QLatin1String("FindinthisMemoStr")) {
        pressFindNext(w);
    } else if (command == QLatin1String("FindinHexMemo")) {
        select(control<TBPMemo>(w, "MemoCliString"), stringMatch, 6);
        control<QAction>(w, "FindinHexMemo")->trigger();
        target = control<TBPMemo>(w, "MemoCliHex");
    } else {
        // Six bytes in hex without the last space: 6 * 2 digits and 5 spaces make 17 characters.
        select(control<TBPMemo>(w, "MemoCliHex"), hexMatch, 17);
        control<QAction>(w, "FindinStringMemo")->trigger();
    }
    QCOMPARE(target->SelText(), target == control<TBPMemo>(w, "MemoCliHex")
                                    ? QByteArray("6e 65 65 64 6c 65")
                                    : QByteArray("needle"));
    QTRY_VERIFY(SelectionPainted(target));
    // The main window has become the active one, yet the dialog must still be on screen for the
    // next press.
    QCOMPARE(QApplication::activeWindow(), &w);
    QVERIFY(control<TFindDialog>(w, "FindDialog")->isVisible());

    if (command != QLatin1String("FindinthisMemoStr")) return;
    // With the main window now active, a second press must still go on from the first match to the
    // needle in entry 280 and paint that one as well.
    pressFindNext(w);
    QCOMPARE(target->SelStart(), control<TBPMemo>(w, "MemoCliString")->LineIndex(280) + 26);
    QTRY_VERIFY(SelectionPainted(target));
}

void TestPaneMenus::locateWorksOnTheShownPage()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    // Both pages get the same block, so the contents cannot tell them apart: only the choice of
    // page decides where the selection lands.
    for (TrafficPage* page : {&w.PartsForTests().clientPage, &w.PartsForTests().serverPage})
        logReceived(*page, QStringLiteral("10.0.0.5"), 1234, "hello");

    // Offset 26 is the "h", so 27 with length 3 is "ell", which the hex pane shows as 65 6c 6c.
    select(control<TBPMemo>(w, "MemoSrvString"), 27, 3);
    control<QAction>(w, "FindinHexMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->SelText(), QByteArray("65 6c 6c"));
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvHex")->hasFocus());
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->SelLength(), 0);

    // The first 6c is followed by another 6c, so this text is found at the second "l" and stands
    // for "lo". A locate that looked for equal text, not equal place, could not tell the two apart
    // by one letter.
    select(control<TBPMemo>(w, "MemoSrvHex"), HexEntry.indexOf("6c 6f"), 5);
    control<QAction>(w, "FindinStringMemo")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelText(), QByteArray("lo"));
    QTRY_VERIFY(control<TBPMemo>(w, "MemoSrvString")->hasFocus());
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelLength(), 0);
}

void TestPaneMenus::saveWritesWhatTheDialogNames()
{
    WindowFixture f;
    TForm1& w = f.form();
    RecordedDialogs& dialogs = f.dialogs();
    const QDir folder(f.folder());
    // The fixture's folder may already hold files, so a cancelled save is checked against this
    // list and not against an empty folder.
    const QStringList before = folder.entryList(QDir::Files);
    const QByteArray stringEntry = "recv from 10.0.0.5:1234-> ABC\r\n";
    const QByteArray hexEntry = "recv from 10.0.0.5:1234-> 41 42 43 \r\n";
    receive(w.PartsForTests().clientPage, "ABC");

    // With no name queued in saveNamesToGive the dialog answers as cancelled. It is still offered
    // both times, but no file appears and the remembered name stays empty.
    control<QAction>(w, "SavetoFileStr")->trigger(); // cancelled
    control<QAction>(w, "SaveSelectedtoFileHex")->trigger();
    QCOMPARE(dialogs.lastNamesOffered.size(), 2);
    QCOMPARE(folder.entryList(QDir::Files), before);
    QVERIFY(w.PartsForTests().SD1FileName.isEmpty());

    const QString path = folder.filePath(QStringLiteral("pane.txt"));
    dialogs.saveNamesToGive << path;
    control<QAction>(w, "SavetoFileStr")->trigger();
    QCOMPARE(readAll(path), stringEntry);
    QCOMPARE(w.PartsForTests().SD1FileName, path);

    select(control<TBPMemo>(w, "MemoCliHex"), hexEntry.indexOf("41 42"), 5);
    dialogs.saveNamesToGive << path;
    control<QAction>(w, "SaveSelectedtoFileHex")->trigger();
    QCOMPARE(dialogs.lastNamesOffered.last(), path); // starts with the name chosen last
    // The saved selection gets a closing CR LF that was not selected, and it replaces the whole
    // entry written to the same path before.
    QCOMPARE(readAll(path), QByteArray("41 42\r\n"));

    // A plain file stands where the path needs a folder, so creating out.txt below it must fail.
    QFile plain(folder.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    dialogs.saveNamesToGive << folder.filePath(QStringLiteral("plain/out.txt"));
    control<QAction>(w, "SavetoFileHex")->trigger();
    QCOMPARE(dialogs.errors,
             QStringList{"Cannot create file " + folder.filePath("plain/out.txt") + "."});
    // A failed save leaves the pane's text as it was.
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->Text(), hexEntry);
}

void TestPaneMenus::saveSelectedBytesWritesWhatCame_data()
{
    QTest::addColumn<bool>("hex");
    // The selection starts where the first text found in the pane ends and
    // ends where the second, found after it, ends; none selects all.
    QTest::addColumn<QByteArray>("startAfter");
    QTest::addColumn<QByteArray>("endAfter");
    QTest::addColumn<QByteArray>("bytes");

    // The blocks: "hello", "a" NUL "b" CR LF "c", "xyz".
    QTest::newRow("string: inside one entry")
        << false << QByteArray("-> he") << QByteArray("ll") << QByteArray("ll");
    // Selects "lo", the line end the pane added, the whole next prefix and "a". Only the three
    // received bytes are written.
    QTest::newRow("string: across entries, no prefix or line end")
        << false << QByteArray("-> hel") << QByteArray("-> a") << QByteArray("loa");
    // The CR LF inside the block came from the peer and is kept, while the one after "c" is the
    // pane's and is dropped. The length 6 is given because a NUL would otherwise end the literal.
    QTest::newRow("string: from a prefix to a closing line end, NUL as it came")
        << false << QByteArray("hello\r\nrecv") << QByteArray("c\r\n")
        << QByteArray("a\0b\r\nc", 6);
    QTest::newRow("string: all") << false << QByteArray() << QByteArray()
                                 << QByteArray("helloa\0b\r\ncxyz", 14);
    // An empty second text makes the end equal the start, so nothing is selected and the file is
    // expected to exist and be empty.
    QTest::newRow("string: nothing")
        << false << QByteArray("-> he") << QByteArray() << QByteArray();
    QTest::newRow("hex: items") << true << QByteArray("-> 68 ") << QByteArray("65 6c")
                                << QByteArray("el");
    // From the space after an item the next one starts; one digit takes its byte.
    QTest::newRow("hex: a space and a digit")
        << true << QByteArray("-> 68") << QByteArray("65 6") << QByteArray("el");
    // The hex pane breaks its line after 0a. The selection runs over that break to the first digit
    // of 63, so the break adds no bytes and "c" is still written whole.
    QTest::newRow("hex: across the line the pane breaks")
        << true << QByteArray("-> 61 ") << QByteArray("\r\n6") << QByteArray("\0b\r\nc", 5);
    QTest::newRow("hex: all") << true << QByteArray() << QByteArray()
                              << QByteArray("helloa\0b\r\ncxyz", 14);
}

void TestPaneMenus::saveSelectedBytesWritesWhatCame()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, startAfter);
    QFETCH(QByteArray, endAfter);
    QFETCH(QByteArray, bytes);
    WindowFixture f;
    TForm1& w = f.form();
    receive(w.PartsForTests().clientPage, "hello");
    receive(w.PartsForTests().clientPage, QByteArray("a\0b\r\nc", 6));
    receive(w.PartsForTests().clientPage, "xyz");
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    // Both panes come to five lines: one for "hello", two for the block with a line end inside,
    // one for "xyz" and the empty line after the last CR LF.
    QTRY_COMPARE(pane->LineCount(), 5);
    const QByteArray text = pane->Text();
    if (startAfter.isEmpty()) {
        control<QAction>(w, hex ? "SelectAllHex" : "SelectAllStr")->trigger();
    } else {
        const qint64 start = text.indexOf(startAfter) + startAfter.size();
        const qint64 end =
            endAfter.isEmpty() ? start : text.indexOf(endAfter, start) + endAfter.size();
        select(pane, start, end - start);
    }

    const QString path = f.folder() + "/bytes.bin";
    f.dialogs().saveNamesToGive << path;
    control<QAction>(w, hex ? "SaveSelectedBytesHex" : "SaveSelectedBytesStr")->trigger();
    QVERIFY(f.dialogs().errors.isEmpty());
    QCOMPARE(readAll(path), bytes);
    // Saving bytes remembers its file name in the same place as saving text does.
    QCOMPARE(w.PartsForTests().SD1FileName, path);
}

void TestPaneMenus::clearEmptiesThePagesPanesAndReleasesAHeldOne_data()
{
    // The rows cross the menus with the pages; whichever menu is used, both panes of the page
    // shown are cleared.
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("page");
    QTest::newRow("hex menu, server page") << "ClearHex" << 1;
    QTest::newRow("string menu, client page") << "ClearStr" << 0;
}

void TestPaneMenus::clearEmptiesThePagesPanesAndReleasesAHeldOne()
{
    QFETCH(QString, item);
    QFETCH(int, page);
    WindowFixture f;
    TForm1& w = f.form();
    const bool server = page == 1;
    const QString side = server ? QStringLiteral("Srv") : QStringLiteral("Cli");
    const QString otherSide = server ? QStringLiteral("Cli") : QStringLiteral("Srv");
    auto* string = w.findChild<TBPMemo*>("Memo" + side + "String");
    auto* hex = w.findChild<TBPMemo*>("Memo" + side + "Hex");
    auto* otherString = w.findChild<TBPMemo*>("Memo" + otherSide + "String");
    auto* otherHex = w.findChild<TBPMemo*>("Memo" + otherSide + "Hex");
    TrafficPage& shown = server ? w.PartsForTests().serverPage : w.PartsForTests().clientPage;
    HoldState& stringHold = shown.holdOf(shown.stringPane());
    w.findChild<QTabWidget*>("PageControl")->setCurrentIndex(page);
    for (TrafficPage* each : {&w.PartsForTests().clientPage, &w.PartsForTests().serverPage})
        logReceived(*each, QStringLiteral("10.0.0.5"), 1234, "hello");
    // From here the string pane is held: "later" is kept back from it and its text stays at the
    // first entry, while the hex pane goes on following.
    ToggleHold(*string, stringHold);
    logReceived(shown, QStringLiteral("10.0.0.5"), 1234, "later");
    QCOMPARE(string->Text(), StringEntry);

    // Grey marks a held pane; the white checked at the end marks one that follows again.
    QCOMPARE(string->Color(), QColor(0xC0, 0xC0, 0xC0));
    w.findChild<QAction*>(item)->trigger();
    // The hex pane was not held, so it had shown both entries and both are gone.
    QCOMPARE(hex->Text(), QByteArray());
    QCOMPARE(otherString->Text(), StringEntry);
    QCOMPARE(otherHex->Text(), HexEntry);
    // Emptied, the held pane has nothing to scroll: it follows again and
    // shows what it collected.
    QVERIFY(!stringHold.held);
    QCOMPARE(string->Text(), QByteArray("recv from 10.0.0.5:1234-> later\r\n"));
    QCOMPARE(string->Color(), QColor(0xFF, 0xFF, 0xFF));
}

void TestPaneMenus::copyAndSelectAllActOnTheMenusPane()
{
    WindowFixture f;
    TForm1& w = f.form();
    QClipboard* clipboard = QApplication::clipboard();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    receive(w.PartsForTests().clientPage, "client text");
    receive(w.PartsForTests().serverPage, "server text");
    const QByteArray serverString = "recv from 10.0.0.5:1234-> server text\r\n";
    const QByteArray serverHex = "recv from 10.0.0.5:1234-> 73 65 72 76 65 72 20 74 65 78 74 \r\n";
    // A selection on the page not shown, which must be unchanged at the end of the test.
    select(control<TBPMemo>(w, "MemoCliString"), 26, 6);
    // Seven more bytes skip "server " and leave "text" selected.
    select(control<TBPMemo>(w, "MemoSrvString"), 26 + 7, 4);

    // Both pages have a selection at this point; the clipboard must get the one of the page shown.
    control<QAction>(w, "CopyStr")->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("text"));

    control<QAction>(w, "SelectAllHex")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->SelLength(), serverHex.size());
    // Selecting all of the hex pane leaves the selection in the string pane beside it alone.
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelText(), QByteArray("text"));
    control<QAction>(w, "CopyHex")->trigger();
    QCOMPARE(clipboard->text(), QString::fromLatin1(serverHex));

    control<QAction>(w, "SelectAllStr")->trigger();
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->SelText(), serverString);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->SelText(), QByteArray("client"));
}

QTEST_MAIN(TestPaneMenus)
#include "tst_panemenus.moc"
