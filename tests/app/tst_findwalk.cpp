// Find on the real window walks the way the dialog says: down or up, any
// match or whole words only, and each page from its own last match. The
// panes hold traffic that came through a real socket.
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Finds the dialog's parts by object name in a window that is already built. The pointers do not
// own anything, so the window must outlive this struct.
struct FindControls
{
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two below are looked up through this pointer.
    TFindDialog* dialog;
    QLineEdit* text;
    QPushButton* findNext;

    explicit FindControls(TForm1& w)
        : dialog(w.findChild<TFindDialog*>(QStringLiteral("FindDialog"))),
          text(dialog->findChild<QLineEdit*>(QStringLiteral("FindTextEdit"))),
          findNext(dialog->findChild<QPushButton*>(QStringLiteral("FindNextButton")))
    {}
    // Clicks the button itself, so a search can be repeated whichever widget holds the focus, even
    // after the tab page has changed.
    void press() { QTest::mouseClick(findNext, Qt::LeftButton); }
};

// The block reaches the client page's panes through a loopback connection.
QTcpSocket* receiveOnClientPage(TForm1& w, QTcpServer& server, const QByteArray& block)
{
    // A null result means either that no connection was made or that the block did not show up in
    // time; callers stop at once with QVERIFY.
    QTcpSocket* link = ConnectClientPage(w, server);
    if (!link) return nullptr;
    link->write(block);
    auto* pane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    // Waits for the whole block in one piece, because the tests count each expected place from its
    // first byte. The wait also runs the event loop, which lets the sockets and the window do
    // their work.
    if (!QTest::qWaitFor([&] { return pane->Text().contains(block); })) return nullptr;
    return link;
}

} // namespace

// Each test row builds a new window, feeds its panes over loopback, then presses Find Next and
// compares the selection with a known place. No match position is carried from one row to the
// next.
class TestFindWalk : public QObject
{
    Q_OBJECT
private slots:
    void findWalksTheWayTheDialogSays_data();
    void findWalksTheWayTheDialogSays();
    void eachPageFindsFromItsOwnMatch();
    void findFoldsCaseInThePageEncoding_data();
    void findFoldsCaseInThePageEncoding();
};

void TestFindWalk::findWalksTheWayTheDialogSays_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    // The list must name every match in the pane, not just a sample: one more press after the last
    // entry has to report that nothing is left. A needle that also occurs in text the pane adds
    // around the block would break the row.
    QTest::addColumn<QList<int>>("matches"); // places in the block, in the order found

    // Word bytes: ASCII letters, digits, '_' and Windows-1251 letters (0xE0
    // is a Cyrillic small a); '-' and ' ' are not.
    const QByteArray words = "cat concat cat_ cat5 cat-cat \xE0"
                             "cat cat\xE0 Cat";
    // Place 7 is inside "concat", and 30 and 34 touch the 0xE0 byte at 29 and 37. The literal is
    // split after its first \xE0 because the escape would otherwise take the "ca" of "cat" as more
    // hex digits.
    const QList<int> all{0, 7, 11, 16, 21, 25, 30, 34, 39};
    QList<int> allUp(all.rbegin(), all.rend());
    QTest::newRow("down") << words << "cat" << false << false << false << all;
    QTest::newRow("up") << words << "cat" << true << false << false << allUp;
    // Drops 7 (after "n"), 11 (before "_"), 16 (before "5"), 30 (after 0xE0) and 34 (before 0xE0).
    // Both halves of "cat-cat" stay, as the hyphen parts them.
    QTest::newRow("whole word, down")
        << words << "cat" << false << true << false << QList<int>{0, 21, 25, 39};
    QTest::newRow("whole word, up")
        << words << "cat" << true << true << false << QList<int>{39, 25, 21, 0};
    // Matching case also drops 39, the capitalised "Cat".
    QTest::newRow("whole word, match case, up")
        << words << "cat" << true << true << true << QList<int>{25, 21, 0};
    // The "cat" at 1 follows an "x" and is no whole word; the one at 6 follows the line feed,
    // which bounds a word as a space does.
    QTest::newRow("whole word at the line's end")
        << QByteArray("xcat\r\ncat") << "CAT" << false << true << false << QList<int>{6};
    // Up mirrors down: the next match ends before the current one starts.
    QTest::newRow("up never overlaps")
        << QByteArray("aaaaa") << "aa" << true << false << false << QList<int>{3, 1};
}

void TestFindWalk::findWalksTheWayTheDialogSays()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, needle);
    QFETCH(bool, up);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, matches);

    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QVERIFY(receiveOnClientPage(w, server, block));
    auto* pane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    // The pane puts its own text before what was received, so places in the block are shifted by
    // this start.
    const qint64 blockStart = pane->Text().indexOf(block);

    w.findChild<QAction*>(QStringLiteral("FindinthisMemoStr"))->trigger();
    FindControls find(w);
    QTRY_VERIFY(find.dialog->isVisible());
    // Direction and both boxes are set for each row before the first press, so no row leans on the
    // dialog's defaults.
    find.dialog->findChild<QRadioButton*>(QLatin1String(up ? "UpButton" : "DownButton"))->click();
    find.dialog->findChild<QCheckBox*>(QStringLiteral("WholeWordBox"))->setChecked(wholeWord);
    find.dialog->findChild<QCheckBox*>(QStringLiteral("MatchCaseBox"))->setChecked(matchCase);
    QTest::keyClicks(find.text, needle);

    // Twice round: after the last match one press says so, the next starts over.
    for (int round = 0; round < 2; ++round) {
        for (const int match : matches) {
            find.press();
            QCOMPARE(pane->SelStart(), blockStart + match);
            // The needles here are plain ASCII, so their length in characters is also their length
            // in bytes.
            QCOMPARE(pane->SelLength(), needle.size());
            // The selection moves at once but is painted later from the event loop, hence the
            // retrying check.
            QTRY_VERIFY(SelectionPainted(pane));
        }
        QVERIFY(f.dialogs().findErrors.isEmpty());
        find.press();
        QCOMPARE(f.dialogs().findErrors,
                 QStringList{"There are no further occurences of \"" + needle + "\" in Memo."});
        // Emptied so that the second round can again show that no message comes before the last
        // match is passed.
        f.dialogs().findErrors.clear();
    }
}

// A find started on one page never goes on from a match on the other page.
void TestFindWalk::eachPageFindsFromItsOwnMatch()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray clientBlock = "one cat, two cat, three cat";
    QVERIFY(receiveOnClientPage(w, server, clientBlock));
    auto* clientPane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    const qint64 clientStart = clientPane->Text().indexOf(clientBlock);

    // The server page hears "cat" early in its text, from its own client.
    auto* pages = w.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    // The page takes its port as text, so a free one is picked beforehand and used for both
    // listening and connecting.
    const quint16 port = freeTcpPort();
    auto* address = w.findChild<QComboBox*>(QStringLiteral("CBoxSrvAdr"));
    address->setCurrentIndex(address->findText(QStringLiteral("127.0.0.1")));
    w.findChild<QLineEdit*>(QStringLiteral("EditSrvPort"))->setText(QString::number(port));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ButtonSrvList")), Qt::LeftButton);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(5000));
    // The bytes leave once the event loop runs, which the retrying check below sees to.
    peer.write("cat");
    auto* serverPane = w.findChild<TBPMemo*>(QStringLiteral("MemoSrvString"));
    QTRY_VERIFY(serverPane->Text().contains("-> cat"));
    const qint64 serverMatch = serverPane->Text().indexOf("cat");

    w.findChild<QAction*>(QStringLiteral("FindinthisMemoStr"))->trigger();
    FindControls find(w);
    QTest::keyClicks(find.text, QStringLiteral("cat"));
    find.press();
    find.press();
    // Two presses reach the second "cat", at 13 in the block, and leave the third, at 24, for
    // after the visit to the other page.
    QCOMPARE(clientPane->SelStart(), clientStart + clientBlock.indexOf("cat, three"));

    pages->setCurrentIndex(1);
    find.press();
    QCOMPARE(serverPane->SelStart(), serverMatch);
    QCOMPARE(serverPane->SelLength(), 3);
    QTRY_VERIFY(SelectionPainted(serverPane));

    pages->setCurrentIndex(0);
    find.press();
    // Going on from 13 gives 24. A search that had lost the client page's place would land on 4
    // instead.
    QCOMPARE(clientPane->SelStart(), clientStart + clientBlock.lastIndexOf("cat"));
    QTRY_VERIFY(SelectionPainted(clientPane));
    QVERIFY(f.dialogs().findErrors.isEmpty());
    find.press();
    QCOMPARE(f.dialogs().findErrors,
             QStringList{"There are no further occurences of \"cat\" in Memo."});
}

void TestFindWalk::findFoldsCaseInThePageEncoding_data()
{
    QTest::addColumn<QString>("encoding"); // as the pane's menu names its item
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<int>>("matches"); // places in the block

    // "кот КОТ Кот ёЖ" in Windows-1251 and in UTF-8 (two bytes a letter).
    const QByteArray cp1251 = "\xEA\xEE\xF2 \xCA\xCE\xD2 \xCA\xEE\xF2 \xB8\xC6";
    const QByteArray utf8 = QStringLiteral("кот КОТ Кот ёЖ").toUtf8();
    QTest::newRow("Windows-1251") << "Windows1251" << cp1251 << "КОТ" << false
                                  << QList<int>{0, 4, 8};
    QTest::newRow("Windows-1251, match case")
        << "Windows1251" << cp1251 << "КОТ" << true << QList<int>{4};
    // In Windows-1251 most Cyrillic capitals lie 0x20 below their small letters, but Ё is 0xA8 and
    // ё is 0xB8, so one fixed distance would miss this match.
    QTest::newRow("Windows-1251, Ё") << "Windows1251" << cp1251 << "Ёж" << false << QList<int>{12};
    // Each word takes six bytes and a space, giving steps of 7. Case can change the lead byte too:
    // т is D1 82 and Т is D0 A2, so folding byte by byte is not enough.
    QTest::newRow("UTF-8") << "UTF8" << utf8 << "КОТ" << false << QList<int>{0, 7, 14};
    QTest::newRow("UTF-8, match case") << "UTF8" << utf8 << "КОТ" << true << QList<int>{7};
    QTest::newRow("UTF-8, Ё") << "UTF8" << utf8 << "Ёж" << false << QList<int>{21};
    QTest::newRow("UTF-8, Latin") << "UTF8" << QStringLiteral("é É").toUtf8() << "É" << false
                                  << QList<int>{0, 3};
    // Letters of three bytes (A with ring below), and a cut character that starts none.
    QTest::newRow("UTF-8, three bytes")
        << "UTF8" << QByteArray("\xe1\xb8 ") + QStringLiteral("ḁ Ḁ").toUtf8() << "Ḁ" << false
        << QList<int>{3, 7};
    QTest::newRow("Latin-1") << "Latin1" << QByteArray("caf\xE9 CAF\xC9") << "CAFÉ" << false
                             << QList<int>{0, 5};
    QTest::newRow("Latin-1, match case")
        << "Latin1" << QByteArray("caf\xE9 CAF\xC9") << "CAFÉ" << true << QList<int>{5};
}

void TestFindWalk::findFoldsCaseInThePageEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, block);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, matches);

    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QVERIFY(receiveOnClientPage(w, server, block));
    auto* pane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    const qint64 blockStart = pane->Text().indexOf(block);
    // Chosen before the search, since the encoding decides which bytes the needle stands for and
    // which letters pair up. The block's start stays valid because the pane's bytes do not change.
    w.findChild<QAction*>("EncodingStr" + encoding)->trigger();

    w.findChild<QAction*>(QStringLiteral("FindinthisMemoStr"))->trigger();
    FindControls find(w);
    QTRY_VERIFY(find.dialog->isVisible());
    find.dialog->findChild<QCheckBox*>(QStringLiteral("MatchCaseBox"))->setChecked(matchCase);
    // Set as a whole because QTest::keyClicks passes each character through Latin-1, which has no
    // Cyrillic.
    find.text->setText(needle);
    // The selection is measured in bytes: "КОТ" is 3 in Windows-1251 but 6 in UTF-8.
    const qint64 length = encoding == "UTF8" ? needle.toUtf8().size() : needle.size();
    for (const int match : matches) {
        find.press();
        QCOMPARE(pane->SelStart(), blockStart + match);
        QCOMPARE(pane->SelLength(), length);
    }
    QVERIFY(f.dialogs().findErrors.isEmpty());
    find.press();
    // One message is enough here: it shows that the list held every match, so no wrongly folded
    // text was found after it.
    QCOMPARE(f.dialogs().findErrors.size(), 1);
}

QTEST_MAIN(TestFindWalk)
#include "tst_findwalk.moc"
