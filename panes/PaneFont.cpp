#include "panes/PaneFont.h"

#include "log/ControlNames.h"
#include "panes/CellChars.h"
#include "widgets/TextRow.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int PanePixelSize = 12;

std::shared_ptr<const std::array<QStaticText, 256>> cellTextsFor(const QFont& font,
                                                                 TextEncoding encoding)
{
    auto texts = std::make_shared<std::array<QStaticText, 256>>();
    for (int byte = 0; byte < 256; ++byte) {
        if (isControlByte(static_cast<unsigned char>(byte))) continue;
        QStaticText& text = (*texts)[byte];
        text.setText(QString(cellChar(static_cast<unsigned char>(byte), encoding)));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font);
    }
    return texts;
}

CellMetrics measureCells(const QFont& font)
{
    CellMetrics cells;
    const QFontMetricsF metrics(font);
    // Every glyph in its row: a row sized to the pixel size alone has the
    // accents of capitals paint into the row above.
    const TextRow row = textRowFor(font, std::max(0, font.pixelSize()));
    cells.size.height = row.height;
    cells.baseline = row.baseline;
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('W'));
    cells.size.width = std::max(1, int(std::ceil(advance - 0.01)));
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    cells.size.digitWidth = int(std::ceil(digit - 0.01));

    cells.runFont = font;
    if (std::abs(advance - cells.size.width) > 0.001)
        cells.runFont.setLetterSpacing(QFont::AbsoluteSpacing, cells.size.width - advance);
    QString printable;
    for (char c = 0x20; c < 0x7F; ++c)
        printable += QLatin1Char(c);
    const qreal runWidth = QFontMetricsF(cells.runFont).horizontalAdvance(printable);
    cells.asciiRuns = std::abs(runWidth - printable.size() * cells.size.width) < 0.5;

    cells.cellTexts = cellTextsFor(font, TextEncoding::Windows1251);
    cells.latin1Texts = cellTextsFor(font, TextEncoding::Latin1);
    cells.textTop = metrics.ascent();
    return cells;
}

} // namespace

const QFont& paneFont()
{
    static const QFont font = [] {
        QFont chosen = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                           ? QFont(QStringLiteral("Courier New"))
                           : QFontDatabase::systemFont(QFontDatabase::FixedFont);
        chosen.setPixelSize(PanePixelSize);
        return chosen;
    }();
    return font;
}

CellMetrics cellMetricsFor(const QFont& font)
{
    static std::vector<std::pair<QFont, CellMetrics>> measured;
    for (const auto& known : measured)
        if (known.first == font) return known.second;
    measured.emplace_back(font, measureCells(font));
    return measured.back().second;
}
