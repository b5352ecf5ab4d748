// SendBox's looks: the styled frame, the characters in view, the selection,
// an input method's pre-edit text and the caret; and where things are.
#include "widgets/SendBox.h"

#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// Room between the frame and the text, as in the other edit boxes.
constexpr int HorizontalMargin = 2;
// Added on both sides by the size hints and taken off again by textArea(), so the two must use the
// same constants.
constexpr int VerticalMargin = 1;

// Glyphs of one colour, at positions of our own.
struct GlyphRun
{
    // Parallel lists: add() appends to both, keeping each glyph beside its position.
    QList<quint32> indexes;
    QList<QPointF> positions;

    void add(quint32 glyph, QPointF at)
    {
        indexes << glyph;
        positions << at;
    }
    void draw(QPainter& painter, const QRawFont& font, const QColor& colour) const
    {
        if (indexes.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.setPen(colour);
        // The origin is zero because the stored positions are already widget coordinates.
        painter.drawGlyphRun(QPointF(), run);
    }
};

} // namespace

// Painting, textArea() and the size hints share this option, so the frame drawn and the room
// reckoned for it agree.
void SendBox::initStyleOption(QStyleOptionFrame* option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect SendBox::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

int SendBox::lineTop() const
{
    const QRect area = textArea();
    // Centres the row: in an area 20 high, a row of 15 starts (20 - 15 + 1) / 2 = 3 below the top.
    // A taller row gives a negative offset and sticks out above.
    return area.top() + (area.height() - row.height + 1) / 2;
}

double SendBox::preeditWidth() const
{
    return preedit.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(preedit);
}

// The cursor's own boundary counts as after the pre-edit text: with the cursor at x 40 and 20 of
// pre-edit, xOf(cursor) is 60. The gap from 40 to 60 is where paintEvent() draws that text.
double SendBox::xOf(int position) const
{
    const double x = offsets.x(position);
    return !preedit.isEmpty() && position >= model.cursor() ? x + preeditWidth() : x;
}

// Starts from the stored offset rather than xOf(), since the caret stands inside the pre-edit
// text, after its first preeditCursor characters.
double SendBox::caretX() const
{
    const double x = offsets.x(model.cursor());
    if (preedit.isEmpty()) return x;
    return x + QFontMetricsF(font()).horizontalAdvance(preedit.left(preeditCursor));
}

void SendBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QRect area = textArea();
    // A line taller than the text area may take its margins, not the frame.
    painter.setClipRect(area.adjusted(0, -VerticalMargin, 0, VerticalMargin));
    const double top = lineTop();
    const double baseline = top + row.baseline;
    // Where text x 0 falls in the widget: with the area at 4 and a scroll of 100 it is -96, so
    // text x 100 lands on the area's left edge.
    const double left = area.left() - scroll;
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QColor textColour = palette().color(group, QPalette::Text);
    const QColor selectedColour = palette().color(group, QPalette::HighlightedText);
    const int selectionStart = model.selectionStart(), selectionEnd = model.selectionEnd();
    if (model.hasSelection()) {
        // Filled before any character is drawn, or it would cover them.
        const double from = left + xOf(selectionStart), to = left + xOf(selectionEnd);
        painter.fillRect(QRectF(from, top, to - from, row.height),
                         palette().brush(group, QPalette::Highlight));
    }

    // Only the characters in view, each where the summed advances put it:
    // those the font has as one glyph run per colour, the rest (pairs,
    // marks, characters from a fallback font) one by one.
    const QString& text = model.text();
    // Characters after the cursor are pushed right by the pre-edit text, so one whose stored
    // offset lies that much before the left edge may still be in view. Snapping back keeps the
    // loop from starting in the middle of a character.
    const int first = model.snapToCharacter(offsets.characterAt(scroll - preeditWidth()));
    // One past the character at the right edge, so that one partly in view is drawn too.
    const int end = std::min(model.length(), offsets.characterAt(scroll + area.width()) + 1);
    painter.setFont(font());
    GlyphRun plain, selected;
    for (int i = first; i < end;) {
        const int next = model.nextCharacter(i);
        const QChar c = text.at(i);
        if (!CharacterOffsets::isBlank(c)) {
            const bool inSelection = i >= selectionStart && i < selectionEnd;
            const QPointF at(left + xOf(i), baseline);
            quint32 glyph = 0;
            // Goes in as the room in the glyph array and comes back as the number of glyphs found.
            int count = 1;
            if (next == i + 1 && glyphs.isValid())
                glyphs.glyphIndexesForChars(&c, 1, &glyph, &count);
            // Index 0 is a font's missing glyph; such characters go through drawText(), which can
            // find them in a fallback font.
            if (glyph != 0) {
                (inSelection ? selected : plain).add(glyph, at);
            } else {
                painter.setPen(inSelection ? selectedColour : textColour);
                painter.drawText(at, text.mid(i, next - i));
            }
        }
        i = next;
    }
    // The collected glyphs are drawn in one call per colour, which is what keeps a full box quick
    // to paint.
    plain.draw(painter, glyphs, textColour);
    selected.draw(painter, glyphs, selectedColour);

    if (!preedit.isEmpty()) {
        QFont underlined = font();
        underlined.setUnderline(true);
        painter.setFont(underlined);
        painter.setPen(textColour);
        painter.drawText(QPointF(left + offsets.x(model.cursor()), baseline), preedit);
    }
    // Whether the caret shows beside a selection is the style's choice.
    const bool caretWithSelection =
        style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this);
    if (caretShown && hasFocus() && (!model.hasSelection() || caretWithSelection))
        painter.fillRect(cursorRect(), textColour);
}

int SendBox::cursorPositionAt(const QPoint& point) const
{
    // Undoes the shift used in painting: with the area at 4 and a scroll of 100, a point at 24 is
    // text x 120.
    const double x = point.x() - textArea().left() + scroll;
    return model.snapToCharacter(offsets.nearestBoundary(x));
}

// Gives the character under the point, where cursorPositionAt() gives the nearest gap between
// characters.
int SendBox::characterAt(const QPoint& point) const
{
    const double x = point.x() - textArea().left() + scroll;
    return model.snapToCharacter(offsets.characterAt(x));
}

QRect SendBox::cursorRect() const
{
    const double x = textArea().left() - scroll + caretX();
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(qRound(x), lineTop(), width, row.height);
}

// At the end of the text there is no next character, so the rectangle has zero width but still the
// row's height.
QRect SendBox::characterRect(int position) const
{
    position = std::clamp(position, 0, model.length());
    const double left = textArea().left() - scroll;
    const double from = left + xOf(position);
    const double to = left + xOf(model.nextCharacter(position));
    return QRectF(from, lineTop(), to - from, row.height).toRect();
}

QSize SendBox::sizeHint() const
{
    // Applies the style first, as it may change the font the metrics are taken from.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * HorizontalMargin,
                     row.height + 2 * VerticalMargin);
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

QSize SendBox::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // Room for one character of the font's greatest width.
    const QSize text(metrics.maxWidth() + 2 * HorizontalMargin, row.height + 2 * VerticalMargin);
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

// Positions index into the same string that ImSurroundingText returns, which is the whole text;
// that is why the absolute position equals the cursor position. If the surrounding text were
// shortened, the cursor and anchor positions would have to be shifted with it.
QVariant SendBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle: {
        const QRect anchor = characterRect(model.anchor());
        return QRect(anchor.left(), anchor.top(), 1, anchor.height());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        return model.cursor();
    case Qt::ImAnchorPosition:
        return model.anchor();
    case Qt::ImSurroundingText:
        return model.text();
    case Qt::ImCurrentSelection:
        return model.selectedText();
    case Qt::ImMaximumTextLength:
        return model.maxLength();
    case Qt::ImTextBeforeCursor:
        return model.text().left(model.cursor());
    case Qt::ImTextAfterCursor:
        return model.text().mid(model.cursor());
    case Qt::ImReadOnly:
        return false;
    default:
        return QWidget::inputMethodQuery(query);
    }
}
