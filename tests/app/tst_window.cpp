// The window as the user first meets it: composition, layout rules, focus,
// the boxes' texts.
#include "BPMemo.h"
#include "PanePanel.h"
#include "RadioGroup.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void composition();
    void designPositionsAfterFirstResize_data();
    void designPositionsAfterFirstResize();
    void refusedSizesKeepThePreviousSize_data();
    void refusedSizesKeepThePreviousSize();
    void resizePutsSplittersBackInTheMiddle();
    void splitterRefusesATooSmallTopPane();
    void focusOnFirstActivationAndPageChange();
    void errorBoxText_data();
    void errorBoxText();
    void everyControlHasAnAccessibleName();
};

void TestWindow::composition()
{
    WindowFixture f;
    TForm1& w = f.form();
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvanel"));
    QCOMPARE(w.PageControl->count(), 2);
    QCOMPARE(w.PageControl->tabText(0), QStringLiteral("Client"));
    QCOMPARE(w.PageControl->tabText(1), QStringLiteral("Server"));
    QCOMPARE(w.PageControl->currentIndex(), 0);
    QCOMPARE(w.ButtonConn->text(), QStringLiteral("Connect"));
    QCOMPARE(w.ButtonSrvList->text(), QStringLiteral("Listen"));
    QCOMPARE(w.EditCliFromPort->text(), QStringLiteral("0"));
    QCOMPARE(w.RadioGroupCliProto->ItemIndex(), 0);
    QCOMPARE(w.RadioGroupSrvProto->ItemIndex(), 0);
    QCOMPARE(w.CBoxSrvAdr->itemText(0), QStringLiteral("0.0.0.0"));
    QCOMPARE(w.CBoxSrvAdr->itemText(1), QStringLiteral("127.0.0.1"));
    QCOMPARE(w.CBoxSrvAdr->currentText(), QStringLiteral("0.0.0.0"));
    QCOMPARE(w.CBoxSrvConn->count(), 0);
    QCOMPARE(w.LabelSrvConn->text(), QStringLiteral("Server Connections"));
    for (QCheckBox* box : {w.ChBoxCliLocEcho, w.ChBoxCliCR, w.ChBoxCliLF, w.ChBoxSrvLocEcho,
                           w.ChBoxSrvCR, w.ChBoxSrvLF})
        QVERIFY(!box->isChecked());
    // Every control is found by its name.
    for (const char* name :
         {"EditCliSend",   "ButtonCliString", "ButtonCliHex",       "ChBoxCliLocEcho",
          "EditCliAdr",    "EditCliPort",     "EditCliFromPort",    "RadioGroupCliProto",
          "ButtonConn",    "MemoCliString",   "MemoCliHex",         "Splitter1",
          "EditSrvSend",   "ButtonSrvString", "ButtonSrvHex",       "CBoxSrvAdr",
          "EditSrvPort",   "CBoxSrvConn",     "RadioGroupSrvProto", "ButtonSrvList",
          "MemoSrvString", "MemoSrvHex",      "Splitter2",          "LabelSrvConn"})
        QVERIFY2(w.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(w.MemoCliString->GutterSize(), quint16(36));
    QCOMPARE(w.MemoCliString->GutterColor(), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(w.MemoCliHex->GutterColor(), QColor(0xC0, 0xDC, 0xC0));
    QCOMPARE(w.MemoSrvString->GutterColor(), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(w.MemoSrvHex->GutterColor(), QColor(0xC0, 0xDC, 0xC0));
}

void TestWindow::designPositionsAfterFirstResize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::newRow("EditCliSend") << "EditCliSend" << 401;
    QTest::newRow("GroupBoxCliSend") << "GroupBoxCliSend" << 394;
    QTest::newRow("EditCliAdr") << "EditCliAdr" << 434;
    QTest::newRow("EditCliFromPort") << "EditCliFromPort" << 434;
    QTest::newRow("LabelCliPort") << "LabelCliPort" << 438;
    QTest::newRow("RadioGroupCliProto") << "RadioGroupCliProto" << 425;
    QTest::newRow("ButtonConn") << "ButtonConn" << 433;
    QTest::newRow("EditSrvSend") << "EditSrvSend" << 401;
    QTest::newRow("ButtonSrvList") << "ButtonSrvList" << 434;
    QTest::newRow("RadioGroupSrvProto") << "RadioGroupSrvProto" << 426;
    QTest::newRow("CBoxSrvConn") << "CBoxSrvConn" << 437;
    QTest::newRow("LabelSrvConn") << "LabelSrvConn" << 423;
}

void TestWindow::designPositionsAfterFirstResize()
{
    QFETCH(QString, name);
    QFETCH(int, top);
    WindowFixture f;
    QCOMPARE(f.form().PageControl->height(), 489);
    auto* widget = f.form().findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->y(), top);
    QCOMPARE(f.form().Panel1->height(), 393);
    QCOMPARE(f.form().Panel2->height(), 393);
    QCOMPARE(f.form().MemoCliString->height(), 194);
    QCOMPARE(f.form().MemoSrvString->height(), 194);
}

void TestWindow::refusedSizesKeepThePreviousSize_data()
{
    QTest::addColumn<QSize>("outer"); // the window with its frame
    QTest::addColumn<bool>("accepted");
    QTest::newRow("larger") << QSize(800, 600) << true;
    QTest::newRow("just above both limits") << QSize(501, 401) << true;
    QTest::newRow("width at the limit") << QSize(500, 600) << false;
    QTest::newRow("height at the limit") << QSize(800, 400) << false;
    QTest::newRow("both too small") << QSize(300, 200) << false;
}

void TestWindow::refusedSizesKeepThePreviousSize()
{
    QFETCH(QSize, outer);
    QFETCH(bool, accepted);
    WindowFixture f;
    const QSize before = f.form().size();
    const QSize requested = outer - (f.form().frameGeometry().size() - f.form().size());
    f.form().resize(requested);
    QTRY_COMPARE(f.form().size(), accepted ? requested : before);
    QTest::qWait(20);
    QCOMPARE(f.form().size(), accepted ? requested : before);
    QCOMPARE(f.form().FormCanResize(outer.width(), outer.height()), accepted);
}

void TestWindow::resizePutsSplittersBackInTheMiddle()
{
    WindowFixture f;
    TForm1& w = f.form();
    w.Panel1->SetTopHeight(60);
    QCOMPARE(w.MemoCliString->height(), 60);
    w.resize(700, 600);
    QTRY_COMPARE(w.PageControl->height(), 600);
    QCOMPARE(w.Panel1->height(), 600 - 96);
    QCOMPARE(w.MemoCliString->height(), (600 - 96) / 2 - 2);
    QCOMPARE(w.MemoCliHex->height(),
             w.Panel1->contentsRect().height() - w.MemoCliString->height() - 4);
    QCOMPARE(w.ButtonConn->y(), 600 - 56);
}

void TestWindow::splitterRefusesATooSmallTopPane()
{
    WindowFixture f;
    TForm1& w = f.form();
    QVERIFY(!w.Splitter1CanResize(30));
    QVERIFY(w.Splitter1CanResize(31));
    // A real drag: press on the splitter, move to the top, let go. The pane
    // keeps at least 31 pixels.
    const int before = w.MemoCliString->height();
    QTest::mousePress(w.Splitter1, Qt::LeftButton, {}, QPoint(10, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, -500),
                     w.Splitter1->mapToGlobal(QPointF(10, -500)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w.Splitter1, &move);
    QCOMPARE(w.MemoCliString->height(), before); // nothing moves until the button is let go
    QTest::mouseRelease(w.Splitter1, Qt::LeftButton, {}, QPoint(10, -500));
    QCOMPARE(w.MemoCliString->height(), before); // 30 is refused
    // A drag to 100 pixels is applied on release; Esc cancels another.
    QTest::mousePress(w.Splitter1, Qt::LeftButton, {}, QPoint(10, 0));
    QTest::mouseRelease(w.Splitter1, Qt::LeftButton, {}, QPoint(10, 100 - before));
    QCOMPARE(w.MemoCliString->height(), 100);
    QTest::mousePress(w.Splitter1, Qt::LeftButton, {}, QPoint(10, 0));
    QTest::keyClick(w.Splitter1, Qt::Key_Escape);
    QTest::mouseRelease(w.Splitter1, Qt::LeftButton, {}, QPoint(10, 50));
    QCOMPARE(w.MemoCliString->height(), 100);
}

void TestWindow::focusOnFirstActivationAndPageChange()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTRY_COMPARE(QApplication::focusWidget(), w.EditCliSend);
    w.PageControl->setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), w.EditSrvSend);
    w.PageControl->setCurrentIndex(0);
    QCOMPARE(QApplication::focusWidget(), w.EditCliSend);
}

void TestWindow::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Connect: No Port Specified"
                           << "Connect: No Port Specified.";
    QTest::newRow("ends with a dot") << "Done."
                                     << "Done.";
    QTest::newRow("ends below the dot") << "Really!"
                                        << "Really!";
    QTest::newRow("ends with a line end") << "Error\r\n"
                                          << "Error\r\n";
    QTest::newRow("empty") << ""
                           << "";
}

void TestWindow::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestWindow::everyControlHasAnAccessibleName()
{
    WindowFixture f;
    const auto widgets = f.form().findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* widget : widgets) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(),
                 qPrintable(widget->objectName()));
        ++checked;
    }
    QVERIFY(checked > 20);
    f.form().RadioGroupSrvProto->SetItemIndex(1);
    QCOMPARE(QAccessible::queryAccessibleInterface(f.form().CBoxSrvConn)->text(QAccessible::Name),
             QStringLiteral("Send Datagram to:"));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
