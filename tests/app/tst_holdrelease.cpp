// A held pane always has a way back: emptied by Clear or made tall enough
// for its whole text, it follows again and shows what it collected; Ctrl+End
// and the wheel reaching the end release it as letting go of the bar does.
// The real window, real traffic over 127.0.0.1, what the pane shows grabbed.
#include "panes/BPMemo.h"
#include "traffic/HexText.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor White(0xFF, 0xFF, 0xFF);

// What the user sees behind the text, at the right edge past every line.
QColor background(TBPMemo* pane)
{
    const QImage shot = pane->viewport()->grab().toImage();
    return shot.pixelColor(shot.width() - 2, shot.height() / 2);
}

QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    return lines;
}

int rowsInView(TBPMemo* pane)
{
    return pane->viewport()->height() / pane->FontHeight();
}

// The client page connected to a peer of the test's; its panes by name.
struct ClientPage
{
    WindowFixture fixture;
    TForm1& w = fixture.form();
    QTcpServer server;
    QTcpSocket* link = nullptr;
    TBPMemo* string = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    TBPMemo* hex = w.findChild<TBPMemo*>(QStringLiteral("MemoCliHex"));

    ClientPage()
    {
        server.listen(QHostAddress::LocalHost, 0);
        link = ConnectClientPage(w, server);
    }

    // The block as the pane logs it.
    QByteArray entry(TBPMemo* pane, const QByteArray& block) const
    {
        const QByteArray prefix =
            "recv from 127.0.0.1:" + QByteArray::number(link->localPort()) + "-> ";
        return prefix + (pane == hex ? BytesToHexText(block) : block) + "\r\n";
    }

    // Sent by the peer and logged: shown in the pane that is not held.
    bool receive(const QByteArray& block, TBPMemo* following)
    {
        link->write(block);
        link->flush();
        return QTest::qWaitFor([&] { return following->Text().endsWith(entry(following, block)); });
    }

    // Scrolled back one page with the pane's scroll bar.
    bool holdByScrollBar(TBPMemo* pane)
    {
        QScrollBar* bar = pane->verticalScrollBar();
        if (!QTest::qWaitFor([&] { return bar->isVisible() && bar->value() == bar->maximum(); }))
            return false;
        ClickPaneScrollBar(pane, QStyle::SC_ScrollBarSubPage);
        return background(pane) == Silver;
    }

    void trigger(const char* action) { w.findChild<QAction*>(QLatin1String(action))->trigger(); }
};

// One notch of the wheel, down or up.
void wheel(TBPMemo* pane, bool down)
{
    const QPointF at(pane->viewport()->rect().center());
    QWheelEvent event(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane->viewport(), &event);
}

void wheelDown(TBPMemo* pane)
{
    wheel(pane, true);
}

// A drag with the left button from the top row to above the pane, as when
// selecting upwards: each move past the top edge scrolls a line.
void dragAboveTheTop(TBPMemo* pane)
{
    QWidget* view = pane->viewport();
    const QPoint top(view->width() / 2, 2);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, top);
    for (int move = 0; move < 5; ++move) {
        const QPointF above(top.x(), -4);
        QMouseEvent event(QEvent::MouseMove, above, view->mapToGlobal(above), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, top);
}

// A peer of the test's writing a line every 100 ms, as a device does.
struct Talker
{
    QTimer timer;
    int sent = 0;

    explicit Talker(QTcpSocket* link)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, link] {
            link->write("tick " + QByteArray::number(sent++) + "\r\n");
        });
        timer.start(100);
    }
    QByteArray last() const { return "tick " + QByteArray::number(sent - 1) + "\r\n"; }
};

} // namespace

class TestHoldRelease : public QObject
{
    Q_OBJECT

private slots:
    void clearReleasesAHeldPane_data();
    void clearReleasesAHeldPane();
    void aWindowTallEnoughReleasesAHeldPane();
    void wayBackToTheEnd_data();
    void wayBackToTheEnd();
    void scrolledBackStaysWhileThePeerTalks_data();
    void scrolledBackStaysWhileThePeerTalks();
};

void TestHoldRelease::clearReleasesAHeldPane_data()
{
    QTest::addColumn<QString>("heldPane");
    QTest::addColumn<QString>("locate"); // held by this locate, or by the scroll bar
    QTest::addColumn<QString>("save");
    QTest::newRow("string pane held by its scroll bar")
        << "MemoCliString" << QString() << "SavetoFileStr";
    QTest::newRow("hex pane held by its scroll bar")
        << "MemoCliHex" << QString() << "SavetoFileHex";
    QTest::newRow("string pane held by Find in String Memo") << "MemoCliString"
                                                             << "FindinStringMemo"
                                                             << "SavetoFileStr";
    QTest::newRow("hex pane held by Find in Hex Memo") << "MemoCliHex"
                                                       << "FindinHexMemo"
                                                       << "SavetoFileHex";
}

void TestHoldRelease::clearReleasesAHeldPane()
{
    QFETCH(QString, heldPane);
    QFETCH(QString, locate);
    QFETCH(QString, save);
    ClientPage page;
    QVERIFY(page.link);
    TBPMemo* held = page.w.findChild<TBPMemo*>(heldPane);
    TBPMemo* other = held == page.string ? page.hex : page.string;
    QVERIFY(page.receive(numberedLines(100), other));

    if (locate.isEmpty()) {
        QVERIFY(page.holdByScrollBar(held));
    } else {
        // The first bytes of the first line, selected in the other pane and
        // located far from the end of this one.
        const qint64 start = other->Line(0).indexOf("> ") + 2;
        other->SetSelStart(start);
        other->SetSelLength(other == page.hex ? 6 : 2);
        page.trigger(locate.toLatin1().constData());
        QCOMPARE(held->LineFromChar(held->SelStart()), 0);
        QCOMPARE(background(held), Silver);
    }
    QVERIFY(page.receive("while held", other));
    QVERIFY(!held->Text().contains(page.entry(held, "while held")));

    page.trigger("ClearStr");
    QCOMPARE(other->Text(), QByteArray());
    // Nothing left to scroll: it follows again and shows what it collected.
    QTRY_COMPARE(background(held), White);
    QCOMPARE(held->Text(), page.entry(held, "while held"));
    QVERIFY(page.receive("after", other));
    QTRY_COMPARE(held->Text(), page.entry(held, "while held") + page.entry(held, "after"));

    page.fixture.dialogs().saveNamesToGive << page.fixture.folder() + "/saved.txt";
    page.trigger(save.toLatin1().constData());
    QFile saved(page.fixture.folder() + "/saved.txt");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), page.entry(held, "while held") + page.entry(held, "after"));
}

void TestHoldRelease::aWindowTallEnoughReleasesAHeldPane()
{
    ClientPage page;
    QVERIFY(page.link);
    const int rows = rowsInView(page.string);
    QVERIFY(page.receive(numberedLines(rows + 2), page.hex));
    QVERIFY(page.holdByScrollBar(page.string));
    QVERIFY(page.receive("while held", page.hex));

    // A little taller, and the text still does not fit: held as it was.
    const QSize before = page.w.size();
    const int paneHeight = page.string->height();
    page.w.resize(before + QSize(0, 4));
    QTRY_VERIFY(page.string->height() > paneHeight);
    QCOMPARE(background(page.string), Silver);

    // Tall enough for the whole text (the panes share the growth): the end
    // is in view and no bar is left to bring it back with.
    page.w.resize(before + QSize(0, 2 * 8 * page.string->FontHeight()));
    QTRY_VERIFY(rowsInView(page.string) >= rows + 6);
    QTRY_COMPARE(background(page.string), White);
    QVERIFY(page.string->Text().endsWith(page.entry(page.string, "while held")));
    QVERIFY(page.receive("after", page.hex));
    QTRY_VERIFY(page.string->Text().endsWith(page.entry(page.string, "after")));
}

void TestHoldRelease::wayBackToTheEnd_data()
{
    QTest::addColumn<bool>("wheel"); // or Ctrl+End
    QTest::newRow("Ctrl+End") << false;
    QTest::newRow("the wheel") << true;
}

void TestHoldRelease::wayBackToTheEnd()
{
    QFETCH(bool, wheel);
    ClientPage page;
    QVERIFY(page.link);
    QVERIFY(page.receive(numberedLines(100), page.hex));
    QVERIFY(page.holdByScrollBar(page.string));
    QVERIFY(page.receive("while held", page.hex));
    QScrollBar* bar = page.string->verticalScrollBar();

    if (wheel) {
        // Held while the wheel turns short of the end; released when it gets there.
        for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
            QCOMPARE(background(page.string), Silver);
            wheelDown(page.string);
        }
    } else {
        // Shift+Ctrl+End selects to the end, and keeps the selection.
        QTest::keyClick(page.string, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(background(page.string), Silver);
        QTest::keyClick(page.string, Qt::Key_End, Qt::ControlModifier);
    }
    QTRY_COMPARE(background(page.string), White);
    QVERIFY(page.string->Text().endsWith(page.entry(page.string, "while held")));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(page.string->LineFromChar(page.string->SelStart()), page.string->LineCount() - 1);
}

void TestHoldRelease::scrolledBackStaysWhileThePeerTalks_data()
{
    QTest::addColumn<QString>("back"); // how the user scrolls back
    QTest::addColumn<QString>("end");  // and how to the end again
    QTest::newRow("the wheel, eight notches") << "wheel"
                                              << "wheel";
    QTest::newRow("Up past the top row") << "Up"
                                         << "Down";
    QTest::newRow("Page Up") << "Page Up"
                             << "Page Down";
    QTest::newRow("Ctrl+Home") << "Ctrl+Home"
                               << "Ctrl+End";
    QTest::newRow("Shift+Page Up selecting") << "Shift+Page Up"
                                             << "Ctrl+End";
    QTest::newRow("a drag selecting upwards") << "drag"
                                              << "Ctrl+End";
}

// However the user scrolls back, the pane holds: while the peer talks the
// text under the user's eyes stays where it was put, and the way back to
// the end shows everything that came meanwhile.
void TestHoldRelease::scrolledBackStaysWhileThePeerTalks()
{
    QFETCH(QString, back);
    QFETCH(QString, end);
    ClientPage page;
    QVERIFY(page.link);
    QVERIFY(page.receive(numberedLines(100), page.hex));
    TBPMemo* pane = page.string;
    QScrollBar* bar = pane->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->value() == bar->maximum());
    pane->Focus();
    Talker talker(page.link);
    QTRY_VERIFY(talker.sent > 0 && pane->Text().endsWith(page.entry(pane, talker.last())));

    const qint64 before = pane->ScrollPos();
    if (back == "wheel") {
        for (int notch = 0; notch < 8; ++notch)
            wheel(pane, false);
    } else if (back == "Up") {
        for (int press = 0; press < rowsInView(pane) + 2; ++press)
            QTest::keyClick(pane, Qt::Key_Up);
    } else if (back == "Page Up") {
        QTest::keyClick(pane, Qt::Key_PageUp);
    } else if (back == "Ctrl+Home") {
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    } else if (back == "Shift+Page Up") {
        QTest::keyClick(pane, Qt::Key_PageUp, Qt::ShiftModifier);
    } else {
        dragAboveTheTop(pane);
    }
    const qint64 put = pane->ScrollPos();
    QVERIFY(put < before);
    QCOMPARE(background(pane), Silver);
    const QByteArray shown = pane->Text();
    const qint64 selStart = pane->SelStart(), selLength = pane->SelLength();

    // Several lines later the pane is where the user put it.
    const int sent = talker.sent;
    QTRY_VERIFY(talker.sent >= sent + 3 &&
                page.hex->Text().endsWith(page.entry(page.hex, talker.last())));
    QCOMPARE(pane->ScrollPos(), put);
    QCOMPARE(bar->value(), int(put));
    QCOMPARE(pane->Text(), shown);
    QCOMPARE(background(pane), Silver);
    QCOMPARE(pane->SelStart(), selStart);
    QCOMPARE(pane->SelLength(), selLength);

    // The way back to the end releases it.
    for (int step = 0; step < 200 && background(pane) == Silver; ++step) {
        if (end == "wheel")
            wheelDown(pane);
        else if (end == "Down")
            QTest::keyClick(pane, Qt::Key_Down);
        else if (end == "Page Down")
            QTest::keyClick(pane, Qt::Key_PageDown);
        else
            QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    }
    QCOMPARE(background(pane), White);
    QVERIFY(pane->Text().size() > shown.size());
    QTRY_VERIFY(pane->Text().endsWith(page.entry(pane, talker.last())));
    QTRY_COMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(TestHoldRelease)
#include "tst_holdrelease.moc"
