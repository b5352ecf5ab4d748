// The window as the user first meets it: composition, layout rules, focus,
// the boxes' texts.
#include "panes/BPMemo.h"
#include "support/PageReceives.h"
#include "widgets/PanePanel.h"
#include "widgets/RadioGroup.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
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
    void protocolChoicesShowTheirWholeLabels_data();
    void protocolChoicesShowTheirWholeLabels();
    void resizePutsSplittersBackInTheMiddle();
    void splitterRefusesATooSmallTopPane();
    void focusOnFirstActivationAndPageChange();
    void errorBoxText_data();
    void errorBoxText();
    void everyControlHasAnAccessibleName();
    void panesReadTheirTrafficToAScreenReader();
};

void TestWindow::composition()
{
    WindowFixture f;
    TForm1& w = f.form();
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvanel"));
    QCOMPARE(control<QTabWidget>(w, "PageControl")->count(), 2);
    QCOMPARE(control<QTabWidget>(w, "PageControl")->tabText(0), QStringLiteral("Client"));
    QCOMPARE(control<QTabWidget>(w, "PageControl")->tabText(1), QStringLiteral("Server"));
    QCOMPARE(control<QTabWidget>(w, "PageControl")->currentIndex(), 0);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Connect"));
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Listen"));
    QCOMPARE(control<QLineEdit>(w, "EditCliFromPort")->text(), QStringLiteral("0"));
    QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 0);
    QCOMPARE(control<RadioGroup>(w, "RadioGroupSrvProto")->ItemIndex(), 0);
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->itemText(0), QStringLiteral("0.0.0.0"));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->itemText(1), QStringLiteral("127.0.0.1"));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->currentText(), QStringLiteral("0.0.0.0"));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvConn")->count(), 0);
    QCOMPARE(control<QLabel>(w, "LabelSrvConn")->text(), QStringLiteral("Server Connections"));
    for (QCheckBox* box :
         {control<QCheckBox>(w, "ChBoxCliLocEcho"), control<QCheckBox>(w, "ChBoxCliCR"),
          control<QCheckBox>(w, "ChBoxCliLF"), control<QCheckBox>(w, "ChBoxSrvLocEcho"),
          control<QCheckBox>(w, "ChBoxSrvCR"), control<QCheckBox>(w, "ChBoxSrvLF")})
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
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->GutterSize(), quint16(36));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->GutterColor(), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->GutterColor(), QColor(0xC0, 0xDC, 0xC0));
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->GutterColor(), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(control<TBPMemo>(w, "MemoSrvHex")->GutterColor(), QColor(0xC0, 0xDC, 0xC0));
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
    QCOMPARE(control<QTabWidget>(f.form(), "PageControl")->height(), 489);
    auto* widget = f.form().findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->y(), top);
    QCOMPARE(control<PanePanel>(f.form(), "Panel1")->height(), 393);
    QCOMPARE(control<PanePanel>(f.form(), "Panel2")->height(), 393);
    QCOMPARE(control<TBPMemo>(f.form(), "MemoCliString")->height(), 194);
    QCOMPARE(control<TBPMemo>(f.form(), "MemoSrvString")->height(), 194);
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
    QVERIFY(eventLoopCaughtUp()); // a refusal goes back on the next turn of the loop
    QCOMPARE(f.form().size(), accepted ? requested : before);
    QCOMPARE(f.form().FormCanResize(outer.width(), outer.height()), accepted);
}

void TestWindow::protocolChoicesShowTheirWholeLabels_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("page");
    QTest::newRow("client") << QByteArray("RadioGroupCliProto") << 0;
    QTest::newRow("server") << QByteArray("RadioGroupSrvProto") << 1;
}

// Each button holds its indicator, the space after it and its whole text,
// side by side inside the group's frame.
void TestWindow::protocolChoicesShowTheirWholeLabels()
{
    QFETCH(QByteArray, group);
    QFETCH(int, page);
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(page);
    auto* radios = control<RadioGroup>(w, group.constData());
    int previousRight = 0;
    for (int i = 0; i < 3; ++i) {
        QRadioButton* button = radios->Item(i);
        const QStyle* style = button->style();
        const int needed = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
                           button->fontMetrics().horizontalAdvance(button->text());
        const QRect at = button->geometry();
        QVERIFY2(at.width() >= needed, qPrintable(QStringLiteral("%1: %2 px wide, needs %3")
                                                      .arg(button->text())
                                                      .arg(at.width())
                                                      .arg(needed)));
        QVERIFY(at.left() >= previousRight);
        QVERIFY(at.left() >= 2 && at.right() < radios->width() - 2);
        previousRight = at.right() + 1;
    }
}

void TestWindow::resizePutsSplittersBackInTheMiddle()
{
    WindowFixture f;
    TForm1& w = f.form();
    control<PanePanel>(w, "Panel1")->SetTopHeight(60);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(), 60);
    w.resize(700, 600);
    QTRY_COMPARE(control<QTabWidget>(w, "PageControl")->height(), 600);
    QCOMPARE(control<PanePanel>(w, "Panel1")->height(), 600 - 96);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(), (600 - 96) / 2 - 2);
    QCOMPARE(control<TBPMemo>(w, "MemoCliHex")->height(),
             control<PanePanel>(w, "Panel1")->contentsRect().height() -
                 control<TBPMemo>(w, "MemoCliString")->height() - 4);
    QCOMPARE(control<QPushButton>(w, "ButtonConn")->y(), 600 - 56);
}

void TestWindow::splitterRefusesATooSmallTopPane()
{
    WindowFixture f;
    TForm1& w = f.form();
    QVERIFY(!w.Splitter1CanResize(30));
    QVERIFY(w.Splitter1CanResize(31));
    // A real drag: press on the splitter, move to the top, let go. The pane
    // keeps at least 31 pixels.
    const int before = control<TBPMemo>(w, "MemoCliString")->height();
    QTest::mousePress(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {}, QPoint(10, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, -500),
                     control<PaneSplitter>(w, "Splitter1")->mapToGlobal(QPointF(10, -500)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(control<PaneSplitter>(w, "Splitter1"), &move);
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(),
             before); // nothing moves until the button is let go
    QTest::mouseRelease(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {},
                        QPoint(10, -500));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(), before); // 30 is refused
    // A drag to 100 pixels is applied on release; Esc cancels another.
    QTest::mousePress(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {}, QPoint(10, 0));
    QTest::mouseRelease(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {},
                        QPoint(10, 100 - before));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(), 100);
    QTest::mousePress(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {}, QPoint(10, 0));
    QTest::keyClick(control<PaneSplitter>(w, "Splitter1"), Qt::Key_Escape);
    QTest::mouseRelease(control<PaneSplitter>(w, "Splitter1"), Qt::LeftButton, {}, QPoint(10, 50));
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->height(), 100);
}

void TestWindow::focusOnFirstActivationAndPageChange()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTRY_COMPARE(QApplication::focusWidget(), control<SendBox>(w, "EditCliSend"));
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), control<SendBox>(w, "EditSrvSend"));
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(0);
    QCOMPARE(QApplication::focusWidget(), control<SendBox>(w, "EditCliSend"));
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
    QCOMPARE(::errorBoxText(message), shown);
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
    control<RadioGroup>(f.form(), "RadioGroupSrvProto")->SetItemIndex(1);
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QComboBox>(f.form(), "CBoxSrvConn"))
                 ->text(QAccessible::Name),
             QStringLiteral("Send Datagram to:"));
}

// What a screen reader hears from a pane is the traffic the page logged, in
// the pane's own characters: Windows-1251 decoded, lines ending at CR LF.
void TestWindow::panesReadTheirTrafficToAScreenReader()
{
    WindowFixture f;
    TForm1& w = f.form();
    logReceived(w.PartsForTests().clientPage, QStringLiteral("10.0.0.5"), 1234,
                QByteArray("ab\r\n\xC0z"));
    auto* hex = control<TBPMemo>(w, "MemoCliHex");
    auto* string = control<TBPMemo>(w, "MemoCliString");
    const QString prefix = QStringLiteral("recv from 10.0.0.5:1234-> ");
    struct Heard
    {
        TBPMemo* pane;
        QString text;
        QString secondLine;
    };
    for (const Heard& heard :
         {Heard{string, prefix + QStringLiteral("ab\r\n\u0410z\r\n"), QStringLiteral("\u0410z")},
          Heard{hex, prefix + QStringLiteral("61 62 0d 0a \r\nc0 7a \r\n"),
                QStringLiteral("c0 7a ")}}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(heard.pane);
        QVERIFY(accessible && accessible->state().readOnly);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(heard.text.size()));
        QCOMPARE(text->text(0, text->characterCount()), heard.text);
        const int second = int(heard.text.indexOf(QStringLiteral("\r\n"))) + 2;
        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(second, QAccessible::LineBoundary, &start, &end)
                     .left(heard.secondLine.size()),
                 heard.secondLine);
        QCOMPARE(start, second);

        // A selection made by the assistive tool is the pane's own.
        text->setSelection(0, 0, 4);
        QCOMPARE(heard.pane->SelText(), QByteArray("recv"));
    }
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
