// The log pane as a widget: text operations, selection, the gutter and the
// scroll-bar notifications, driven by real mouse and key events and checked
// on the rendered pane.
#include "panes/BPMemo.h"
#include "panes/CellChars.h"
#include "support/ScrollBarPart.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text;
}

// Returns a pane that has been shown but perhaps not yet exposed or laid out. Tests that use the
// mouse, the focus or the bars' ranges wait for that themselves.
std::unique_ptr<TBPMemo> shownPane(const QByteArray& text, QSize size = {400, 300})
{
    auto memo = std::make_unique<TBPMemo>();
    memo->resize(size);
    memo->SetGutterSize(36);
    memo->SetText(text);
    memo->show();
    return memo;
}

// The action codes a pane raised, each with the position it reported then.
struct ScrollLog
{
    explicit ScrollLog(TBPMemo& memo)
    {
        QObject::connect(&memo, &TBPMemo::OnVericalScroll, &memo, [this, &memo](int code) {
            codes.append(code);
            // Read inside the handler, so the log tells where the view stood when the signal was
            // raised, not where it came to rest.
            positions.append(memo.ScrollPos());
        });
    }
    QList<int> codes;
    QList<qint64> positions;
};

// The gutter is a child widget found by its object name, so the name here has to match the one the
// pane gives it. Grabbing renders the widget itself and does not depend on what the screen shows.
QImage gutterImage(TBPMemo& memo)
{
    return memo.findChild<QWidget*>(QStringLiteral("GutterBox"))->grab().toImage();
}

// Cuts out the strip of one text row, counted from the top of the gutter: with a font height of
// 15, row 3 covers y 45 to 59.
QImage gutterRow(TBPMemo& memo, int row)
{
    const QImage gutter = gutterImage(memo);
    const int h = memo.FontHeight();
    return gutter.copy(0, row * h, gutter.width(), h);
}

// Asks for an exact match, which suits filled areas such as the highlight behind a selection.
bool hasColor(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) return true;
    return false;
}

// Whether some pixel is near the colour: glyph edges are blended, so text
// seldom leaves a pixel of exactly its colour.
bool hasInk(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 99. Against black, a blended (90, 90, 90) counts as
            // ink, while the pale gutter background (255, 255, 225) does not.
            if (std::abs(c.red() - color.red()) < 100 &&
                std::abs(c.green() - color.green()) < 100 &&
                std::abs(c.blue() - color.blue()) < 100)
                return true;
        }
    return false;
}

// Columns of the image holding anything but the background, as [first, last].
QPair<int, int> inkColumns(const QImage& image, const QColor& background)
{
    // Both stay -1 when the image is blank, and callers test for that. The columns are scanned
    // from the left and left at their first differing pixel, so the last one to be recorded is the
    // rightmost.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).rgb() != background.rgb()) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// Each test makes a pane of its own and the class keeps no fields. The clipboard and the keyboard
// focus are shared by the whole process, so the tests that need them set them up first.
class TestBPMemo : public QObject
{
    Q_OBJECT

private slots:
    void cellCharacters_data();
    void cellCharacters();
    void addLine_data();
    void addLine();
    void selLength_data();
    void selLength();
    void setTextResetsCaretAndView();
    void textIsCutAtNul();
    void appendKeepsViewAndScrollToEndFollows();
    void gutterNumbersFollowFirstVisibleLine();
    void gutterAndBackgroundColours();
    void gutterSizeMovesTextEdge();
    void gutterWidensForLongNumbers();
    void longLineDoesNotWrap();
    void textAreaFollowsTheBarsStyle();
    void barClicksRaiseActionCodes_data();
    void barClicksRaiseActionCodes();
    void thumbDragRaisesTrackPositionEnd();
    void viewMovesRaiseWhatTheHandDid_data();
    void viewMovesRaiseWhatTheHandDid();
    void mouseAndKeysSelect();
    void selectionShownOnlyWithFocus();
    void copyPutsCharactersOnClipboard();
    void accessibleAsReadOnlyText();
};

void TestBPMemo::cellCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("shown");

    QTest::newRow("letter") << 0x41 << 0x41;
    QTest::newRow("space") << 0x20 << 0x20;
    // The control bytes here are shown as visible symbols at 0x2400 plus the byte, so TAB, 0x09,
    // becomes 0x2409. DEL does not follow that sum and has the symbol 0x2421.
    QTest::newRow("NUL") << 0x00 << 0x2400;
    QTest::newRow("TAB") << 0x09 << 0x2409;
    QTest::newRow("lone LF") << 0x0A << 0x240A;
    QTest::newRow("lone CR") << 0x0D << 0x240D;
    QTest::newRow("unit separator") << 0x1F << 0x241F;
    QTest::newRow("DEL") << 0x7F << 0x2421;
    // The upper bytes are read as in Windows-1251. From 0xC0 on the letters run in step with
    // Unicode: 0xFF is 0x3F further, and 0x0410 + 0x3F is 0x044F.
    QTest::newRow("Cyrillic A") << 0xC0 << 0x0410;
    QTest::newRow("Cyrillic ya") << 0xFF << 0x044F;
}

void TestBPMemo::cellCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, shown);
    QCOMPARE(cellChar(static_cast<unsigned char>(byte)).unicode(), shown);
}

// Text that is empty or ends in CR LF gets the line followed by CR LF. Any other text first gets a
// CR LF to end its last line, and then the new line is left open.
void TestBPMemo::addLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("after a line end")
        << QByteArray("x\r\n") << QByteArray("abc") << QByteArray("x\r\nabc\r\n");
    QTest::newRow("without a line end")
        << QByteArray("x") << QByteArray("abc") << QByteArray("x\r\nabc");
    QTest::newRow("empty pane") << QByteArray() << QByteArray("abc") << QByteArray("abc\r\n");
    QTest::newRow("empty line, empty pane") << QByteArray() << QByteArray() << QByteArray("\r\n");
    // A CR by itself does not end a line, so a full CR LF is put after it: "x\r" and "a" become
    // "x\r", "\r\n", "a".
    QTest::newRow("lone CR is no line end")
        << QByteArray("x\r") << QByteArray("a") << QByteArray("x\r\r\na");
}

void TestBPMemo::addLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, after);

    // The pane first holds a longer text, so the row's text has to replace an existing one.
    auto memo = shownPane(numberedLines(100));
    memo->SetText(before);
    memo->AddLine(line);
    QCOMPARE(memo->Text(), after);
    // AddLine leaves the caret at the very end, with nothing selected.
    QCOMPARE(memo->SelStart(), after.size());
    QCOMPARE(memo->SelLength(), 0);
}

// The rows refer to a text of 15 bytes: ten digits, CR LF as two, and "abc". Both ends are held
// within 0 and 15.
void TestBPMemo::selLength_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("selStart");
    QTest::addColumn<QByteArray>("selText");

    QTest::newRow("forwards") << qint64(2) << qint64(4) << qint64(2) << QByteArray("2345");
    QTest::newRow("backwards") << qint64(6) << qint64(-3) << qint64(3) << QByteArray("345");
    // 13 + 10 is 23, held to 15, which leaves the two bytes "bc".
    QTest::newRow("past the end") << qint64(13) << qint64(10) << qint64(13) << QByteArray("bc");
    // 2 - 5 is -3, held to 0, so the selection is the bytes 0 and 1.
    QTest::newRow("before the start") << qint64(2) << qint64(-5) << qint64(0) << QByteArray("01");
    // The start of 50 is held to 15 before the length counts, so going back 2 gives 13.
    QTest::newRow("start past the end")
        << qint64(50) << qint64(-2) << qint64(13) << QByteArray("bc");
    QTest::newRow("across CR LF") << qint64(9) << qint64(3) << qint64(9) << QByteArray("9\r\n");
}

void TestBPMemo::selLength()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, selStart);
    QFETCH(QByteArray, selText);

    auto memo = shownPane("0123456789\r\nabc");
    // Setting the start drops any selection, so it has to come before the length, which extends
    // from there.
    memo->SetSelStart(start);
    QCOMPARE(memo->SelLength(), 0);
    memo->SetSelLength(length);
    // SelStart is the lower end, also when the length was negative: 6 with -3 reads back as 3 and
    // length 3.
    QCOMPARE(memo->SelStart(), selStart);
    QCOMPARE(memo->SelLength(), selText.size());
    QCOMPARE(memo->SelText(), selText);
}

void TestBPMemo::setTextResetsCaretAndView()
{
    auto memo = shownPane(numberedLines(200) + QByteArray(500, 'w'));
    // A caret 400 characters into the long last line, out of view both ways, makes the pane scroll
    // down and to the right, so there is a view to reset.
    memo->SetSelStart(memo->LineIndex(200) + 400);
    memo->SetSelLength(3);
    QTRY_VERIFY(memo->horizontalScrollBar()->value() > 0);
    QVERIFY(memo->ScrollPos() > 0);

    // The same text again changes nothing.
    memo->SetText(memo->Text());
    // If the selection had been reset by the equal text, these would read 0.
    QCOMPARE(memo->SelStart(), memo->LineIndex(200) + 400);
    QCOMPARE(memo->SelLength(), 3);

    memo->SetText(numberedLines(150));
    QCOMPARE(memo->SelStart(), 0);
    QCOMPARE(memo->SelLength(), 0);
    QCOMPARE(memo->ScrollPos(), 0);
    QCOMPARE(memo->FirstVisibleLine(), 0);
    // ScrollPos is right at once, while the bars are brought up to date later; the bar therefore
    // gets a wait where the figures above have none.
    QTRY_COMPARE(memo->verticalScrollBar()->value(), 0);
    QCOMPARE(memo->horizontalScrollBar()->value(), 0);
}

void TestBPMemo::textIsCutAtNul()
{
    TBPMemo memo;
    // The length must be given: built from the bare literal, the array would itself end at the NUL
    // and the cut would not be tested.
    memo.SetText(QByteArray("ab\0cd", 5));
    QCOMPARE(memo.Text(), QByteArray("ab"));
    // Each argument is cut by itself, so the "x" joins the "ab" and the rest of both is gone.
    memo.AppendText(QByteArray("x\0y", 3));
    QCOMPARE(memo.Text(), QByteArray("abx"));
    // "abx" has no line end, so AddLine puts CR LF in front of the "q".
    memo.AddLine(QByteArray("q\0z", 3));
    QCOMPARE(memo.Text(), QByteArray("abx\r\nq"));
}

void TestBPMemo::appendKeepsViewAndScrollToEndFollows()
{
    auto memo = shownPane(numberedLines(10));
    memo->SetSelStart(3);
    memo->SetSelLength(4);
    // Appending far more than a page must move neither the selection nor the view.
    memo->AppendText(numberedLines(300));
    QCOMPARE(memo->SelStart(), 3);
    QCOMPARE(memo->SelLength(), 4);
    QCOMPARE(memo->ScrollPos(), 0);

    memo->ScrollToEnd();
    const qint64 lines = memo->LineCount();
    // 10 and 300 numbered lines, and the empty one after the last CR LF.
    QCOMPARE(lines, 311);
    // Whole rows only; a row cut off at the bottom does not count.
    const int rows = memo->viewport()->height() / memo->FontHeight();
    // The figures are exact at once, before the bars catch up.
    QCOMPARE(memo->SelStart(), memo->TextLength());
    // The range ends at the index of the last line, 310, although the view cannot go that far.
    // With 20 rows it stops at 311 - 20 = 291, which is also the bar's maximum.
    QCOMPARE(memo->ScrollRangeMax(), lines - 1);
    QCOMPARE(memo->ScrollPos(), lines - rows);
    // At the end, the lines below the top one fit in the pane's height: with 20 rows, 310 - 291 =
    // 19.
    QVERIFY(memo->height() / memo->FontHeight() >= memo->ScrollRangeMax() - memo->ScrollPos());
    QTRY_COMPARE(memo->verticalScrollBar()->maximum(), lines - rows);
    QCOMPARE(memo->verticalScrollBar()->value(), lines - rows);
}

void TestBPMemo::gutterNumbersFollowFirstVisibleLine()
{
    const QByteArray text = numberedLines(100);
    // Serves as the reference: tall enough to show, without scrolling, the rows the other panes
    // are compared with.
    auto tall = shownPane(text, {400, 700}); // shows line 41 on row 40
    auto scrolled = shownPane(text);
    auto empty = shownPane({});
    QVERIFY(QTest::qWaitForWindowExposed(scrolled.get()));
    QTRY_VERIFY(scrolled->verticalScrollBar()->maximum() >= 40);

    const QImage topBefore = gutterRow(*scrolled, 0);
    scrolled->verticalScrollBar()->setValue(40);
    QCOMPARE(scrolled->FirstVisibleLine(), 40);
    // Both strips show the number 41, once scrolled to the top and once at its place in the tall
    // pane.
    QCOMPARE(gutterRow(*scrolled, 0), gutterRow(*tall, 40));
    // This and the next check rule out a pass by images that are equal because the gutter did not
    // change or was blank.
    QVERIFY(gutterRow(*scrolled, 0) != topBefore);
    QVERIFY(hasInk(gutterRow(*scrolled, 0), Qt::black));

    // Numbers go down the whole gutter, with or without text beside them.
    const int rows = gutterImage(*empty).height() / empty->FontHeight();
    QVERIFY(rows > 10);
    for (int row = 0; row < rows; ++row) {
        QCOMPARE(gutterRow(*empty, row), gutterRow(*tall, row));
        QVERIFY(hasInk(gutterRow(*empty, row), Qt::black));
    }
}

void TestBPMemo::gutterAndBackgroundColours()
{
    auto memo = shownPane("abc");
    QCOMPARE(memo->GutterColor(), QColor(0xFF, 0xFF, 0xE1));
    QCOMPARE(memo->GutterTextColor(), QColor(Qt::black));
    // Column 1 is sampled because it is at the gutter's edge, where the background is expected
    // rather than a digit.
    QCOMPARE(gutterImage(*memo).pixelColor(1, 100), QColor(0xFF, 0xFF, 0xE1));

    memo->SetGutterColor(QColor(0, 255, 255));
    memo->SetGutterTextColor(QColor(0, 0, 255));
    memo->SetColor(QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(memo->Color(), QColor(0xC0, 0xC0, 0xC0));

    const QImage pane = memo->grab().toImage();
    const QWidget* gutter = memo->findChild<QWidget*>(QStringLiteral("GutterBox"));
    // This image is of the whole pane, so the gutter's own offset has to be added to the point.
    QCOMPARE(pane.pixelColor(gutter->x() + 1, gutter->y() + 100), QColor(0, 255, 255));
    const QRect view = memo->viewport()->geometry();
    // A few pixels in from the bottom right corner, far from the short text.
    QCOMPARE(pane.pixelColor(view.right() - 5, view.bottom() - 5), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(hasInk(gutterImage(*memo), QColor(0, 0, 255)));
    // Blue on cyan keeps the blue channel at 255 even where glyph edges are blended, so a dark
    // pixel here could only come from numbers still drawn in black.
    QVERIFY(!hasInk(gutterImage(*memo), Qt::black));
}

void TestBPMemo::gutterSizeMovesTextEdge()
{
    auto memo = shownPane("WWWW");
    // inkColumns compares with an exact background, so the text area gets a known one.
    memo->SetColor(Qt::white);
    // Looks for ink in one text row from the gutter's right edge on, then adds that edge back, so
    // the result is in the pane's coordinates and can be compared between gutter widths.
    const auto textInk = [&] {
        const QImage pane = memo->grab().toImage();
        const QWidget* gutter = memo->findChild<QWidget*>(QStringLiteral("GutterBox"));
        const int left = gutter->geometry().right() + 1;
        const QImage row = pane.copy(left, memo->viewport()->y(), 200, memo->FontHeight());
        return left + inkColumns(row, Qt::white).first;
    };

    const int left = memo->contentsRect().left();
    QCOMPARE(memo->viewport()->x(), left + 36);
    const int inkAt36 = textInk();
    QVERIFY(inkAt36 >= left + 36);

    memo->SetGutterSize(60);
    QCOMPARE(memo->viewport()->x(), left + 60);
    // The text moves by just what the gutter gained, 60 - 36 = 24 pixels.
    QCOMPARE(textInk(), inkAt36 + 24);
}

void TestBPMemo::gutterWidensForLongNumbers()
{
    auto memo = shownPane(numberedLines(150'000));
    memo->SetColor(Qt::white);
    memo->ScrollToEnd();
    QTRY_COMPARE(memo->verticalScrollBar()->value(), memo->ScrollPos());
    QWidget* gutter = memo->findChild<QWidget*>(QStringLiteral("GutterBox"));

    // The number of the last line of text ("line 149999"), as the gutter
    // shows it and drawn on its own.
    const int row = int(memo->LineCount() - 2 - memo->ScrollPos());
    const QImage shown = gutterRow(*memo, row);
    const QColor background = memo->GutterColor();
    // Numbering starts at 1, so index 149999 is shown as 150000.
    const QString number = QString::number(memo->LineCount() - 1);
    // The reference has room to spare on both sides. Only the widths of the ink are compared,
    // since the number stands at another x here.
    QImage whole(200, shown.height(), QImage::Format_RGB32);
    whole.fill(background);
    QPainter painter(&whole);
    painter.setFont(memo->font());
    painter.drawText(20, shown.height() - 2, number);
    painter.end();
    const auto shownInk = inkColumns(shown, background);
    const auto wholeInk = inkColumns(whole, background);
    QVERIFY(shownInk.first > 0);
    // A digit cut off by a narrow gutter would make the shown ink narrower than the reference.
    QCOMPARE(shownInk.second - shownInk.first, wholeInk.second - wholeInk.first);
    // The gutter on screen has grown, while GutterSize still tells the size that was set.
    QVERIFY(gutter->width() > memo->GutterSize());

    // The text moves right with it: its first cell starts just right of the gutter.
    QCOMPARE(memo->viewport()->x(), gutter->geometry().right() + 1);
    const QImage text = memo->grab().toImage().copy(
        memo->viewport()->x(), memo->viewport()->y() + row * memo->FontHeight(), 100,
        memo->FontHeight());
    const int firstInk = inkColumns(text, Qt::white).first;
    const int cell = QFontMetrics(memo->font()).horizontalAdvance(QLatin1Char('W'));
    // The first ink has to fall within the first cell, allowing a margin of 2 pixels and the blank
    // part of the glyph's own cell.
    QVERIFY(firstInk >= 0 && firstInk <= 2 + cell);
}

// The bars' size is kept between appends; a new style must still reach it,
// or the last columns would hide under a wider bar.
void TestBPMemo::textAreaFollowsTheBarsStyle()
{
    // Inside a window, as in the program: a style does not resize the pane.
    QWidget window;
    window.resize(420, 320);
    auto* memo = new TBPMemo(&window);
    memo->setGeometry(10, 10, 400, 300);
    // The 500 letters overflow the width, so the horizontal bar has a range to measure by, and the
    // 200 lines bring in the vertical bar.
    memo->SetText(numberedLines(200) + QByteArray(500, 'w'));
    window.show();
    QScrollBar* bar = memo->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const int before = bar->maximum();
    const int oldWidth = memo->verticalScrollBar()->sizeHint().width();
    memo->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 60px; }"));
    QCOMPARE(memo->verticalScrollBar()->sizeHint().width(), 60);
    // What the wider bar takes from the text area is added to the horizontal range: from 16 to 60
    // pixels, the maximum grows by 44.
    QTRY_COMPARE(bar->maximum(), before + 60 - oldWidth);
    // An append must go by the new width and not bring back the earlier one.
    memo->AppendText("more\r\n");
    QTRY_COMPARE(bar->maximum(), before + 60 - oldWidth);
}

void TestBPMemo::longLineDoesNotWrap()
{
    // One line of 3003 characters without a line end, so any second row could only come from
    // wrapping.
    auto memo = shownPane(QByteArray(3000, 'x') + "END");
    memo->SetColor(Qt::white);
    QScrollBar* bar = memo->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(memo->LineCount(), 1);
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    const QImage gutterBefore = gutterRow(*memo, 0);

    QSignalSpy spy(memo.get(), &TBPMemo::OnHorizontalScroll);
    // Acts on the bar as a user would, which is what raises the pane's signal.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // value(0) gives an empty value when nothing was raised, so a missing signal fails this
    // comparison instead of reading out of range.
    QCOMPARE(spy.value(0).value(0).toInt(), int(SbBottom));
    QCOMPARE(bar->value(), bar->maximum());

    // The line's end is in view at the right, nothing runs on to row 2.
    const QImage view = memo->viewport()->grab().toImage();
    const int h = memo->FontHeight();
    const int cell = QFontMetrics(memo->font()).horizontalAdvance(QLatin1Char('W'));
    const auto firstRow = inkColumns(view.copy(0, 0, view.width(), h), Qt::white);
    // The last glyph must end within three cells of the right edge, which leaves room for a
    // margin.
    QVERIFY(firstRow.second > view.width() - 3 * cell);
    QCOMPARE(inkColumns(view.copy(0, h, view.width(), view.height() - h), Qt::white).first, -1);
    QCOMPARE(memo->FirstVisibleLine(), 0);
    QCOMPARE(gutterRow(*memo, 0), gutterBefore);
}

void TestBPMemo::barClicksRaiseActionCodes_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<int>("code");
    // The page step depends on the window and the font, so a row cannot state it; the test works
    // it out when it runs.
    QTest::addColumn<int>("rowsMoved"); // 0 stands for one page

    QTest::newRow("arrow down") << int(QStyle::SC_ScrollBarAddLine) << 0 << int(SbLineDown) << 1;
    QTest::newRow("arrow up") << int(QStyle::SC_ScrollBarSubLine) << 50 << int(SbLineUp) << -1;
    QTest::newRow("trough below") << int(QStyle::SC_ScrollBarAddPage) << 0 << int(SbPageDown) << 0;
    QTest::newRow("trough above") << int(QStyle::SC_ScrollBarSubPage) << 50 << int(SbPageUp) << 0;
}

void TestBPMemo::barClicksRaiseActionCodes()
{
    QFETCH(int, control);
    QFETCH(int, startLine);
    QFETCH(int, code);
    QFETCH(int, rowsMoved);

    auto memo = shownPane(numberedLines(200));
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QScrollBar* bar = memo->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 100);
    // Done before the log is attached, so this move leaves no entry.
    bar->setValue(startLine);
    QCOMPARE(memo->ScrollPos(), startLine);

    ScrollLog log(*memo);
    // The click goes to the middle of the part where the current style places it, which requires
    // the bar to be visible and laid out.
    const QRect area = ScrollBarPart(bar, QStyle::SubControl(control));
    QVERIFY(!area.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, area.center());

    const int expectedPos =
        startLine + (rowsMoved ? rowsMoved : (code == SbPageDown ? 1 : -1) * bar->pageStep());
    // One click raises its own code and then the end of the scroll.
    QCOMPARE(log.codes, QList<int>({code, SbEndScroll}));
    // The handler already sees the view where the action put it.
    QCOMPARE(log.positions, QList<qint64>({expectedPos, expectedPos}));
    QCOMPARE(memo->ScrollPos(), expectedPos);

    // The call raises one more end code, the third entry in all.
    memo->SendEndScroll();
    QCOMPARE(log.codes.last(), int(SbEndScroll));
    QCOMPARE(log.codes.size(), 3);
}

void TestBPMemo::thumbDragRaisesTrackPositionEnd()
{
    auto memo = shownPane(numberedLines(200));
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QScrollBar* bar = memo->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 100);

    ScrollLog log(*memo);
    const QPoint grip = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    // Four moves of 15 pixels each; the release is at the last of these points, so it adds no
    // further movement.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(bar, grip + QPoint(0, 15 * step));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, 60));

    // How many track codes the moves yield is left open, but there has to be at least one before
    // the closing pair.
    QVERIFY(log.codes.size() >= 3);
    QCOMPARE(log.codes.mid(log.codes.size() - 2), QList<int>({SbThumbPosition, SbEndScroll}));
    // Everything before the last two codes must be tracking.
    for (int i = 0; i < log.codes.size() - 2; ++i)
        QCOMPARE(log.codes[i], int(SbThumbTrack));
    QVERIFY(memo->ScrollPos() > 0);
    QCOMPARE(log.positions.last(), memo->ScrollPos());
    QCOMPARE(bar->value(), memo->ScrollPos());
}

// Names the move a row asks for. The rows carry it as an int, and the switch in the test carries
// it out.
enum ViewMove { Wheel, PageDownKey, ShiftPageDownKey, CtrlEndKey, ScrollToEndCall, SelLengthCall };

void TestBPMemo::viewMovesRaiseWhatTheHandDid_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<QList<int>>("codes");
    // The user's hand moving the view down is told as a line step; a key
    // that does not select also ends its scroll, and so does Ctrl+End: the
    // ways back to the end.
    QTest::newRow("wheel, short of the end") << int(Wheel) << QList<int>{SbLineDown};
    QTest::newRow("page down key") << int(PageDownKey) << QList<int>{SbEndScroll};
    QTest::newRow("shift+page down key") << int(ShiftPageDownKey) << QList<int>{SbLineDown};
    QTest::newRow("ctrl+end") << int(CtrlEndKey) << QList<int>{SbEndScroll};
    // The program's own moves raise nothing.
    QTest::newRow("scroll to end") << int(ScrollToEndCall) << QList<int>{};
    QTest::newRow("selection scrolled into view") << int(SelLengthCall) << QList<int>{};
}

void TestBPMemo::viewMovesRaiseWhatTheHandDid()
{
    QFETCH(int, move);
    QFETCH(QList<int>, codes);

    auto memo = shownPane(numberedLines(200));
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QTRY_VERIFY(memo->verticalScrollBar()->maximum() > 100);
    // The spies are attached after the pane is shown and its bar has a range, so signals from the
    // layout are not counted.
    QSignalSpy vertical(memo.get(), &TBPMemo::OnVericalScroll);
    QSignalSpy horizontal(memo.get(), &TBPMemo::OnHorizontalScroll);

    switch (move) {
    case Wheel: {
        const QPoint at = memo->viewport()->rect().center();
        // An angle of -120 is one notch of a wheel turned towards the user, which moves the view
        // down.
        QWheelEvent wheel(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &wheel);
        break;
    }
    case PageDownKey:
        QTest::keyClick(memo.get(), Qt::Key_PageDown);
        break;
    case ShiftPageDownKey:
        QTest::keyClick(memo.get(), Qt::Key_PageDown, Qt::ShiftModifier);
        break;
    case CtrlEndKey:
        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        break;
    case ScrollToEndCall:
        memo->ScrollToEnd();
        break;
    case SelLengthCall:
        memo->SetSelStart(memo->LineIndex(150));
        memo->SetSelLength(4);
        break;
    }
    // Without a real move, the rows that expect no signal would pass for nothing.
    QVERIFY(memo->ScrollPos() > 0);
    // The wait also runs the event loop, so a signal raised while the bar catches up would be
    // counted as well.
    QTRY_COMPARE(memo->verticalScrollBar()->value(), memo->ScrollPos());
    QList<int> raised;
    for (const QList<QVariant>& signal : vertical)
        raised << signal.first().toInt();
    QCOMPARE(raised, codes);
    QCOMPARE(horizontal.count(), 0);
}

void TestBPMemo::mouseAndKeysSelect()
{
    auto memo = shownPane("first line\r\nsecond\r\nthird line here");
    QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
    QWidget* view = memo->viewport();
    const int h = memo->FontHeight();
    // Aims at the middle of a row, so rounding at the row's edge cannot pick its neighbour.
    const auto rowPoint = [&](int row, int x) { return QPoint(x, row * h + h / 2); };

    // Past the end of a line puts the caret at that line's end.
    QTest::mouseClick(view, Qt::LeftButton, {}, rowPoint(1, 350));
    QCOMPARE(memo->SelStart(), memo->LineIndex(1) + 6);
    QCOMPARE(memo->SelLength(), 0);

    // Shift keeps the anchor at the end of "second" and moves the caret to 0, so the selection
    // runs backwards.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, rowPoint(0, 0));
    QCOMPARE(memo->SelStart(), 0);
    QCOMPARE(memo->SelText(), QByteArray("first line\r\nsecond"));

    // Dragging up from the start of one line to the start of the one before takes in its text and
    // its CR LF.
    QTest::mousePress(view, Qt::LeftButton, {}, rowPoint(2, 0));
    QTest::mouseMove(view, rowPoint(1, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, rowPoint(1, 0));
    QCOMPARE(memo->SelText(), QByteArray("second\r\n"));

    // The caret goes to 0, then to column 1, then down to column 1 of the next line, which selects
    // the first line and the "s".
    QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(memo.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(memo->SelText(), QByteArray("first line\r\ns"));
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(memo->SelText(), QByteArray("first line\r\nsecond"));
    // Without Shift the selection is dropped and the caret steps left from its own end: from
    // column 6 to column 5, not to the start of the selection.
    QTest::keyClick(memo.get(), Qt::Key_Left);
    QCOMPARE(memo->SelLength(), 0);
    QCOMPARE(memo->SelStart(), memo->LineIndex(1) + 5);

    QTest::keyClick(memo.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo->SelLength(), memo->TextLength());
    const QByteArray before = memo->Text();
    // Typing and Delete would replace or remove the whole selected text if the pane took input.
    QTest::keyClicks(memo.get(), "zz");
    QTest::keyClick(memo.get(), Qt::Key_Delete);
    QCOMPARE(memo->Text(), before);
}

void TestBPMemo::selectionShownOnlyWithFocus()
{
    auto memo = shownPane("selected text");
    // The window must be active before the focus can be moved back and forth reliably.
    QVERIFY(QTest::qWaitForWindowActive(memo.get()));
    memo->SelectAll();
    const QColor highlight = memo->palette().color(QPalette::Highlight);

    memo->clearFocus();
    QTRY_VERIFY(!memo->hasFocus());
    // The text is still selected here; just its highlight must be gone while the focus is
    // elsewhere.
    QVERIFY(!hasColor(memo->viewport()->grab().toImage(), highlight));

    memo->Focus();
    QTRY_VERIFY(memo->hasFocus());
    QVERIFY(hasColor(memo->viewport()->grab().toImage(), highlight));
}

void TestBPMemo::copyPutsCharactersOnClipboard()
{
    auto memo = shownPane(QByteArray("ab\t\xC0\xE1\r\nz"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A marker that shows whether the copy without a selection touches the clipboard.
    clipboard->setText(QStringLiteral("untouched"));

    memo->CopyToClipboard(); // nothing selected
    QCOMPARE(clipboard->text(), QStringLiteral("untouched"));

    memo->SelectAll();
    memo->CopyToClipboard();
    // The copy holds the characters themselves: a real tab rather than the symbol drawn for it,
    // and the bytes 0xC0 and 0xE1 as the Cyrillic letters they show.
    QCOMPARE(clipboard->text(), QStringLiteral("ab\t\u0410\u0431\r\nz"));

    // Bytes 1 and 2 are the "b" and the tab.
    memo->SetSelStart(1);
    memo->SetSelLength(2);
    QTest::keyClick(memo.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("b\t"));
}

void TestBPMemo::accessibleAsReadOnlyText()
{
    auto memo = shownPane(QByteArray("ab\r\n\xC0z"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    // One character for each byte, with CR and LF counted separately: 2 + 2 + 2.
    QCOMPARE(text->characterCount(), 6);
    // The end offset is not included, so 2 to 6 takes in the line end and the second line, with
    // its byte given as a Cyrillic letter.
    QCOMPARE(text->text(2, 6), QStringLiteral("\r\n\u0410z"));

    int start = 0, end = 0;
    // Offset 4 is the first character after the line end, so the line found is the second, from 4
    // to 6.
    QCOMPARE(text->textAtOffset(4, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("\u0410z"));
    QCOMPARE(start, 4);
    QCOMPARE(end, 6);

    // Selected backwards from 4 to 1: the cursor is reported at the moving end, 1, while the
    // selection is given in ascending order.
    memo->SetSelStart(4);
    memo->SetSelLength(-3);
    QCOMPARE(text->cursorPosition(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(1, 4));
    // The first argument is the index of the selection, the other two are its start and end. A
    // change made through this interface must reach the pane itself.
    text->setSelection(0, 0, 2);
    QCOMPARE(memo->SelText(), QByteArray("ab"));
}

// Widgets, painting and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestBPMemo)
#include "tst_bpmemo.moc"
