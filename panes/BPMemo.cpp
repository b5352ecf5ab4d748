#include "panes/BPMemo.h"

#include "log/EntryTimes.h"
#include "log/HoverText.h"
#include "log/LinkEvents.h"
#include "log/TrafficLog.h"
#include "panes/BPMemoAccessible.h"
#include "panes/CaretMoves.h"
#include "panes/GutterAccessible.h"
#include "panes/PaneFont.h"
#include "panes/PaneGeometry.h"
#include "panes/PanePainter.h"
#include "panes/PaneParts.h"
#include "panes/PaneSource.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace {

constexpr int FrameInterval = 16; // coalesced scroll-bar and repaint updates, ms
// A flood adds more text in a frame than anyone can listen to: assistive
// tools are given at most this much of it, the newest.
constexpr qint64 InsertNoticeLimit = 16 << 10;

int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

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
    PaneSource text;
    qint64 caret = 0;
    qint64 anchor = 0;
    ScrollOffsets view;
    qint64 wantedColumn = -1; // kept across up/down moves through short lines

    quint16 gutterSize = 0;
    int lineUpRows = 0;
    bool showTimes = false;
    TimeStyle timeStyle;
    TextEncoding encoding = TextEncoding::Windows1251;
    QColor gutterColor{0xFF, 0xFF, 0xE1};
    QColor gutterTextColor{Qt::black};
    QColor background;
    CellMetrics cells;

    GutterBox* gutter = nullptr;
    PaneScrollBar* vbar = nullptr;
    PaneScrollBar* hbar = nullptr;
    QTimer syncTimer;
    // Text appended since the last inserted-text notice, from this position.
    bool insertPending = false;
    qint64 insertFrom = 0;

    qint64 selStart() const { return std::min(anchor, caret); }
    qint64 selEnd() const { return std::max(anchor, caret); }
    qint64 clampPos(qint64 pos) const { return std::clamp<qint64>(pos, 0, text.size()); }
    LineColumn placeOf(qint64 pos) const;
    qint64 positionOf(LineColumn place) const;
    TextLines lines() const;

    // The view whose entries' times show; none when they do not.
    const LogView* timesShown() const;
    // The view whose events the gutter marks; none while it has none.
    const LogView* eventsShown() const;
    bool gutterTip(const QHelpEvent& help) const;
    qint64 eventsSeen = 0; // the log's events the gutter was drawn for
    void noticeEvents();
    PaneGeometry geometry() const;
    QSize barThickness() const;
    // The frame's contents and the bars' size hint go through the style
    // (options, palette, font, the window's safe area): too dear to ask on
    // every appended block, so they are kept until the style, the font or
    // the size changes.
    struct Frame
    {
        QSize area;
        QSize bars;
    };
    mutable std::optional<Frame> frame;
    const Frame& frameSizes() const;
    void placeGutter(int width);
    void scheduleSync();
    void syncView();
    void ensureVisible(qint64 pos);
    void barAction(Qt::Orientation orientation, int action);
    // The caret or a drag moved the view from firstLineBefore: told as the bar would.
    void viewMovedByHand(qint64 firstLineBefore, bool mayRelease);
    void emitScroll(Qt::Orientation orientation, int code);

    PanePainter painter(const PaneGeometry& geometry) const;

    void moveCaret(qint64 pos, bool extend);
    void notifyCursor();
    void notifyTextReplaced();
    void notifyInserted();
    void tellAssistiveTools(qint64 position, qint64 length);
    void resetView();
};

LineColumn TBPMemo::Private::placeOf(qint64 pos) const
{
    const qint64 line = text.lineFromChar(pos);
    return {line, pos - text.lineIndex(line)};
}

qint64 TBPMemo::Private::positionOf(LineColumn place) const
{
    return clampPos(text.lineIndex(place.line) + place.column);
}

TextLines TBPMemo::Private::lines() const
{
    return {text.lineCount(), [this](qint64 line) { return text.lineLength(line); }};
}

const LogView* TBPMemo::Private::timesShown() const
{
    const LogView* view = showTimes ? text.logView() : nullptr;
    return view && view->log() && !view->log()->plainText() ? view : nullptr;
}

const LogView* TBPMemo::Private::eventsShown() const
{
    const LogView* view = text.logView();
    return view && view->hasEvents() ? view : nullptr;
}

// Over a mark: the events of its line, kept while the mouse stays on it.
bool TBPMemo::Private::gutterTip(const QHelpEvent& help) const
{
    const PaneGeometry layout = geometry();
    const QRect column = layout.markColumn();
    const int rowHeight = cells.size.height;
    if (!column.contains(help.pos()) || rowHeight <= 0) {
        QToolTip::hideText();
        return false;
    }
    const int row = help.pos().y() / rowHeight;
    const QString tip = q->LineEvents(view.firstLine + row);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    const QString shown = Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip) : tip;
    QToolTip::showText(help.globalPos(), shown, gutter,
                       QRect(0, row * rowHeight, column.width(), rowHeight));
    return true;
}

void TBPMemo::Private::noticeEvents()
{
    const LogView* view = text.logView();
    const qint64 now = view && view->log() ? view->log()->events().end() : 0;
    if (now == eventsSeen) return;
    // The first one brings the mark column: laid out at once, before the
    // user can hold the pane on the old layout.
    const bool first = eventsSeen == 0;
    eventsSeen = now;
    if (first)
        syncView();
    else
        scheduleSync();
}

PaneGeometry TBPMemo::Private::geometry() const
{
    PaneFigures figures;
    figures.area = frameSizes().area;
    figures.barThickness = frameSizes().bars;
    figures.gutterSize = gutterSize;
    // From the log's first event on: later ones must not move the text, nor
    // release a held pane as the resize would.
    if (const LogView* shown = text.logView();
        shown && shown->log() && shown->log()->events().end() > 0)
        figures.markColumn = cells.size.height;
    if (timesShown())
        figures.timeColumn =
            timeTextLength(timeStyle) * cells.size.digitWidth + 2 * PaneGeometry::NumberMargin;
    figures.cell = cells.size;
    figures.lineCount = text.lineCount();
    figures.longestLine = text.longestLine();
    figures.lineUpRows = lineUpRows;
    return PaneGeometry(figures);
}

// Bars that float over the text (a transient style) take no room from it.
QSize TBPMemo::Private::barThickness() const
{
    if (q->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, vbar)) return {0, 0};
    return {vbar->sizeHint().width(), hbar->sizeHint().height()};
}

const TBPMemo::Private::Frame& TBPMemo::Private::frameSizes() const
{
    if (!frame) frame = Frame{q->contentsRect().size(), barThickness()};
    return *frame;
}

void TBPMemo::Private::placeGutter(int width)
{
    const QRect contents = q->contentsRect();
    gutter->setGeometry(contents.left(), contents.top(), width, q->viewport()->height());
    gutter->setVisible(width > 0);
}

void TBPMemo::Private::scheduleSync()
{
    if (!syncTimer.isActive()) syncTimer.start();
}

// The one writer of the scroll bars and of the text area's place: they
// follow the view here, and only the user's hand on a bar moves the view
// from the bar's side (scrollContentsBy). The geometry already counts the
// bars its ranges show, so what the bars do next computes the same again.
void TBPMemo::Private::syncView()
{
    syncTimer.stop();
    const PaneGeometry layout = geometry();
    const ScrollOffsets wanted = layout.clamped(view);
    vbar->setSingleStep(1);
    vbar->setPageStep(layout.visibleRows());
    vbar->setRange(0, toInt(layout.verticalMax()));
    vbar->setValue(toInt(wanted.firstLine));
    hbar->setSingleStep(cells.size.width);
    hbar->setPageStep(std::max(1, layout.textArea().width()));
    hbar->setRange(0, layout.horizontalMax());
    hbar->setValue(wanted.x);
    // A range that clamped a bar's old value reported it on the way.
    view = wanted;

    if (q->viewportMargins().left() != layout.gutterWidth())
        q->setViewportMargins(layout.gutterWidth(), 0, 0, 0);
    placeGutter(layout.gutterWidth());
    q->viewport()->update();
    gutter->update();
    notifyInserted();
}

void TBPMemo::Private::ensureVisible(qint64 pos)
{
    view = geometry().showing(view, placeOf(pos));
}

void TBPMemo::Private::barAction(Qt::Orientation orientation, int action)
{
    // The bar has moved its slider but not yet its value: the view follows
    // the slider now so that a handler reading ScrollPos() sees the new place.
    QScrollBar* bar = orientation == Qt::Vertical ? vbar : hbar;
    const int position = bar->sliderPosition();
    if (orientation == Qt::Vertical)
        view.firstLine = position;
    else
        view.x = position;
    q->viewport()->update();
    gutter->update();

    int code = actionCode(action, bar->isSliderDown());
    // The wheel moves the view as a line step does; it has no button to let
    // go of: bringing the end into view ends its scroll.
    if (code < 0 && orientation == Qt::Vertical && action == QAbstractSlider::SliderMove) {
        if (position == bar->maximum())
            code = SbEndScroll;
        else if (position != bar->value())
            code = position < bar->value() ? SbLineUp : SbLineDown;
    }
    if (code < 0) return;
    emitScroll(orientation, code);
    // A handler that moved the view must win over the value the bar is
    // about to apply.
    if ((orientation == Qt::Vertical ? view.firstLine : qint64(view.x)) != bar->sliderPosition())
        syncView();
}

void TBPMemo::Private::viewMovedByHand(qint64 firstLineBefore, bool mayRelease)
{
    // Moving up or down is told as a line step: the rule holds a pane whose
    // end left the view. A move that does not select also ends its scroll
    // there, so reaching the end releases; a selection is not dropped so.
    if (view.firstLine < firstLineBefore)
        emitScroll(Qt::Vertical, SbLineUp);
    else if (view.firstLine > firstLineBefore)
        emitScroll(Qt::Vertical, mayRelease ? SbEndScroll : SbLineDown);
}

void TBPMemo::Private::emitScroll(Qt::Orientation orientation, int code)
{
    if (orientation == Qt::Vertical)
        emit q->OnVericalScroll(code);
    else
        emit q->OnHorizontalScroll(code);
}

PanePainter TBPMemo::Private::painter(const PaneGeometry& geometry) const
{
    return PanePainter{text,       geometry,     view,     cells,         q->font(), q->palette(),
                       background, timesShown(), encoding, eventsShown(), timeStyle};
}

void TBPMemo::Private::moveCaret(qint64 pos, bool extend)
{
    caret = clampPos(pos);
    if (!extend) anchor = caret;
    ensureVisible(caret);
    syncView();
    notifyCursor();
}

void TBPMemo::Private::notifyCursor()
{
    if (!QAccessible::isActive()) return;
    // The description reads the caret entry's time.
    if (showTimes) {
        QAccessibleEvent described(q, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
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
    insertPending = false;
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(q, QAccessible::TextUpdated);
    QAccessible::updateAccessibility(&event);
}

void TBPMemo::Private::notifyInserted()
{
    if (!insertPending) return;
    insertPending = false;
    const qint64 end = text.size();
    const qint64 from = std::min(insertFrom, end);
    if (from < end) emit q->textInserted(from, end - from);
}

// The text is decoded once per frame, and only while a tool listens.
void TBPMemo::Private::tellAssistiveTools(qint64 position, qint64 length)
{
    if (!QAccessible::isActive()) return;
    const qint64 end = position + length;
    const qint64 from = std::max(position, end - InsertNoticeLimit);
    QAccessibleTextInsertEvent event(q, toInt(from), text.cellText(from, end - from, encoding));
    QAccessible::updateAccessibility(&event);
}

void TBPMemo::Private::resetView()
{
    caret = anchor = 0;
    view = {};
    scheduleSync();
    notifyTextReplaced();
}

TBPMemo::TBPMemo(QWidget* parent) : QAbstractScrollArea(parent), d(std::make_unique<Private>(this))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&TBPMemoAccessible::create);
        QAccessible::installFactory(&GutterAccessible::create);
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
        // The bar shows the latest view before the user's hand moves it.
        bar->beforeUse = [this] { d->syncView(); };
        bar->afterRelease = [this, orientation] { d->emitScroll(orientation, SbEndScroll); };
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int action) { d->barAction(orientation, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, orientation] { d->emitScroll(orientation, SbThumbPosition); });
    }

    d->gutter = new GutterBox(this, [this](QPainter& painter) {
        d->painter(d->geometry())
            .paintLineNumbers(painter, d->gutter->rect(), d->gutterColor, d->gutterTextColor);
    });
    d->gutter->tip = [this](const QHelpEvent& help) { return d->gutterTip(help); };
    connect(this, &TBPMemo::textInserted, this,
            [this](qint64 position, qint64 length) { d->tellAssistiveTools(position, length); });
    d->syncTimer.setSingleShot(true);
    d->syncTimer.setInterval(FrameInterval);
    connect(&d->syncTimer, &QTimer::timeout, this, [this] { d->syncView(); });

    d->cells = cellMetricsFor(font());
    d->syncView();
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
    d->syncView();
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
    return toInt(d->view.firstLine);
}

int TBPMemo::VisibleRows() const
{
    return d->geometry().visibleRows();
}

bool TBPMemo::SetLineUpRows(int rows)
{
    if (d->lineUpRows == rows) return false;
    d->lineUpRows = rows;
    d->scheduleSync();
    return true;
}

bool TBPMemo::ShowTimes() const
{
    return d->showTimes;
}

void TBPMemo::SetShowTimes(bool show)
{
    if (d->showTimes == show) return;
    d->showTimes = show;
    d->syncView();
    // The description reads the caret entry's time only while times show.
    if (QAccessible::isActive()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

TimeStyle TBPMemo::TimesStyle() const
{
    return d->timeStyle;
}

void TBPMemo::SetTimesStyle(TimeStyle style)
{
    if (d->timeStyle == style) return;
    d->timeStyle = style;
    d->syncView(); // the time column's width may change
    viewport()->update();
    d->gutter->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

TextEncoding TBPMemo::Encoding() const
{
    return d->encoding;
}

void TBPMemo::SetEncoding(TextEncoding encoding)
{
    if (d->encoding == encoding) return;
    d->encoding = encoding;
    viewport()->update();
    // The cells keep their offsets; what they read as changes.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
}

std::optional<qint64> TBPMemo::LineTime(qint64 line) const
{
    const LogView* view = d->text.logView();
    if (!view || !view->log()) return std::nullopt;
    const std::optional<qint64> entry = view->entryBeginning(line);
    if (!entry) return std::nullopt;
    return view->log()->timeMicros(*entry);
}

QString TBPMemo::LineTimeText(qint64 line) const
{
    const LogView* view = d->text.logView();
    if (!view || !view->log()) return {};
    const std::optional<qint64> entry = view->entryBeginning(line);
    return entry ? entryTimeText(*view->log(), *entry, d->timeStyle) : QString();
}

QRect TBPMemo::TimeColumn() const
{
    return d->geometry().timeColumn().translated(contentsRect().topLeft());
}

QRect TBPMemo::MarkColumn() const
{
    return d->geometry().markColumn().translated(contentsRect().topLeft());
}

QString TBPMemo::LineEvents(qint64 line) const
{
    const LogView* view = d->eventsShown();
    return view ? linkEventLines(view->eventsAtLine(line)) : QString();
}

void TBPMemo::ShowLog(TrafficLog& log, LogRendering rendering)
{
    d->text.showLog(log, rendering);
    d->resetView();
}

bool TBPMemo::ShowsLog() const
{
    return d->text.showsLog();
}

void TBPMemo::FollowLog()
{
    LogView& view = d->text.shown();
    const qint64 before = view.size();
    view.showLogEnd();
    afterAppend(before);
    d->noticeEvents();
}

std::vector<qint64> TBPMemo::MarkedLines() const
{
    std::vector<qint64> lines;
    const LogView* view = d->eventsShown();
    if (!view) return lines;
    const qint64 first = d->view.firstLine;
    const int rows = (d->gutter->height() + d->cells.size.height - 1) / d->cells.size.height;
    for (const LogView::EventMark& mark : view->eventMarks(first, first + rows - 1))
        lines.push_back(mark.line);
    return lines;
}

void TBPMemo::EventsChanged()
{
    d->noticeEvents();
}

QByteArray TBPMemo::PendingText() const
{
    return d->text.shown().pendingText();
}

const LogView* TBPMemo::ShownView() const
{
    return d->text.logView();
}

QByteArray TBPMemo::Text() const
{
    return d->text.text();
}

qint64 TBPMemo::TextLength() const
{
    return d->text.size();
}

namespace {
// The pane's text never holds a NUL: what is given stops at the first one.
QByteArrayView beforeNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QByteArrayView(bytes).first(nul < 0 ? bytes.size() : nul);
}
} // namespace

void TBPMemo::SetText(const QByteArray& text)
{
    const QByteArrayView kept = beforeNul(text);
    if (d->text.equals(kept)) return;
    d->text.setOwnText(kept);
    d->resetView();
}

void TBPMemo::AppendText(const QByteArray& bytes)
{
    const QByteArrayView kept = beforeNul(bytes);
    // Nothing to add leaves a view of the log as it is.
    if (kept.isEmpty()) return;
    const qint64 before = d->text.size();
    d->text.appendOwnText(kept);
    afterAppend(before);
}

void TBPMemo::afterAppend(qint64 before)
{
    if (d->text.size() == before) return;
    d->scheduleSync();
    if (!d->insertPending) d->insertFrom = before;
    d->insertPending = true;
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
    const PaneGeometry geometry = d->geometry();
    d->view = geometry.showing(d->view, d->placeOf(d->caret));
    // Lined up with a pane of fewer rows: past the end, as far as it goes.
    if (d->lineUpRows > 0) d->view.firstLine = std::max(d->view.firstLine, geometry.verticalMax());
    d->scheduleSync();
}

void TBPMemo::Clear()
{
    const bool wasEmpty = d->text.isEmpty();
    d->text.clear();
    d->caret = d->anchor = 0;
    d->view = {};
    d->scheduleSync();
    d->insertPending = false;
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
    d->syncView();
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
    QGuiApplication::clipboard()->setText(d->text.decoded(SelStart(), SelLength(), d->encoding));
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

bool TBPMemo::FramePending() const
{
    return d->syncTimer.isActive();
}

qint64 TBPMemo::ScrollPos() const
{
    return d->view.firstLine;
}

int TBPMemo::FontHeight() const
{
    return d->cells.size.height;
}

bool TBPMemo::AllInView() const
{
    return d->geometry().verticalMax() == 0;
}

void TBPMemo::SendEndScroll()
{
    d->emitScroll(Qt::Vertical, SbEndScroll);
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

const PaneText& TBPMemo::Model() const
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
    d->syncView();
}

// A place between a line's CR and LF shows at the line's end.
QRect TBPMemo::cellRect(qint64 pos) const
{
    LineColumn place = d->placeOf(d->clampPos(pos));
    place.column = std::min(place.column, d->text.lineLength(place.line));
    return d->geometry().cellRect(d->view, place);
}

qint64 TBPMemo::positionAt(const QPoint& viewportPoint) const
{
    LineColumn place = d->geometry().cellAt(d->view, viewportPoint);
    place.column = std::min(place.column, d->text.lineLength(place.line));
    return d->positionOf(place);
}

QString TBPMemo::hoverTextAt(const QPoint& viewportPoint) const
{
    const LogView* view = d->text.logView();
    if (!view || !view->log()) return {};
    const std::optional<LineColumn> cell = d->geometry().cellUnder(d->view, viewportPoint);
    if (!cell || cell->column >= d->text.lineLength(cell->line)) return {};
    const std::optional<LogPlace> place = view->placeAt(d->positionOf(*cell));
    return place ? hoverText(*view->log(), *place) : QString();
}

void TBPMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), d->background);
    // The selection and the caret show only in the focused pane.
    const bool focused = hasFocus();
    const PaneGeometry geometry = d->geometry();
    d->painter(geometry).paintText(painter, event->rect(), focused ? d->selStart() : 0,
                                   focused ? d->selEnd() : 0);
    if (focused) {
        const QRect caret = cellRect(d->caret);
        painter.fillRect(QRect(caret.left(), caret.top(), 1, caret.height()),
                         palette().color(QPalette::Text));
    }
}

void TBPMemo::resizeEvent(QResizeEvent*)
{
    d->frame.reset();
    d->syncView();
    emit OnResize();
}

void TBPMemo::scrollContentsBy(int, int)
{
    // The view follows the bars: the user's hand or their context menu, or
    // syncView writing them, which then keeps the view it meant.
    d->view = {d->vbar->value(), d->hbar->value()};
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
    const CaretState now{d->placeOf(d->caret), d->wantedColumn, d->view.firstLine};
    const std::optional<CaretMove> move = caretMoveForKey(now, event->key(), event->modifiers(),
                                                          d->lines(), d->geometry().visibleRows());
    if (!move) {
        event->ignore();
        return;
    }
    const qint64 firstLine = d->view.firstLine;
    d->wantedColumn = move->state.wantedColumn;
    d->view.firstLine = move->state.firstLine;
    d->moveCaret(d->positionOf(move->state.caret), move->extend);
    // Ctrl+End is the way back to the end even when the view is there already.
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::ControlModifier)
        SendEndScroll();
    else
        d->viewMovedByHand(firstLine, !move->extend);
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
    const qint64 firstLine = d->view.firstLine;
    d->moveCaret(positionAt(event->position().toPoint()), true);
    d->viewMovedByHand(firstLine, false);
}

void TBPMemo::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TBPMemo::wheelEvent(QWheelEvent* event)
{
    d->syncView();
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

bool TBPMemo::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = hoverTextAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // The tip stays while the mouse is on the same cell.
        const std::optional<LineColumn> cell = d->geometry().cellUnder(d->view, help->pos());
        // A peer or destination is outside text: one that looks like markup
        // must still read as typed.
        const QString shown = Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip) : tip;
        QToolTip::showText(help->globalPos(), shown, viewport(),
                           d->geometry().cellRect(d->view, *cell));
    }
    return true;
}

void TBPMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange ||
        type == QEvent::ContentsRectChange) {
        d->frame.reset();
        if (type != QEvent::FontChange && d->gutter) d->scheduleSync();
    }
    if (event->type() == QEvent::FontChange && d->gutter) {
        d->cells = cellMetricsFor(font());
        d->syncView();
    }
}
