// Control bytes in a real pane, grabbed from the screen: each cell shows
// its byte's name, filling the cell, in a colour of its own that reads on
// white, on a held pane's silver and on the selection; the columns after
// it stay where they were. The pictures come from tiles made for the
// screen's pixel ratio.
#include "panes/BPMemo.h"
#include "panes/ControlInk.h"
#include "panes/ControlPictures.h"
#include "panes/PaneFont.h"

#include <QTest>
#include <memory>

namespace {

// LF and CR apart, so they stay characters; W after them.
const QByteArray Controls("\n\r\t\x1b\x01\x7fW");
const QByteArray Plain("abcdefW");
constexpr int ControlCount = 6;

struct Ink
{
    int pixels = 0;
    QRect box;
    QColor strongest; // the ink pixel that stands out most from the background
};

Ink inkOf(const QImage& cell, const QColor& background)
{
    Ink ink;
    double best = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QColor pixel = cell.pixelColor(x, y);
            if (pixel.rgb() == background.rgb()) continue;
            ++ink.pixels;
            ink.box |= QRect(x, y, 1, 1);
            const double contrast = contrastRatio(pixel, background);
            if (contrast > best) {
                best = contrast;
                ink.strongest = pixel;
            }
        }
    return ink;
}

} // namespace

class TestControlPictures : public QObject
{
    Q_OBJECT

private slots:
    void controlBytesShowTheirNamesInTheirColour_data();
    void controlBytesShowTheirNamesInTheirColour();
    void tilesFollowThePixelRatio();
};

void TestControlPictures::controlBytesShowTheirNamesInTheirColour_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("selected");
    QTest::newRow("white") << false << false;
    QTest::newRow("held, silver") << true << false;
    QTest::newRow("selected") << false << true;
}

void TestControlPictures::controlBytesShowTheirNamesInTheirColour()
{
    QFETCH(bool, held);
    QFETCH(bool, selected);

    auto memo = std::make_unique<TBPMemo>();
    memo->resize(300, 80);
    memo->SetGutterSize(36);
    if (held) memo->SetColor(QColor(0xC0, 0xC0, 0xC0));
    memo->show();
    QVERIFY(QTest::qWaitForWindowActive(memo.get()));
    memo->Focus();
    QTRY_VERIFY(memo->hasFocus());
    const CellSize cell = cellMetricsFor(memo->font()).size;
    const QColor background = selected ? memo->palette().color(QPalette::Highlight) : memo->Color();
    const QColor text =
        memo->palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    const auto grabCells = [&](const QByteArray& bytes) {
        memo->SetText(bytes);
        if (selected) memo->SelectAll();
        // The caret away from the cells looked at.
        if (!selected) memo->SetSelStart(bytes.size());
        const QImage view = memo->viewport()->grab().toImage();
        QList<QImage> cells;
        for (int column = 0; column < bytes.size(); ++column)
            cells << view.copy(PaneGeometry::TextMargin + column * cell.width, 0, cell.width,
                               cell.height);
        return cells;
    };
    const QList<QImage> shown = grabCells(Controls);
    const QList<QImage> plain = grabCells(Plain);

    for (int i = 0; i < ControlCount; ++i) {
        const QByteArray name = "byte 0x" + Controls.mid(i, 1).toHex();
        for (int j = 0; j < i; ++j)
            QVERIFY2(shown[i] != shown[j],
                     name + " looks like byte 0x" + Controls.mid(j, 1).toHex());
        const Ink ink = inkOf(shown[i], background);
        const int area = cell.width * cell.height;
        QVERIFY2(ink.pixels * 4 >= area, name + ": " + QByteArray::number(ink.pixels) + " px");
        QVERIFY2(ink.box.height() * 4 >= cell.height * 3 && ink.box.width() * 10 >= cell.width * 7,
                 name);
        QVERIFY2(ink.strongest.rgb() != text.rgb(), name);
        QVERIFY2(contrastRatio(ink.strongest, background) >= 4.5,
                 name + ": " + QByteArray::number(contrastRatio(ink.strongest, background)));
    }
    // Line and space, ESC and the rest each in a hue of their own.
    QVERIFY(inkOf(shown[0], background).strongest != inkOf(shown[3], background).strongest);
    QVERIFY(inkOf(shown[0], background).strongest != inkOf(shown[4], background).strongest);
    QVERIFY(inkOf(shown[3], background).strongest != inkOf(shown[4], background).strongest);
    // One byte is one cell: what follows is drawn where it always was.
    QCOMPARE(shown[ControlCount], plain[ControlCount]);
}

void TestControlPictures::tilesFollowThePixelRatio()
{
    const QColor ink(0x00, 0x40, 0xC0);
    const QPixmap sharp = controlPicture(0x0D, QSize(7, 12), 2.0, ink);
    QCOMPARE(sharp.size(), QSize(14, 24));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(controlPicture(0x0D, QSize(7, 12), 1.0, ink).size(), QSize(7, 12));
    // NUL never reaches a string pane's text; its picture still differs from ESC's.
    QVERIFY(controlPicture(0x00, QSize(7, 12), 1.0, ink).toImage() !=
            controlPicture(0x1B, QSize(7, 12), 1.0, ink).toImage());
    QVERIFY(controlPicture(0x0D, QSize(7, 12), 1.0, ink).toImage() !=
            controlPicture(0x0A, QSize(7, 12), 1.0, ink).toImage());
}

QTEST_MAIN(TestControlPictures)
#include "tst_controlpictures.moc"
