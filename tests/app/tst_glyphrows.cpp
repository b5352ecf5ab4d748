// Every glyph stays in its row: accented capitals (Ё, Ў, Ќ) reach above the
// font's ascent, and their accents must show in their own row, neither
// painted into the row above nor cut off. The real window, real traffic over
// 127.0.0.1, what the string pane and the send box show grabbed.
#include "panes/BPMemo.h"
#include "panes/PaneFont.h"
#include "widgets/SendBox.h"
#include "window_fixture.h"

#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The rows [top, bottom) of image where any pixel in columns [left, right)
// differs from the same pixel of blank; {-1, -1} when none does.
std::pair<int, int> inkRows(const QImage& image, const QImage& blank, int left, int right)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            if (image.pixel(x, y) != blank.pixel(x, y)) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
    return {top, bottom};
}

QImage blankLike(const QImage& image, QRgb colour)
{
    QImage blank(image.size(), image.format());
    blank.fill(colour);
    return blank;
}

} // namespace

class TestGlyphRows : public QObject
{
    Q_OBJECT

private slots:
    void paneRowsHoldTheirAccents();
    void sendBoxLineHoldsItsAccents_data();
    void sendBoxLineHoldsItsAccents();
};

void TestGlyphRows::paneRowsHoldTheirAccents()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    auto* pane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));

    // Line 0 is the entry's prefix; lines 1 and 2 start in a column past it
    // with the accented capitals, then the same capitals without accents.
    constexpr int Column = 40;
    const QByteArray indent(Column, ' ');
    link->write("\r\n" + indent + "\xA8\xA1\x8D\r\n" + indent + "\xC5\xD3\xCA");
    QTRY_COMPARE(pane->LineCount(), 4);
    QTRY_VERIFY(pane->Text().endsWith("\xCA\r\n"));

    const QImage shot = pane->viewport()->grab().toImage();
    const QImage blank = blankLike(shot, pane->Color().rgb());
    const CellSize cell = cellMetricsFor(pane->font()).size;
    QCOMPARE(cell.height, pane->FontHeight());
    const int rowHeight = cell.height;
    const int left = PaneGeometry::TextMargin + Column * cell.width;
    const int right = left + 3 * cell.width;
    const auto band = [&](int row) {
        return shot.copy(0, row * rowHeight, shot.width(), rowHeight);
    };
    const auto blankBand = blank.copy(0, 0, shot.width(), rowHeight);

    // Nothing of line 1 above its row, in the prefix's row over these columns.
    QCOMPARE(inkRows(band(0), blankBand, left, right), std::make_pair(-1, -1));
    // The accents show in their own row: Ё's ink starts above Е's.
    const auto accented = inkRows(band(1), blankBand, left, right);
    const auto plain = inkRows(band(2), blankBand, left, right);
    QVERIFY(plain.first > 0);
    QVERIFY2(accented.first >= 0 && accented.first < plain.first,
             qPrintable(QStringLiteral("%1 %2").arg(accented.first).arg(plain.first)));
    // Nothing of line 2 below its row, in the empty last line.
    QCOMPARE(inkRows(band(3), blankBand, left, right), std::make_pair(-1, -1));
}

void TestGlyphRows::sendBoxLineHoldsItsAccents_data()
{
    // The box's font is the platform's: here as well as in one whose
    // accented capitals reach above its ascent.
    QTest::addColumn<bool>("paneFont");
    QTest::newRow("the window's font") << false;
    QTest::newRow("the panes' font") << true;
}

void TestGlyphRows::sendBoxLineHoldsItsAccents()
{
    QFETCH(bool, paneFont);
    WindowFixture f;
    TForm1& w = f.form();
    auto* box = w.findChild<SendBox*>(QStringLiteral("EditCliSend"));
    if (paneFont) box->setFont(::paneFont());
    // No caret to tell apart from the glyphs.
    w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"))->setFocus();
    QTRY_VERIFY(!box->hasFocus());
    const QImage empty = box->grab().toImage();
    box->setText(QString::fromUtf8("\xD0\x81\xD0\x8E\xD0\x8C")); // Ё Ў Ќ
    const QImage shot = box->grab().toImage();

    const QRect line = box->cursorRect();
    const int right = box->characterRect(2).right() + 1;
    const auto ink = inkRows(shot, empty, box->characterRect(0).left(), right);
    QVERIFY(ink.first >= 0);
    // The glyphs, accents and all, in the box's line: where its caret and
    // its selection go.
    QVERIFY2(ink.first >= line.top() && ink.second <= line.bottom() + 1,
             qPrintable(QStringLiteral("ink %1-%2, line %3-%4")
                            .arg(ink.first)
                            .arg(ink.second)
                            .arg(line.top())
                            .arg(line.bottom() + 1)));
    // And whole: as tall as the same glyphs drawn with nothing to cut them.
    QImage free(200, 100, QImage::Format_ARGB32_Premultiplied);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(box->font());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 60), box->text());
    }
    const auto whole = inkRows(free, blankLike(free, QColor(Qt::white).rgb()), 0, free.width());
    QCOMPARE(ink.second - ink.first, whole.second - whole.first);
}

QTEST_MAIN(TestGlyphRows)
#include "tst_glyphrows.moc"
