// The pane's layout as a value: gutter, text area and scroll bars from the
// room and the text's figures; cells, hit-testing and scrolling into view.
#include "panes/PaneGeometry.h"

#include <QTest>

namespace {

// 7 x 12 cells, bars 15 pixels thick, a 36-pixel gutter in a 400 x 300 frame.
PaneFigures figures(qint64 lineCount, qint64 longestLine, QSize area = {400, 300},
                    int gutterSize = 36)
{
    PaneFigures f;
    f.area = area;
    f.barThickness = {15, 15};
    f.gutterSize = gutterSize;
    f.cell = CellSize{7, 12, 7};
    f.lineCount = lineCount;
    f.longestLine = longestLine;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(PaneFigures)
Q_DECLARE_METATYPE(ScrollOffsets)
Q_DECLARE_METATYPE(LineColumn)

class TestPaneGeometry : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void cellsAndHits_data();
    void cellsAndHits();
    void scrollingIntoView_data();
    void scrollingIntoView();
    void offsetsStayInRange();
};

void TestPaneGeometry::layout_data()
{
    QTest::addColumn<PaneFigures>("in");
    QTest::addColumn<int>("gutter");
    QTest::addColumn<QSize>("textArea");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("horizontal");

    // 25 rows of 12 pixels; a line of n bytes needs 2 + 7 (n + 1) pixels.
    QTest::newRow("empty") << figures(1, 0) << 36 << QSize(364, 300) << false << false;
    QTest::newRow("rows full") << figures(25, 50) << 36 << QSize(364, 300) << false << false;
    QTest::newRow("a line more") << figures(26, 0) << 36 << QSize(349, 300) << true << false;
    QTest::newRow("a column more") << figures(1, 51) << 36 << QSize(364, 285) << false << true;
    QTest::newRow("too wide beside the vertical bar")
        << figures(30, 50) << 36 << QSize(349, 285) << true << true;
    QTest::newRow("too tall above the horizontal bar")
        << figures(24, 51) << 36 << QSize(349, 285) << true << true;
    // The gutter holds the largest number the view can show, at the end.
    QTest::newRow("four digits") << figures(9'999, 0) << 36 << QSize(349, 300) << true << false;
    QTest::newRow("five digits") << figures(10'000, 0) << 39 << QSize(346, 300) << true << false;
    QTest::newRow("a part row numbers one more")
        << figures(9'999, 0, {400, 305}) << 39 << QSize(346, 305) << true << false;
    QTest::newRow("six digits") << figures(151'456, 0) << 46 << QSize(339, 300) << true << false;
    QTest::newRow("gutter wider than its numbers")
        << figures(10'000, 0, {400, 300}, 60) << 60 << QSize(325, 300) << true << false;
    QTest::newRow("no gutter") << figures(151'456, 0, {400, 300}, 0) << 0 << QSize(385, 300) << true
                               << false;
    // A time column of 88 pixels comes on top of the numbers' width.
    const auto timed = [](PaneFigures f) {
        f.timeColumn = 88;
        return f;
    };
    QTest::newRow("times beside the numbers")
        << timed(figures(10'000, 0)) << 39 + 88 << QSize(346 - 88, 300) << true << false;
    QTest::newRow("times push a line past the bar")
        << timed(figures(1, 39)) << 36 + 88 << QSize(364 - 88, 285) << false << true;
    QTest::newRow("times without line numbers")
        << timed(figures(1, 0, {400, 300}, 0)) << 88 << QSize(312, 300) << false << false;
}

void TestPaneGeometry::layout()
{
    QFETCH(PaneFigures, in);
    QFETCH(int, gutter);
    QFETCH(QSize, textArea);
    QFETCH(bool, vertical);
    QFETCH(bool, horizontal);
    const PaneGeometry geometry(in);
    QCOMPARE(geometry.gutterWidth(), gutter);
    QCOMPARE(geometry.textArea(), textArea);
    QCOMPARE(geometry.verticalBar(), vertical);
    QCOMPARE(geometry.horizontalBar(), horizontal);
    // Each bar shows exactly when its range has room to scroll.
    QCOMPARE(geometry.verticalMax() > 0, vertical);
    QCOMPARE(geometry.horizontalMax() > 0, horizontal);
    QCOMPARE(geometry.visibleRows(), textArea.height() / 12);
    QCOMPARE(geometry.visibleColumns(), textArea.width() / 7);
}

void TestPaneGeometry::cellsAndHits_data()
{
    QTest::addColumn<ScrollOffsets>("offsets");
    QTest::addColumn<LineColumn>("cell");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("top left") << ScrollOffsets{0, 0} << LineColumn{0, 0} << QRect(2, 0, 7, 12);
    QTest::newRow("scrolled") << ScrollOffsets{10, 14} << LineColumn{12, 3} << QRect(9, 24, 7, 12);
    QTest::newRow("scrolled past the margin")
        << ScrollOffsets{0, 702} << LineColumn{5, 100} << QRect(0, 60, 7, 12);
}

// A cell's rectangle, and the point in its middle hits it again.
void TestPaneGeometry::cellsAndHits()
{
    QFETCH(ScrollOffsets, offsets);
    QFETCH(LineColumn, cell);
    QFETCH(QRect, rect);
    const PaneGeometry geometry(figures(1000, 1000));
    QCOMPARE(geometry.cellRect(offsets, cell), rect);
    QCOMPARE(geometry.columnX(offsets, cell.column), rect.left());
    QCOMPARE(geometry.cellAt(offsets, rect.center()), cell);
    // The nearest boundary: the right half of a cell is the next column.
    QCOMPARE(geometry.cellAt(offsets, rect.topRight()), (LineColumn{cell.line, cell.column + 1}));
}

void TestPaneGeometry::scrollingIntoView_data()
{
    QTest::addColumn<ScrollOffsets>("from");
    QTest::addColumn<LineColumn>("cell");
    QTest::addColumn<ScrollOffsets>("to");

    // 1000 lines of up to 1000 bytes: both bars, 23 rows, 349 pixels wide.
    QTest::newRow("in view") << ScrollOffsets{50, 0} << LineColumn{60, 10} << ScrollOffsets{50, 0};
    QTest::newRow("below: last row")
        << ScrollOffsets{0, 0} << LineColumn{100, 0} << ScrollOffsets{78, 0};
    QTest::newRow("above: first row")
        << ScrollOffsets{50, 0} << LineColumn{5, 0} << ScrollOffsets{5, 0};
    QTest::newRow("right: last cell whole")
        << ScrollOffsets{0, 0} << LineColumn{0, 100} << ScrollOffsets{0, 360};
    QTest::newRow("left: first cell after the margin")
        << ScrollOffsets{0, 360} << LineColumn{0, 10} << ScrollOffsets{0, 70};
    QTest::newRow("line start: back to the margin")
        << ScrollOffsets{0, 360} << LineColumn{0, 0} << ScrollOffsets{0, 0};
}

void TestPaneGeometry::scrollingIntoView()
{
    QFETCH(ScrollOffsets, from);
    QFETCH(LineColumn, cell);
    QFETCH(ScrollOffsets, to);
    const PaneGeometry geometry(figures(1000, 1000));
    QCOMPARE(geometry.visibleRows(), 23);
    QCOMPARE(geometry.showing(from, cell), to);
    const QRect shown = geometry.cellRect(to, cell);
    QVERIFY(QRect(QPoint(0, 0), geometry.textArea()).contains(shown));
}

void TestPaneGeometry::offsetsStayInRange()
{
    const PaneGeometry geometry(figures(1000, 1000));
    QCOMPARE(geometry.verticalMax(), 1000 - 23);
    QCOMPARE(geometry.horizontalMax(), 2 + 1001 * 7 - 349);
    QCOMPARE(geometry.clamped({5000, 99'999}),
             (ScrollOffsets{geometry.verticalMax(), geometry.horizontalMax()}));
    QCOMPARE(geometry.clamped({-5, -3}), (ScrollOffsets{0, 0}));

    // Points off the text land on its nearest line and at a line's start.
    QCOMPARE(geometry.cellAt({0, 0}, QPoint(-20, -5)), (LineColumn{0, 0}));
    QCOMPARE(geometry.cellAt({990, 0}, QPoint(5, 500)), (LineColumn{999, 0}));
    // A line far below the view keeps its rectangle's row in range.
    QVERIFY(geometry.cellRect({0, 0}, {qint64(1) << 40, 0}).top() > 0);
}

QTEST_MAIN(TestPaneGeometry)
#include "tst_panegeometry.moc"
