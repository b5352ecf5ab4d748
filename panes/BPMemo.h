// TBPMemo: the read-only log pane. A hand-painted view over a byte buffer
// (LogText) with a line-number gutter and scroll-bar notifications. Every
// position is a byte offset; only CR LF ends a line. Appending copies the
// appended bytes and nothing else, so a pane holding 100 MB appends, scrolls
// and paints as fast as an empty one.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <memory>

class LogText;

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

    // Text
    QByteArray Text() const; // a copy of the whole text
    qint64 TextLength() const;
    void SetText(const QByteArray& text);     // caret 0, view top left; no-op when equal
    void AppendText(const QByteArray& bytes); // text += bytes; caret and view untouched
    void AppendText(LogText&& text);          // the same, taking text's chunks; text left empty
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
    void SendEndScroll();   // as if the user let go of the scroll bar

    void SetColor(const QColor& background);
    QColor Color() const;
    void Focus(); // activates the pane's window too, so the selection shows

    const LogText& Model() const;

signals:
    // Raised after each scroll-bar action, with the action code (ScrollAction).
    // Clicks and drags on the scroll bar raise them; the wheel and caret moves do not.
    void OnVericalScroll(int action);
    void OnHorizontalScroll(int action);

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

private:
    friend class TBPMemoAccessible;
    qint64 caretPosition() const;
    void select(qint64 anchor, qint64 caret); // no scrolling
    void showPosition(qint64 pos);            // scrolls it into view, caret untouched
    QRect cellRect(qint64 pos) const;         // in viewport coordinates
    qint64 positionAt(const QPoint& viewportPoint) const;
    void textAppended(qint64 before); // repaint and accessibility after an append

    struct Private;
    std::unique_ptr<Private> d;
};
