// TBPMemo: the read-only log pane. A hand-painted view with a line-number
// gutter and scroll-bar notifications over a view of a log (LogView): its
// page's traffic log rendered on demand, or a log of its own holding plain
// text once its text is set or appended as a whole. Every position is a character offset;
// only CR LF ends a line. Only the rows in view are rendered and painted, so
// a pane holding 100 MB scrolls and paints as fast as an empty one.
#pragma once

#include "log/LogRendering.h"
#include "log/TimeStyle.h"
#include "traffic/TextEncoding.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <memory>
#include <optional>
#include <vector>

class LogView;
class PaneText;
class TrafficLog;

// The platform's scroll-bar action codes, as raised by verticalScroll().
enum ScrollAction {
    SbLineUp = 0,
    SbLineDown = 1,
    SbPageUp = 2,
    SbPageDown = 3,
    SbThumbPosition = 4,
    SbThumbTrack = 5,
    SbTop = 6,
    SbBottom = 7,
    SbEndScroll = 8,
};

class TBPMemo : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TBPMemo(QWidget* parent = nullptr);
    ~TBPMemo() override;

    // Gutter
    quint16 GutterSize() const;
    void SetGutterSize(quint16 pixels);
    QColor GutterColor() const;
    void SetGutterColor(const QColor& color);
    QColor GutterTextColor() const;
    void SetGutterTextColor(const QColor& color);
    int FirstVisibleLine() const; // the gutter's first number is this + 1
    int VisibleRows() const;      // whole rows the text area shows
    // Rows of a pane shown beside this one, to end on the same first line
    // as it does (0: none); see PaneFigures::lineUpRows.
    // True when that changed them.
    bool SetLineUpRows(int rows);
    // Each entry's time beside the line number on its first line; the
    // gutter widens for it. Nothing shows over a text of the pane's own.
    bool ShowTimes() const;
    void SetShowTimes(bool show);
    // How the times read (TimeStyle); absolute to the millisecond at first.
    TimeStyle TimesStyle() const;
    void SetTimesStyle(TimeStyle style);
    // How the string pane reads its bytes: painted, copied and told to
    // assistive tools; positions stay one a byte. Windows-1251 at first.
    TextEncoding Encoding() const;
    void SetEncoding(TextEncoding encoding);
    // The time (microseconds since the epoch) of the entry that begins the
    // line, shown or not; none for other lines and for a text of its own.
    std::optional<qint64> LineTime(qint64 line) const;
    // The same as the times read now; empty where there is none.
    QString LineTimeText(qint64 line) const;
    // The gutter's part that holds the times, in the pane's coordinates;
    // empty while no times show.
    QRect TimeColumn() const;
    // The link's events of the log shown, marked in the gutter's left
    // column on the line where the entry after them starts (the last line
    // for events after every entry); resting the mouse on a mark tells them.
    // The column is there from the log's first event on.
    QRect MarkColumn() const; // in the pane's coordinates; empty for none
    // The events marked on the line, one per line of text; empty for none.
    QString LineEvents(qint64 line) const;
    // The lines in view that have a mark, in order.
    std::vector<qint64> MarkedLines() const;
    // The log got events: the gutter shows them on the next frame.
    void EventsChanged();

    // The page's traffic log, shown in one rendering: the pane shows every
    // entry the log keeps, and new ones as FollowLog() brings them in.
    void ShowLog(TrafficLog& log, LogRendering rendering);
    bool ShowsLog() const; // false once the text was set or appended as a whole
    // Shows what was logged since (to the page's log, or to the pane's own
    // text); caret and view untouched.
    void FollowLog();
    QByteArray PendingText() const; // what FollowLog() would add
    // The view of the log the pane shows; none for a text of its own.
    const LogView* ShownView() const;

    // Text
    QByteArray Text() const; // a copy of the whole text
    qint64 TextLength() const;
    // These three give the pane a text of its own (a copy of what it showed),
    // which no longer follows the page's log; each stops at a NUL.
    void SetText(const QByteArray& text); // caret 0, view top left; no-op when equal
    void
    AppendText(const QByteArray& bytes); // text += bytes, shown at once; caret and view untouched
    void AddLine(const QByteArray& line);
    void ScrollToEnd();
    void Clear();

    // Selection; SelStart is the start, SelLength may be set negative
    qint64 SelStart() const;
    void SetSelStart(qint64 pos);
    qint64 SelLength() const;
    void SetSelLength(qint64 length);
    QByteArray SelText() const;
    void SelectAll();
    void CopyToClipboard() const;

    // Lines (numbered from 0)
    qint64 LineCount() const;
    qint64 LineFromChar(qint64 pos) const;
    qint64 LineIndex(qint64 line) const; // -1 for a line that does not exist
    QByteArray Line(qint64 line) const;  // without its line end; empty beyond the last

    // Vertical scroll bar figures, as the hold rule reads them: the range
    // maximum is LineCount() - 1, the position is the first visible line.
    qint64 ScrollRangeMax() const;
    qint64 ScrollPos() const;
    int FontHeight() const; // pixels per row
    bool AllInView() const; // every line fits in the view: no vertical scroll bar
    void SendEndScroll();   // as if the user let go of the scroll bar
    // The scroll bars, the repaint and the notice of new text wait for the
    // next frame; false once the pane shows all it was given.
    bool FramePending() const;

    void SetColor(const QColor& background);
    QColor Color() const;
    void Focus(); // activates the pane's window too, so the selection shows

    const PaneText& Model() const;

signals:
    // Raised after each scroll-bar action, with the action code (ScrollAction).
    // Clicks and drags on the scroll bar raise them, and so does every other
    // move of the view by the user's hand: the wheel, the keys and a drag
    // that selects move it as a line step (SbLineUp, SbLineDown). The ways
    // back to the end end a scroll there (SbEndScroll), as letting go of the
    // bar: the wheel reaching it, Ctrl+End, and a key that moves the view down
    // without selecting.
    void OnVericalScroll(int action);
    void OnHorizontalScroll(int action);
    // The pane changed size: more or fewer lines are in view.
    void OnResize();
    // Once per frame for all the text appended in it; assistive tools are
    // told from here, so a flood decodes nothing per block.
    void textInserted(qint64 position, qint64 length);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class TBPMemoAccessible;
    qint64 caretPosition() const;
    void select(qint64 anchor, qint64 caret); // no scrolling
    void showPosition(qint64 pos);            // scrolls it into view, caret untouched
    QRect cellRect(qint64 pos) const;         // in viewport coordinates
    qint64 positionAt(const QPoint& viewportPoint) const;
    QString hoverTextAt(const QPoint& viewportPoint) const; // empty for no tip
    void afterAppend(qint64 before); // a repaint and a notice on the next frame

    struct Private;
    std::unique_ptr<Private> d;
};
