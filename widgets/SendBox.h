// SendBox: the one-line box the user types a send into. It edits like a
// line edit, but lays out and paints only the characters in view, so a box
// holding a whole datagram as hex (about 200,000 characters) still answers
// each keystroke at once. Keys it has no use for (Enter, Up, Down...) go
// on to its event filters and its parent.
#pragma once

#include "widgets/CharacterOffsets.h"
#include "widgets/SendBoxKeys.h"
#include "widgets/SendBoxText.h"
#include "widgets/TextRow.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRawFont>
#include <QTimer>
#include <QWidget>

class QMenu;
class QStyleOptionFrame;

class SendBox : public QWidget
{
    Q_OBJECT
public:
    explicit SendBox(QWidget* parent = nullptr);

    QString text() const { return model.text(); }
    void setText(const QString& text); // cursor at the end, undo history cleared
    void clear();                      // undoable, like a delete of everything
    int maxLength() const { return model.maxLength(); }
    void setMaxLength(int maxLength);

    int cursorPosition() const { return model.cursor(); }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return model.hasSelection(); }
    QString selectedText() const { return model.selectedText(); }
    int selectionStart() const { return model.hasSelection() ? model.selectionStart() : -1; }
    int selectionEnd() const { return model.hasSelection() ? model.selectionEnd() : -1; }
    void setSelection(int start, int length);
    void selectAll();
    void deselect();

    void insert(const QString& text); // in place of the selection
    void del();                       // the selection, or the character after the cursor
    void undo();
    void redo();
    bool isUndoAvailable() const { return model.canUndo(); }
    bool isRedoAvailable() const { return model.canRedo(); }
    void cut();
    void copy() const;
    void paste();

    // Undo, Redo, Cut, Copy, Paste, Delete, Select All; the caller owns it.
    QMenu* createStandardContextMenu();

    // Geometry in widget coordinates, for the mouse, input methods and
    // accessibility.
    int cursorPositionAt(const QPoint& point) const;
    int characterAt(const QPoint& point) const;
    QRect cursorRect() const;
    QRect characterRect(int position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void run(SendBoxCommand command);
    void moveCursor(int position, bool select);
    void apply(const SendBoxText::Change& change);
    void cursorMoved();
    void scrollToCursor();
    void restartBlink();
    void commitPreedit();
    void copyToSelectionClipboard() const;
    void initStyleOption(QStyleOptionFrame* option) const;
    QRect textArea() const;
    int lineTop() const;
    // x of a boundary from the text's left edge, past the pre-edit text
    // when it lies after the cursor.
    double xOf(int position) const;
    double preeditWidth() const;
    double caretX() const;

    SendBoxText model;
    CharacterOffsets offsets;
    QRawFont glyphs;   // the font's own glyphs, drawn without shaping
    TextRow row;       // the line of text, tall enough for every glyph
    double scroll = 0; // text x at the left edge of the text area
    QString preedit;   // an input method's text not committed yet
    int preeditCursor = 0;
    QTimer blink;
    bool caretShown = false;
    bool selecting = false;
    QElapsedTimer sinceDoubleClick;
    QPoint doubleClickAt;
};
