// The time formats of a page's panes after real traffic over 127.0.0.1:
// chosen from the pane's menu, both panes of the page read the same times
// in the gutter (relative to the first entry, since the previous one, to
// the millisecond or the microsecond), "Save with Times..." writes them so,
// the choice comes back after a new start, and "Go to Time..." puts the
// caret on the first entry at or after the time typed in that form.
#include "log/EntryTimes.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QFile>
#include <QTest>

namespace {

// Opens the pane's menu as a right click does, then clicks the entry.
void pick(TForm1& w, const char* menuName, const QString& entry)
{
    QMenu* menu = control<QMenu>(w, menuName);
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    QMenu* formats = menu->findChild<QMenu*>(QString::fromLatin1(menuName) == "PMMemoStr"
                                                 ? QStringLiteral("TimeFormatStr")
                                                 : QStringLiteral("TimeFormatHex"));
    if (formats && entry.startsWith(QLatin1String("TimeFormat"))) emit formats->aboutToShow();
    control<QAction>(w, entry.toLatin1().constData())->trigger();
    menu->hide();
}

// Three entries received on the client page: "ab" CR LF "cd" (lines 0
// and 1), "ef" (line 2) as soon as the first came, "gh" (line 3) once 200
// ms went by since the second.
struct ThreeEntries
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
        if (!QTest::qWaitFor([&] { return log.endEntry() == 2; })) return false;
        const qint64 second = log.timeMicros(1);
        if (!QTest::qWaitFor([&] { return nowMicros() >= second + 200000; })) return false;
        link->write("gh");
        return QTest::qWaitFor([&] { return log.endEntry() == 3; });
    }
};

// A span as the gutter writes it, worked out here from the log's stamps.
QString span(qint64 micros, bool micro, bool sign)
{
    const qint64 cut = micro ? micros : micros / 1000 * 1000;
    QString text =
        QStringLiteral("%1.%2")
            .arg(cut / 1000000)
            .arg(micro ? cut % 1000000 : cut % 1000000 / 1000, micro ? 6 : 3, 10, QLatin1Char('0'));
    if (sign) text.prepend(QLatin1Char('+'));
    return text.rightJustified(micro ? 15 : 12);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTimeFormats : public QObject
{
    Q_OBJECT
private slots:
    void bothPanesReadTheChosenForm_data();
    void bothPanesReadTheChosenForm();
    void choiceComesBackAfterANewStart();
    void goToTimeFindsTheFirstEntryAtOrAfter_data();
    void goToTimeFindsTheFirstEntryAtOrAfter();
};

void TestTimeFormats::bothPanesReadTheChosenForm_data()
{
    QTest::addColumn<QString>("base"); // the entry's suffix: Absolute, Relative, Delta
    QTest::addColumn<bool>("micro");
    QTest::addColumn<bool>("fromHexMenu");
    QTest::newRow("relative, ms") << "Relative" << false << false;
    QTest::newRow("relative, us") << "Relative" << true << true;
    QTest::newRow("delta, ms") << "Delta" << false << true;
    QTest::newRow("delta, us") << "Delta" << true << false;
    QTest::newRow("absolute, us") << "Absolute" << true << false;
}

void TestTimeFormats::bothPanesReadTheChosenForm()
{
    QFETCH(QString, base);
    QFETCH(bool, micro);
    QFETCH(bool, fromHexMenu);
    WindowFixture f;
    TForm1& w = f.form();
    ThreeEntries traffic;
    QVERIFY(traffic.receive(w));
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    TBPMemo* string = control<TBPMemo>(w, "MemoCliString");
    TBPMemo* hex = control<TBPMemo>(w, "MemoCliHex");
    QTRY_COMPARE(hex->LineCount(), 5);
    QTRY_COMPARE(string->LineCount(), 5);

    const char* menu = fromHexMenu ? "PMMemoHex" : "PMMemoStr";
    const QString side = fromHexMenu ? QStringLiteral("Hex") : QStringLiteral("Str");
    pick(w, fromHexMenu ? "PMMemoHex" : "PMMemoStr",
         fromHexMenu ? QStringLiteral("ShowTimesHex") : QStringLiteral("ShowTimesStr"));
    const int msWidth = (fromHexMenu ? hex : string)->TimeColumn().width();
    pick(w, menu, QStringLiteral("TimeFormat") + side + base);
    pick(w, menu, QStringLiteral("TimeFormat") + side + (micro ? "Us" : "Ms"));

    // Each entry's first line, its time worked out from the log's stamps.
    const qint64 t[3] = {log.timeMicros(0), log.timeMicros(1), log.timeMicros(2)};
    QStringList expected;
    for (int e = 0; e < 3; ++e) {
        if (base == QLatin1String("Relative"))
            expected << span(t[e] - t[0], micro, false);
        else if (base == QLatin1String("Delta"))
            expected << span(e ? t[e] - t[e - 1] : 0, micro, true);
        else
            expected << timeOfDayText(t[e]) +
                            QStringLiteral("%1").arg(t[e] % 1000, 3, 10, QLatin1Char('0'));
    }
    for (TBPMemo* pane : {string, hex}) {
        QCOMPARE((QStringList{pane->LineTimeText(0), pane->LineTimeText(2), pane->LineTimeText(3)}),
                 expected);
        QCOMPARE(pane->LineTimeText(1), QString()); // the entry's second line
    }
    // Microseconds take three more digits' room.
    const int width = (fromHexMenu ? hex : string)->TimeColumn().width();
    if (micro)
        QVERIFY(width > msWidth);
    else
        QCOMPARE(width, msWidth);
    // The other page keeps its own.
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->TimesStyle(), TimeStyle{});

    // Assistive tools read the caret entry's time as the gutter shows it.
    TBPMemo* pane = fromHexMenu ? hex : string;
    QAccessible::setActive(true);
    pane->SetSelStart(pane->LineIndex(3) + 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("Entry time ") + expected[2].trimmed());

    // Saved as shown, line for line.
    const QString saved = f.folder() + QStringLiteral("/times.txt");
    f.dialogs().saveNamesToGive << saved;
    control<QAction>(w, fromHexMenu ? "SaveWithTimesHex" : "SaveWithTimesStr")->trigger();
    const QByteArray pad(expected[0].size(), ' ');
    QCOMPARE(readAll(saved), expected[0].toLatin1() + ' ' + pane->Line(0) + "\r\n" + pad + ' ' +
                                 pane->Line(1) + "\r\n" + expected[1].toLatin1() + ' ' +
                                 pane->Line(2) + "\r\n" + expected[2].toLatin1() + ' ' +
                                 pane->Line(3) + "\r\n");
}

void TestTimeFormats::choiceComesBackAfterANewStart()
{
    QTemporaryDir dir;
    {
        WindowFixture f(dir.path());
        TForm1& w = f.form();
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        pick(w, "PMMemoHex", QStringLiteral("TimeFormatHexDelta"));
        pick(w, "PMMemoStr", QStringLiteral("TimeFormatStrUs"));
        QVERIFY(w.close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    WindowFixture f(dir.path());
    TForm1& w = f.form();
    const TimeStyle chosen{TimeBase::Delta, TimeUnit::Micros};
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->TimesStyle(), chosen);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->TimesStyle(), chosen);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->TimesStyle(), TimeStyle{});
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->TimesStyle(), TimeStyle{});
    // The menu shows the shown page's choice.
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    QMenu* menu = control<QMenu>(w, "PMMemoStr");
    menu->popup(QPoint(0, 0));
    emit menu->findChild<QMenu*>(QStringLiteral("TimeFormatStr"))->aboutToShow();
    QVERIFY(control<QAction>(w, "TimeFormatStrDelta")->isChecked());
    QVERIFY(control<QAction>(w, "TimeFormatStrUs")->isChecked());
    QVERIFY(!control<QAction>(w, "TimeFormatStrAbsolute")->isChecked());
    menu->hide();
}

void TestTimeFormats::goToTimeFindsTheFirstEntryAtOrAfter_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("hexPane");
    // The typed time: the shown time of entry `of`, plus `more` microseconds.
    QTest::addColumn<int>("of");
    QTest::addColumn<int>("more");
    QTest::addColumn<int>("line"); // -1: none, told
    QTest::newRow("absolute, the second entry's time") << "Absolute" << false << 1 << 0 << 2;
    QTest::newRow("relative, just past the first") << "Relative" << true << 0 << 1 << 2;
    QTest::newRow("relative, the last") << "Relative" << false << 2 << 0 << 3;
    QTest::newRow("delta, the long gap") << "Delta" << true << 2 << 0 << 3;
    QTest::newRow("relative, past the last") << "Relative" << false << 2 << 1 << -1;
}

void TestTimeFormats::goToTimeFindsTheFirstEntryAtOrAfter()
{
    QFETCH(QString, base);
    QFETCH(bool, hexPane);
    QFETCH(int, of);
    QFETCH(int, more);
    QFETCH(int, line);
    WindowFixture f;
    TForm1& w = f.form();
    ThreeEntries traffic;
    QVERIFY(traffic.receive(w));
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    TBPMemo* pane = control<TBPMemo>(w, hexPane ? "MemoCliHex" : "MemoCliString");
    QTRY_COMPARE(pane->LineCount(), 5);
    const char* menu = hexPane ? "PMMemoHex" : "PMMemoStr";
    const QString side = hexPane ? QStringLiteral("Hex") : QStringLiteral("Str");
    pick(w, menu, QStringLiteral("TimeFormat") + side + base);
    pick(w, menu, QStringLiteral("TimeFormat") + side + QStringLiteral("Us"));
    QVERIFY2(log.timeMicros(1) - log.timeMicros(0) < 200000, "the second entry came late");

    const qint64 t = log.timeMicros(of);
    QString typed;
    if (base == QLatin1String("Absolute"))
        typed = timeOfDayText(t + more) +
                QStringLiteral("%1").arg((t + more) % 1000, 3, 10, QLatin1Char('0'));
    else
        typed = span((base == QLatin1String("Relative") ? t - log.timeMicros(0)
                                                        : t - log.timeMicros(of - 1)) +
                         more,
                     true, false)
                    .trimmed();
    f.dialogs().textsToGive << typed;
    pane->SetSelStart(pane->TextLength()); // away from every entry's start
    control<QAction>(w, hexPane ? "GoToTimeHex" : "GoToTimeStr")->trigger();
    QCOMPARE(f.dialogs().textLabels.size(), 1);
    if (line < 0) {
        QCOMPARE(f.dialogs().messages,
                 QStringList{QStringLiteral("No entry at or after ") + typed});
        return;
    }
    QVERIFY(f.dialogs().messages.isEmpty());
    QCOMPARE(pane->LineFromChar(pane->SelStart()), line);
    QCOMPARE(pane->SelStart(), pane->LineIndex(line));

    // A text that is no time is told, and the caret stays.
    f.dialogs().textsToGive << QStringLiteral("soon");
    control<QAction>(w, hexPane ? "GoToTimeHex" : "GoToTimeStr")->trigger();
    QCOMPARE(f.dialogs().messages, QStringList{QStringLiteral("Not a time: soon")});
    QCOMPARE(pane->LineFromChar(pane->SelStart()), line);
}

QTEST_MAIN(TestTimeFormats)
#include "tst_timeformats.moc"
