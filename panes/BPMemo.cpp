#include "BPMemo.h"

#include "BPMemoAccessible.h"
#include "CellChars.h"
#include "Cp1251.h"
#include "LogText.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int TextMargin = 2;     // pixels between the gutter and the first column
constexpr int NumberMargin = 2;   // pixels either side of the gutter's numbers
constexpr int FrameInterval = 16; // coalesced scroll-bar and repaint updates, ms
constexpr int PanePixelSize = 12;

// Chosen once per process: the font list does not change while we run,
// and every pane would otherwise ask for it again.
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

struct CellMetrics
{
    int rowHeight;
    int cellWidth;
    int baseline;
    int digitWidth; // widest decimal digit, rounded up
    QFont runFont;  // the font spaced so ASCII runs land on the cells
    bool asciiRuns; // whether such runs may be drawn in one call
};

CellMetrics measureCells(const QFont& font)
{
    CellMetrics cells;
    const QFontMetricsF metrics(font);
    cells.rowHeight = font.pixelSize() > 0 ? font.pixelSize() : int(std::ceil(metrics.height()));
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('W'));
    cells.cellWidth = std::max(1, int(std::ceil(advance - 0.01)));
    cells.baseline = (cells.rowHeight - int(std::round(metrics.ascent() + metrics.descent()))) / 2 +
                     int(std::round(metrics.ascent()));

    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    cells.digitWidth = int(std::ceil(digit - 0.01));

    cells.runFont = font;
    if (std::abs(advance - cells.cellWidth) > 0.001)
        cells.runFont.setLetterSpacing(QFont::AbsoluteSpacing, cells.cellWidth - advance);
    QString printable;
    for (char c = 0x20; c < 0x7F; ++c)
        printable += QLatin1Char(c);
    const qreal runWidth = QFontMetricsF(cells.runFont).horizontalAdvance(printable);
    cells.asciiRuns = std::abs(runWidth - printable.size() * cells.cellWidth) < 0.5;
    return cells;
}

// Measuring shapes a line of text, and the panes of a window share one
// font, so each font is measured once.
CellMetrics cellMetricsFor(const QFont& font)
{
    static std::vector<std::pair<QFont, CellMetrics>> measured;
    for (const auto& known : measured)
        if (known.first == font) return known.second;
    measured.emplace_back(font, measureCells(font));
    return measured.back().second;
}

int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

// Tells the pane when the mouse goes down on the bar and when it comes up,
// which QScrollBar's signals do not: the end of a scroll is the release.
class PaneScrollBar : public QScrollBar
{
public:
    PaneScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

    std::function<void()> beforeUse;
    std::function<void()> afterRelease;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        beforeUse();
        QScrollBar::mousePressEvent(event);
        if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
            pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QScrollBar::mouseReleaseEvent(event);
        if (pressed && !(event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
            pressed = false;
            afterRelease();
        }
    }
    void wheelEvent(QWheelEvent* event) override
    {
        beforeUse();
        QScrollBar::wheelEvent(event);
    }

private:
    bool pressed = false;
};

class GutterBox : public QWidget
{
public:
    GutterBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), paint(std::move(paint))
    {
        setObjectName(QStringLiteral("GutterBox"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint(painter);
    }

private:
    std::function<void(QPainter&)> paint;
};

// The platform's code for a Qt scroll-bar action; -1 for moves that are not
// the user's hand on the bar (the wheel).
int actionCode(int action, bool sliderDown)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SbLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return SbLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return SbPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return SbPageDown;
    case QAbstractSlider::SliderToMinimum:
        return SbTop;
    case QAbstractSlider::SliderToMaximum:
        return SbBottom;
    case QAbstractSlider::SliderMove:
        return sliderDown ? SbThumbTrack : -1;
    default:
        return -1;
    }
}

} // namespace

struct TBPMemo::Private
{
    explicit Private(TBPMemo* q) : q(q) {}

    TBPMemo* q;
    LogText text;
    qint64 caret = 0;
    qint64 anchor = 0;
    qint64 firstLine = 0;
    int xOffset = 0;
    qint64 wantedColumn = -1; // kept across up/down moves through short lines

    quint16 gutterSize = 0;
    int gutterWidth = 0; // gutterSize, or more where the line numbers need it
    QColor gutterColor{0xFF, 0xFF, 0xE1};
    QColor gutterTextColor{Qt::black};
    QColor background;

    int rowHeight = PanePixelSize;
    int cellWidth = 7;
    int baseline = 10;
    int digitWidth = 7;
    QFont runFont;          // the pane font spaced so ASCII runs land on the cells
    bool asciiRuns = false; // whether such runs may be drawn in one call

    GutterBox* gutter = nullptr;
    PaneScrollBar* vbar = nullptr;
    PaneScrollBar* hbar = nullptr;
    QTimer syncTimer;
    bool syncing = false;
    bool resync = false;

    qint64 selStart() const { return std::min(anchor, caret); }
    qint64 selEnd() const { return std::max(anchor, caret); }
    qint64 clampPos(qint64 pos) const { return std::clamp<qint64>(pos, 0, text.size()); }
    int visibleRows() const { return std::max(1, q->viewport()->height() / rowHeight); }
    int xOfColumn(qint64 column) const { return toInt(TextMargin + column * cellWidth) - xOffset; }

    void updateFontMetrics();
    int wantedGutterWidth() const;
    void fitGutter();
    void placeGutter();
    void scheduleSync();
    void syncNow();
    void ensureVisible(qint64 pos);
    void barAction(Qt::Orientation orientation, int action);
    void endScroll(Qt::Orientation orientation);
    void emitScroll(Qt::Orientation orientation, int code);

    void paintGutter(QPainter& painter);
    void paintRow(QPainter& painter, qint64 line, int y, bool showSelection);
    void drawCells(QPainter& painter, const QByteArray& bytes, qint64 firstColumn, qint64 from,
                   qint64 to, int y, const QColor& color);

    void moveCaret(qint64 pos, bool extend);
    void notifyCursor();
    void notifyTextReplaced();
};

void TBPMemo::Private::updateFontMetrics()
{
    const CellMetrics metrics = cellMetricsFor(q->font());
    rowHeight = metrics.rowHeight;
    cellWidth = metrics.cellWidth;
    baseline = metrics.baseline;
    digitWidth = metrics.digitWidth;
    runFont = metrics.runFont;
    asciiRuns = metrics.asciiRuns;
}

// Wide enough for the largest number any scroll position shows, so that the
// text does not shift sideways while the view scrolls.
int TBPMemo::Private::wantedGutterWidth() const
{
    if (gutterSize == 0) return 0;
    const qint64 rowsDrawn = std::max(1, (q->viewport()->height() + rowHeight - 1) / rowHeight);
    const qint64 lastFirstLine = std::max<qint64>(0, text.lineCount() - visibleRows());
    const qint64 digits = QByteArray::number(lastFirstLine + rowsDrawn).size();
    return int(std::max<qint64>(gutterSize, digits * digitWidth + 2 * NumberMargin));
}

void TBPMemo::Private::fitGutter()
{
    const int width = wantedGutterWidth();
    if (width == gutterWidth) return;
    gutterWidth = width;
    q->setViewportMargins(width, 0, 0, 0);
    placeGutter();
}

void TBPMemo::Private::placeGutter()
{
    const QRect contents = q->contentsRect();
    gutter->setGeometry(contents.left(), contents.top(), gutterWidth, q->viewport()->height());
    gutter->setVisible(gutterWidth > 0);
}

void TBPMemo::Private::scheduleSync()
{
    if (!syncTimer.isActive()) syncTimer.start();
}

// Brings the scroll bars and the view up to date with the model. The bars'
// values follow the model here; only the user's actions on a bar move the
// model from the bar's side.
void TBPMemo::Private::syncNow()
{
    syncTimer.stop();
    if (syncing) {
        resync = true; // a bar appearing or going resized the viewport
        return;
    }
    syncing = true;
    for (int round = 0; round < 4; ++round) {
        resync = false;
        fitGutter();
        const int rows = visibleRows();
        const qint64 vmax = std::max<qint64>(0, text.lineCount() - rows);
        firstLine = std::clamp<qint64>(firstLine, 0, vmax);
        vbar->setSingleStep(1);
        vbar->setPageStep(rows);
        vbar->setRange(0, toInt(vmax));
        vbar->setValue(toInt(firstLine));

        const int width = std::max(1, q->viewport()->width());
        const qint64 content = TextMargin + (text.longestLine() + 1) * qint64(cellWidth);
        const int hmax = toInt(content - width);
        xOffset = std::clamp(xOffset, 0, hmax);
        hbar->setSingleStep(cellWidth);
        hbar->setPageStep(width);
        hbar->setRange(0, hmax);
        hbar->setValue(xOffset);
        if (!resync) break;
    }
    syncing = false;
    q->viewport()->update();
    gutter->update();
}

void TBPMemo::Private::ensureVisible(qint64 pos)
{
    const qint64 line = text.lineFromChar(pos);
    const int rows = visibleRows();
    if (line < firstLine)
        firstLine = line;
    else if (line >= firstLine + rows)
        firstLine = line - rows + 1;

    const qint64 column = pos - text.lineIndex(line);
    const qint64 x = TextMargin + column * cellWidth;
    const int width = q->viewport()->width();
    if (x < xOffset + TextMargin)
        xOffset = toInt(x - TextMargin);
    else if (x + cellWidth > xOffset + width)
        xOffset = toInt(x + cellWidth - width);
}

void TBPMemo::Private::barAction(Qt::Orientation orientation, int action)
{
    // The bar has moved its slider but not yet its value: the view follows
    // the slider now so that a handler reading ScrollPos() sees the new place.
    QScrollBar* bar = orientation == Qt::Vertical ? vbar : hbar;
    const int position = bar->sliderPosition();
    if (orientation == Qt::Vertical)
        firstLine = position;
    else
        xOffset = position;
    q->viewport()->update();
    gutter->update();

    const int code = actionCode(action, bar->isSliderDown());
    if (code < 0) return;
    emitScroll(orientation, code);
    // A handler that moved the view must win over the value the bar is
    // about to apply.
    if ((orientation == Qt::Vertical ? firstLine : qint64(xOffset)) != bar->sliderPosition())
        syncNow();
}

void TBPMemo::Private::endScroll(Qt::Orientation orientation)
{
    emitScroll(orientation, SbEndScroll);
}

void TBPMemo::Private::emitScroll(Qt::Orientation orientation, int code)
{
    if (orientation == Qt::Vertical)
        emit q->OnVericalScroll(code);
    else
        emit q->OnHorizontalScroll(code);
}

void TBPMemo::Private::paintGutter(QPainter& painter)
{
    const QRect area = gutter->rect();
    painter.fillRect(area, gutterColor);
    painter.setFont(q->font());
    painter.setPen(gutterTextColor);
    const QFontMetrics metrics(q->font());
    const int right = area.width() - NumberMargin;
    for (qint64 row = 0; row * rowHeight < area.height(); ++row) {
        const QString number = QString::number(firstLine + row + 1);
        const int y = int(row) * rowHeight;
        painter.drawText(right - metrics.horizontalAdvance(number), y + baseline, number);
    }
}

void TBPMemo::Private::paintRow(QPainter& painter, qint64 line, int y, bool showSelection)
{
    const qint64 start = text.lineIndex(line);
    const qint64 length = text.lineLength(line);
    const int width = q->viewport()->width();
    const qint64 firstColumn = std::max(0, xOffset - TextMargin) / cellWidth;
    const qint64 endColumn = std::min(length, firstColumn + width / cellWidth + 2);

    qint64 selFrom = 0, selTo = 0; // selected columns of this row
    if (showSelection) {
        const bool hasBreak = line + 1 < text.lineCount();
        selFrom = std::max(selStart(), start) - start;
        selTo = std::min(selEnd() - start, length + (hasBreak ? 1 : 0));
        if (selFrom < selTo) {
            const int x = xOfColumn(selFrom);
            painter.fillRect(QRect(x, y, xOfColumn(selTo) - x, rowHeight),
                             q->palette().color(QPalette::Highlight));
        }
    }
    if (firstColumn >= endColumn) return;

    const QByteArray bytes = text.copy(start + firstColumn, endColumn - firstColumn);
    const QColor normal = q->palette().color(QPalette::Text);
    const QColor selected = q->palette().color(QPalette::HighlightedText);
    const qint64 a = std::clamp(selFrom, firstColumn, endColumn);
    const qint64 b = std::clamp(selTo, a, endColumn);
    drawCells(painter, bytes, firstColumn, firstColumn, a, y, normal);
    drawCells(painter, bytes, firstColumn, a, b, y, selected);
    drawCells(painter, bytes, firstColumn, b, endColumn, y, normal);
}

// Every cell is drawn at its own column, so a glyph from a fallback font
// never shifts the ones after it; runs of ASCII, which the pane font has,
// go in one call when its spacing puts them on the cells anyway.
void TBPMemo::Private::drawCells(QPainter& painter, const QByteArray& bytes, qint64 firstColumn,
                                 qint64 from, qint64 to, int y, const QColor& color)
{
    if (from >= to) return;
    painter.setPen(color);
    const auto printable = [](unsigned char b) { return b >= 0x20 && b < 0x7F; };
    const QFont* current = nullptr;
    auto useFont = [&](const QFont& font) {
        if (current != &font) painter.setFont(font);
        current = &font;
    };
    const QFont& plain = q->font();
    qint64 column = from;
    while (column < to) {
        const auto byte = static_cast<unsigned char>(bytes[column - firstColumn]);
        if (asciiRuns && printable(byte)) {
            qint64 end = column + 1;
            while (end < to && printable(static_cast<unsigned char>(bytes[end - firstColumn])))
                ++end;
            useFont(runFont);
            painter.drawText(
                xOfColumn(column), y + baseline,
                QString::fromLatin1(bytes.constData() + (column - firstColumn), end - column));
            column = end;
        } else {
            useFont(plain);
            painter.drawText(xOfColumn(column), y + baseline, QString(cellChar(byte)));
            ++column;
        }
    }
}

void TBPMemo::Private::moveCaret(qint64 pos, bool extend)
{
    caret = clampPos(pos);
    if (!extend) anchor = caret;
    ensureVisible(caret);
    syncNow();
    notifyCursor();
}

void TBPMemo::Private::notifyCursor()
{
    if (!QAccessible::isActive()) return;
    if (anchor != caret) {
        QAccessibleTextSelectionEvent event(q, toInt(selStart()), toInt(selEnd()));
        event.setCursorPosition(toInt(caret));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(q, toInt(caret));
        QAccessible::updateAccessibility(&event);
    }
}

void TBPMemo::Private::notifyTextReplaced()
{
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(q, QAccessible::TextUpdated);
    QAccessible::updateAccessibility(&event);
}

TBPMemo::TBPMemo(QWidget* parent) : QAbstractScrollArea(parent), d(std::make_unique<Private>(this))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&TBPMemoAccessible::create);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    setFont(paneFont());
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    d->background = palette().color(QPalette::Base);

    d->vbar = new PaneScrollBar(Qt::Vertical, this);
    d->hbar = new PaneScrollBar(Qt::Horizontal, this);
    setVerticalScrollBar(d->vbar);
    setHorizontalScrollBar(d->hbar);
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& pair :
         {std::pair{d->vbar, Qt::Vertical}, std::pair{d->hbar, Qt::Horizontal}}) {
        PaneScrollBar* bar = pair.first;
        const Qt::Orientation orientation = pair.second;
        bar->beforeUse = [this] { d->syncNow(); };
        bar->afterRelease = [this, orientation] { d->endScroll(orientation); };
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int action) { d->barAction(orientation, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, orientation] { d->emitScroll(orientation, SbThumbPosition); });
    }

    d->gutter = new GutterBox(this, [this](QPainter& painter) { d->paintGutter(painter); });
    d->syncTimer.setSingleShot(true);
    d->syncTimer.setInterval(FrameInterval);
    connect(&d->syncTimer, &QTimer::timeout, this, [this] { d->syncNow(); });

    d->updateFontMetrics();
    d->placeGutter();
    d->syncNow();
}

TBPMemo::~TBPMemo()
{
    // The bars outlive d by a little: the base class deletes them.
    d->syncTimer.stop();
    for (PaneScrollBar* bar : {d->vbar, d->hbar}) {
        disconnect(bar, nullptr, this, nullptr);
        bar->beforeUse = [] {};
        bar->afterRelease = [] {};
    }
}

quint16 TBPMemo::GutterSize() const
{
    return d->gutterSize;
}

void TBPMemo::SetGutterSize(quint16 pixels)
{
    d->gutterSize = pixels;
    d->fitGutter();
    d->syncNow();
}

QColor TBPMemo::GutterColor() const
{
    return d->gutterColor;
}

void TBPMemo::SetGutterColor(const QColor& color)
{
    d->gutterColor = color;
    d->gutter->update();
}

QColor TBPMemo::GutterTextColor() const
{
    return d->gutterTextColor;
}

void TBPMemo::SetGutterTextColor(const QColor& color)
{
    d->gutterTextColor = color;
    d->gutter->update();
}

int TBPMemo::FirstVisibleLine() const
{
    return toInt(d->firstLine);
}

QByteArray TBPMemo::Text() const
{
    return d->text.text();
}

qint64 TBPMemo::TextLength() const
{
    return d->text.size();
}

void TBPMemo::SetText(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    const QByteArrayView kept = QByteArrayView(text).first(nul < 0 ? text.size() : nul);
    if (d->text.equals(kept)) return;
    d->text.setText(kept);
    d->caret = d->anchor = 0;
    d->firstLine = 0;
    d->xOffset = 0;
    d->scheduleSync();
    d->notifyTextReplaced();
}

void TBPMemo::AppendText(const QByteArray& bytes)
{
    const qint64 before = d->text.size();
    d->text.append(bytes);
    textAppended(before);
}

void TBPMemo::AppendText(LogText&& text)
{
    const qint64 before = d->text.size();
    d->text.append(std::move(text));
    textAppended(before);
}

// After an append: a repaint on the next frame, and the added text told to an
// accessibility client (only when one is listening: the append path stays cheap).
void TBPMemo::textAppended(qint64 before)
{
    if (d->text.size() == before) return;
    d->scheduleSync();
    if (QAccessible::isActive()) {
        const QString added = Cp1251::decode(d->text.copy(before, d->text.size() - before));
        QAccessibleTextInsertEvent event(this, toInt(before), added);
        QAccessible::updateAccessibility(&event);
    }
}

void TBPMemo::AddLine(const QByteArray& line)
{
    static const QByteArray crLf("\r\n");
    const bool atLineStart = d->text.isEmpty() || d->text.endsWithLineEnd();
    AppendText(atLineStart ? line + crLf : crLf + line);
    d->caret = d->anchor = d->text.size();
    d->ensureVisible(d->caret);
    d->scheduleSync();
}

void TBPMemo::ScrollToEnd()
{
    d->caret = d->anchor = d->text.size();
    d->ensureVisible(d->caret);
    d->scheduleSync();
}

void TBPMemo::Clear()
{
    const bool wasEmpty = d->text.isEmpty();
    d->text.clear();
    d->caret = d->anchor = 0;
    d->firstLine = 0;
    d->xOffset = 0;
    d->scheduleSync();
    if (!wasEmpty) d->notifyTextReplaced();
}

qint64 TBPMemo::SelStart() const
{
    return d->selStart();
}

void TBPMemo::SetSelStart(qint64 pos)
{
    select(pos, pos);
}

qint64 TBPMemo::SelLength() const
{
    return d->selEnd() - d->selStart();
}

void TBPMemo::SetSelLength(qint64 length)
{
    const qint64 start = d->selStart();
    d->anchor = start;
    d->caret = d->clampPos(start + length);
    d->ensureVisible(d->caret);
    d->syncNow();
    d->notifyCursor();
}

QByteArray TBPMemo::SelText() const
{
    return d->text.copy(d->selStart(), SelLength());
}

void TBPMemo::SelectAll()
{
    select(0, d->text.size());
}

void TBPMemo::CopyToClipboard() const
{
    if (SelLength() == 0) return;
    QGuiApplication::clipboard()->setText(Cp1251::decode(SelText()));
}

qint64 TBPMemo::LineCount() const
{
    return d->text.lineCount();
}

qint64 TBPMemo::LineFromChar(qint64 pos) const
{
    return d->text.lineFromChar(pos);
}

qint64 TBPMemo::LineIndex(qint64 line) const
{
    return d->text.lineIndex(line);
}

QByteArray TBPMemo::Line(qint64 line) const
{
    return d->text.line(line);
}

qint64 TBPMemo::ScrollRangeMax() const
{
    return d->text.lineCount() - 1;
}

qint64 TBPMemo::ScrollPos() const
{
    return d->firstLine;
}

int TBPMemo::FontHeight() const
{
    return d->rowHeight;
}

void TBPMemo::SendEndScroll()
{
    d->endScroll(Qt::Vertical);
}

void TBPMemo::SetColor(const QColor& background)
{
    d->background = background;
    viewport()->update();
}

QColor TBPMemo::Color() const
{
    return d->background;
}

// The focus a user sees: the selection is drawn only in the focus widget of
// the active window, and the find dialog, a window of its own, is often the
// active one. It stays open behind the main window for the next press.
void TBPMemo::Focus()
{
    QWidget* top = window();
    top->raise();
    top->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

const LogText& TBPMemo::Model() const
{
    return d->text;
}

qint64 TBPMemo::caretPosition() const
{
    return d->caret;
}

void TBPMemo::select(qint64 anchor, qint64 caret)
{
    d->anchor = d->clampPos(anchor);
    d->caret = d->clampPos(caret);
    viewport()->update();
    d->notifyCursor();
}

void TBPMemo::showPosition(qint64 pos)
{
    d->ensureVisible(d->clampPos(pos));
    d->syncNow();
}

QRect TBPMemo::cellRect(qint64 pos) const
{
    pos = d->clampPos(pos);
    const qint64 line = d->text.lineFromChar(pos);
    const qint64 column = std::min(pos - d->text.lineIndex(line), d->text.lineLength(line));
    const qint64 row = line - d->firstLine;
    return QRect(d->xOfColumn(column),
                 int(std::clamp<qint64>(row, -1, INT_MAX / d->rowHeight - 1)) * d->rowHeight,
                 d->cellWidth, d->rowHeight);
}

qint64 TBPMemo::positionAt(const QPoint& viewportPoint) const
{
    const int y = viewportPoint.y();
    const qint64 row = y < 0 ? -1 : y / d->rowHeight;
    const qint64 line = std::clamp<qint64>(d->firstLine + row, 0, d->text.lineCount() - 1);
    const qint64 x = qint64(viewportPoint.x()) + d->xOffset - TextMargin;
    const qint64 column = (x + d->cellWidth / 2) / d->cellWidth;
    return d->text.lineIndex(line) + std::clamp<qint64>(column, 0, d->text.lineLength(line));
}

void TBPMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, d->background);

    const bool focused = hasFocus();
    const bool showSelection = focused && d->anchor != d->caret;
    const int firstRow = std::max(0, area.top() / d->rowHeight);
    const int lastRow = area.bottom() / d->rowHeight;
    for (int row = firstRow; row <= lastRow; ++row) {
        const qint64 line = d->firstLine + row;
        if (line >= d->text.lineCount()) break;
        d->paintRow(painter, line, row * d->rowHeight, showSelection);
    }
    if (focused) {
        const QRect caret = cellRect(d->caret);
        painter.fillRect(QRect(caret.left(), caret.top(), 1, caret.height()),
                         palette().color(QPalette::Text));
    }
}

void TBPMemo::resizeEvent(QResizeEvent*)
{
    d->placeGutter();
    d->syncNow();
}

void TBPMemo::scrollContentsBy(int, int)
{
    // Our own value changes come from the model; any other change of a bar
    // (its context menu, say) moves the view.
    if (!d->syncing) {
        d->firstLine = d->vbar->value();
        d->xOffset = d->hbar->value();
    }
    viewport()->update();
    d->gutter->update();
}

void TBPMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const LogText& text = d->text;
    const qint64 line = text.lineFromChar(d->caret);
    const qint64 lineStart = text.lineIndex(line);
    const qint64 lineEnd = lineStart + text.lineLength(line);
    const qint64 column = std::min(d->caret, lineEnd) - lineStart;
    const auto toLine = [&](qint64 target) {
        target = std::clamp<qint64>(target, 0, text.lineCount() - 1);
        if (d->wantedColumn < 0) d->wantedColumn = column;
        return text.lineIndex(target) + std::min(d->wantedColumn, text.lineLength(target));
    };

    qint64 pos = d->caret;
    bool vertical = false;
    switch (event->key()) {
    case Qt::Key_Left:
        pos = (d->caret == lineStart && line > 0) ? lineStart - 2 : d->caret - 1;
        break;
    case Qt::Key_Right:
        pos = (d->caret >= lineEnd && line + 1 < text.lineCount()) ? text.lineIndex(line + 1)
                                                                   : d->caret + 1;
        break;
    case Qt::Key_Up:
        pos = toLine(line - 1), vertical = true;
        break;
    case Qt::Key_Down:
        pos = toLine(line + 1), vertical = true;
        break;
    case Qt::Key_PageUp:
        d->firstLine = std::max<qint64>(0, d->firstLine - d->visibleRows());
        pos = toLine(line - d->visibleRows()), vertical = true;
        break;
    case Qt::Key_PageDown:
        d->firstLine += d->visibleRows();
        pos = toLine(line + d->visibleRows()), vertical = true;
        break;
    case Qt::Key_Home:
        pos = control ? 0 : lineStart;
        break;
    case Qt::Key_End:
        pos = control ? text.size() : lineEnd;
        break;
    default:
        event->ignore();
        return;
    }
    if (!vertical) d->wantedColumn = -1;
    d->moveCaret(pos, extend);
}

void TBPMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d->wantedColumn = -1;
    d->moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TBPMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    d->moveCaret(positionAt(event->position().toPoint()), true);
}

void TBPMemo::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TBPMemo::wheelEvent(QWheelEvent* event)
{
    d->syncNow();
    QAbstractScrollArea::wheelEvent(event);
}

void TBPMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TBPMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TBPMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && d->gutter) {
        d->updateFontMetrics();
        d->syncNow();
    }
}
