// "Show Times" on the window's panes after real traffic over 127.0.0.1:
// the gutter widens and draws each entry's time on the entry's first line
// only, the text moves right with clicks still landing on the same
// character, the choice comes back after a new start, and "Save with
// Times..." writes the text with the times before the entries' lines.
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneFont.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

QMenu* menuOf(TForm1& w, bool hex)
{
    return control<QMenu>(w, hex ? "PMMemoHex" : "PMMemoStr");
}

// Opens the pane's menu as a right click does and clicks "Show Times".
void clickShowTimes(TForm1& w, bool hex)
{
    QMenu* menu = menuOf(w, hex);
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    control<QAction>(w, hex ? "ShowTimesHex" : "ShowTimesStr")->trigger();
    menu->hide();
}

// Two entries received on the client page: "ab" CR LF "cd" (lines 0 and
// 1), then "ef" (line 2).
struct TwoEntries
{
    QTcpServer server;
    QTcpSocket* link = nullptr;

    bool receive(TForm1& w)
    {
        link = ConnectClientPage(w, server);
        if (!link) return false;
        const TrafficLog& log = w.PartsForTests().clientPage.log();
        link->write("ab\r\ncd");
        if (!QTest::qWaitFor([&] { return log.endEntry() == 1; })) return false;
        link->write("ef");
        return QTest::qWaitFor([&] { return log.endEntry() == 2; });
    }
};

// Whether any pixel of the rectangle differs from the background.
bool inked(const QImage& image, const QRect& rect, QColor background)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb()) return true;
    return false;
}

QString timeOfDay(const TrafficLog& log, qint64 entry)
{
    return QDateTime::fromMSecsSinceEpoch(log.time(entry)).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestPaneTimes : public QObject
{
    Q_OBJECT
private slots:
    void timesShowOnEntriesFirstLines_data();
    void timesShowOnEntriesFirstLines();
    void choiceComesBackAfterANewStart();
    void saveWithTimesPrefixesTheEntriesLines_data();
    void saveWithTimesPrefixesTheEntriesLines();
    void saveWithTimesLeavesBlankLinesBare_data();
    void saveWithTimesLeavesBlankLinesBare();
};

void TestPaneTimes::timesShowOnEntriesFirstLines_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("string pane") << false;
    QTest::newRow("hex pane") << true;
}

void TestPaneTimes::timesShowOnEntriesFirstLines()
{
    QFETCH(bool, hex);
    WindowFixture f;
    TForm1& w = f.form();
    TwoEntries traffic;
    QVERIFY(traffic.receive(w));
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    QTRY_COMPARE(pane->LineCount(), 4);
    QTRY_VERIFY(!pane->FramePending());
    const QByteArray textBefore = pane->Text();

    // A click on a character before the times show.
    const int row = pane->FontHeight();
    const QPoint onText(PaneGeometry::TextMargin + 14 * cellMetricsFor(pane->font()).size.width + 2,
                        row / 2);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, onText);
    const qint64 clicked = pane->SelStart();
    QVERIFY(clicked > 0);
    const int textLeft = pane->viewport()->x();

    QVERIFY(pane->TimeColumn().isEmpty());
    clickShowTimes(w, hex);
    QVERIFY(pane->ShowTimes());
    QVERIFY(!control<TBPMemo>(w, hex ? "MemoCliString" : "MemoCliHex")->ShowTimes());
    const QRect column = pane->TimeColumn();
    QVERIFY(column.width() > 0);
    QCOMPARE(pane->viewport()->x(), textLeft + column.width());
    QCOMPARE(pane->Text(), textBefore);

    // Ink in the time column on the entries' first lines (0 and 2), none on
    // the line that goes on with the first entry nor on the empty last one.
    const QImage shot = pane->grab().toImage();
    const auto rowOf = [&](int line) {
        return QRect(column.left(), column.top() + line * row, column.width(), row);
    };
    QVERIFY(inked(shot, rowOf(0), pane->GutterColor()));
    QVERIFY(!inked(shot, rowOf(1), pane->GutterColor()));
    QVERIFY(inked(shot, rowOf(2), pane->GutterColor()));
    QVERIFY(!inked(shot, rowOf(3), pane->GutterColor()));

    // The same click on the moved text lands on the same character.
    pane->SetSelStart(0);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, onText);
    QCOMPARE(pane->SelStart(), clicked);

    // Assistive tools read the time of the caret's entry.
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Description), "Entry time " + timeOfDay(log, 0));
    pane->SetSelStart(pane->LineIndex(2) + 1);
    QCOMPARE(accessible->text(QAccessible::Description), "Entry time " + timeOfDay(log, 1));

    // Off again: the gutter and the text go back.
    clickShowTimes(w, hex);
    QVERIFY(!pane->ShowTimes());
    QVERIFY(pane->TimeColumn().isEmpty());
    QCOMPARE(pane->viewport()->x(), textLeft);
    QVERIFY(!accessible->text(QAccessible::Description).contains(timeOfDay(log, 1)));
}

void TestPaneTimes::choiceComesBackAfterANewStart()
{
    QTemporaryDir dir;
    {
        WindowFixture f(dir.path());
        TForm1& w = f.form();
        clickShowTimes(w, false); // the client page's string pane
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        // The menu shows the shown page's choice.
        menuOf(w, false)->popup(QPoint(0, 0));
        QVERIFY(!control<QAction>(w, "ShowTimesStr")->isChecked());
        menuOf(w, false)->hide();
        clickShowTimes(w, true); // the server page's hex pane
        QVERIFY(w.close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    WindowFixture f(dir.path());
    TForm1& w = f.form();
    QVERIFY(control<TBPMemo>(w, "MemoCliString")->ShowTimes());
    QVERIFY(!control<TBPMemo>(w, "MemoCliHex")->ShowTimes());
    QVERIFY(!control<TBPMemo>(w, "MemoSrvString")->ShowTimes());
    QVERIFY(control<TBPMemo>(w, "MemoSrvHex")->ShowTimes());
    menuOf(w, false)->popup(QPoint(0, 0));
    QVERIFY(control<QAction>(w, "ShowTimesStr")->isChecked());
    menuOf(w, false)->hide();
}

void TestPaneTimes::saveWithTimesPrefixesTheEntriesLines_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("shown"); // the save does not depend on the gutter
    QTest::newRow("string pane") << false << true;
    QTest::newRow("hex pane, times not shown") << true << false;
}

void TestPaneTimes::saveWithTimesPrefixesTheEntriesLines()
{
    QFETCH(bool, hex);
    QFETCH(bool, shown);
    WindowFixture f;
    TForm1& w = f.form();
    TwoEntries traffic;
    QVERIFY(traffic.receive(w));
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    QTRY_COMPARE(pane->LineCount(), 4);
    if (shown) clickShowTimes(w, hex);

    const TrafficLog& log = w.PartsForTests().clientPage.log();
    const QByteArray none(13, ' ');
    const QByteArray expected = timeOfDay(log, 0).toLatin1() + ' ' + pane->Line(0) + "\r\n" + none +
                                pane->Line(1) + "\r\n" + timeOfDay(log, 1).toLatin1() + ' ' +
                                pane->Line(2) + "\r\n";
    const QString withTimes = f.folder() + "/times.txt";
    const QString plain = f.folder() + "/plain.txt";
    f.dialogs().saveNamesToGive << withTimes << plain;
    control<QAction>(w, hex ? "SaveWithTimesHex" : "SaveWithTimesStr")->trigger();
    control<QAction>(w, hex ? "SavetoFileHex" : "SavetoFileStr")->trigger();
    QVERIFY(f.dialogs().errors.isEmpty());
    QCOMPARE(readAll(withTimes), expected);
    QCOMPARE(readAll(plain), pane->Text());
}

void TestPaneTimes::saveWithTimesLeavesBlankLinesBare_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("string pane") << false;
    QTest::newRow("hex pane") << true;
}

// A block ending in CR LF leaves a blank line before the next entry; a send
// without echo is a blank line of its own, with a time.
void TestPaneTimes::saveWithTimesLeavesBlankLinesBare()
{
    QFETCH(bool, hex);
    WindowFixture f;
    TForm1& w = f.form();
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(false);
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    link->write("ab\r\n");
    QTRY_COMPARE(log.endEntry(), 1);
    control<SendBox>(w, "EditCliSend")->setText(QStringLiteral("hi"));
    QTest::keyClick(control<SendBox>(w, "EditCliSend"), Qt::Key_Return);
    QTRY_COMPARE(log.endEntry(), 2);
    link->write("cd");
    QTRY_COMPARE(log.endEntry(), 3);
    TBPMemo* pane = control<TBPMemo>(w, hex ? "MemoCliHex" : "MemoCliString");
    QTRY_COMPARE(pane->LineCount(), 5);
    QCOMPARE(pane->Line(1), QByteArray());
    QCOMPARE(pane->Line(2), QByteArray());

    const QByteArray expected = timeOfDay(log, 0).toLatin1() + ' ' + pane->Line(0) + "\r\n" +
                                "\r\n" + timeOfDay(log, 1).toLatin1() + "\r\n" +
                                timeOfDay(log, 2).toLatin1() + ' ' + pane->Line(3) + "\r\n";
    const QString path = f.folder() + "/times.txt";
    f.dialogs().saveNamesToGive << path;
    control<QAction>(w, hex ? "SaveWithTimesHex" : "SaveWithTimesStr")->trigger();
    QVERIFY(f.dialogs().errors.isEmpty());
    QCOMPARE(readAll(path), expected);
}

QTEST_MAIN(TestPaneTimes)
#include "tst_panetimes.moc"
