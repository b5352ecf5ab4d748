#include "widgets/SendBox.h"

#include "widgets/SendBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleHints>

SendBox::SendBox(QWidget* parent)
    : QWidget(parent), offsets(font()), glyphs(QRawFont::fromFont(font())), row(textRowFor(font()))
{
    static const bool accessible = (QAccessible::installFactory(SendBoxAccessible::create), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_MacShowFocusRect);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBackgroundRole(QPalette::Base);
    connect(&blink, &QTimer::timeout, this, [this] {
        caretShown = !caretShown;
        update(cursorRect());
    });
}

void SendBox::setText(const QString& text)
{
    commitPreedit();
    apply(model.setText(text));
}

void SendBox::clear()
{
    commitPreedit();
    model.selectAll();
    apply(model.removeSelection());
}

void SendBox::setMaxLength(int maxLength)
{
    apply(model.setMaxLength(maxLength));
}

void SendBox::setCursorPosition(int position)
{
    moveCursor(position, false);
}

void SendBox::setSelection(int start, int length)
{
    model.setSelection(start, start + length);
    cursorMoved();
}

void SendBox::selectAll()
{
    model.selectAll();
    cursorMoved();
}

void SendBox::deselect()
{
    model.moveCursor(model.cursor());
    cursorMoved();
}

void SendBox::insert(const QString& text)
{
    apply(model.insert(text));
}

void SendBox::del()
{
    apply(model.deleteForward());
}

void SendBox::undo()
{
    commitPreedit();
    apply(model.undo());
}

void SendBox::redo()
{
    commitPreedit();
    apply(model.redo());
}

void SendBox::cut()
{
    if (!model.hasSelection()) return;
    copy();
    apply(model.removeSelection());
}

void SendBox::copy() const
{
    if (model.hasSelection()) QGuiApplication::clipboard()->setText(model.selectedText());
}

void SendBox::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty() && !model.hasSelection()) return;
    model.endUndoGroup();
    apply(model.insert(pasted));
}

void SendBox::run(SendBoxCommand command)
{
    using C = SendBoxCommand;
    const int cursor = model.cursor();
    switch (command) {
    case C::MoveToPreviousChar:
        // A selection collapses to its near end first.
        return moveCursor(
            model.hasSelection() ? model.selectionStart() : model.previousCharacter(cursor), false);
    case C::MoveToNextChar:
        return moveCursor(model.hasSelection() ? model.selectionEnd() : model.nextCharacter(cursor),
                          false);
    case C::MoveToPreviousWord:
        return moveCursor(model.previousWordStart(cursor), false);
    case C::MoveToNextWord:
        return moveCursor(model.nextWordStart(cursor), false);
    case C::MoveToStart:
        return moveCursor(0, false);
    case C::MoveToEnd:
        return moveCursor(model.length(), false);
    case C::SelectPreviousChar:
        return moveCursor(model.previousCharacter(cursor), true);
    case C::SelectNextChar:
        return moveCursor(model.nextCharacter(cursor), true);
    case C::SelectPreviousWord:
        return moveCursor(model.previousWordStart(cursor), true);
    case C::SelectNextWord:
        return moveCursor(model.nextWordStart(cursor), true);
    case C::SelectToStart:
        return moveCursor(0, true);
    case C::SelectToEnd:
        return moveCursor(model.length(), true);
    case C::SelectAll:
        return selectAll();
    case C::Backspace:
        return apply(model.backspace());
    case C::Delete:
        return apply(model.deleteForward());
    case C::DeleteStartOfWord:
        return apply(model.deleteWordBackward());
    case C::DeleteEndOfWord:
        return apply(model.deleteWordForward());
    case C::Undo:
        return undo();
    case C::Redo:
        return redo();
    case C::Cut:
        return cut();
    case C::Copy:
        return copy();
    case C::Paste:
        return paste();
    case C::None:
        return;
    }
}

void SendBox::moveCursor(int position, bool select)
{
    commitPreedit();
    model.moveCursor(position, select);
    cursorMoved();
}

// Every edit ends here: the offsets of the changed range, the signal, and
// what assistive tools are told.
void SendBox::apply(const SendBoxText::Change& change)
{
    if (change.any()) {
        if (change.position == 0 && change.removed == offsets.count())
            offsets.reset(model.text());
        else
            offsets.update(model.text(), change.position, change.removed, change.inserted);
        if (QAccessible::isActive()) {
            const QString inserted = model.text().mid(change.position, change.inserted);
            if (change.removed == 0) {
                QAccessibleTextInsertEvent event(this, change.position, inserted);
                QAccessible::updateAccessibility(&event);
            } else if (change.inserted == 0) {
                QAccessibleTextRemoveEvent event(this, change.position, change.removedText);
                QAccessible::updateAccessibility(&event);
            } else {
                QAccessibleTextUpdateEvent event(this, change.position, change.removedText,
                                                 inserted);
                QAccessible::updateAccessibility(&event);
            }
        }
        emit textChanged(model.text());
    }
    cursorMoved();
}

void SendBox::cursorMoved()
{
    scrollToCursor();
    restartBlink();
    update();
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle |
                                               Qt::ImCursorPosition | Qt::ImAnchorPosition |
                                               Qt::ImSurroundingText | Qt::ImCurrentSelection);
    }
    if (QAccessible::isActive()) {
        if (model.hasSelection()) {
            QAccessibleTextSelectionEvent event(this, model.selectionStart(), model.selectionEnd());
            event.setCursorPosition(model.cursor());
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextCursorEvent event(this, model.cursor());
            QAccessible::updateAccessibility(&event);
        }
    }
}

void SendBox::scrollToCursor()
{
    const double room = textArea().width();
    const double caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const double caret = caretX();
    if (caret < scroll)
        scroll = caret;
    else if (caret + caretWidth > scroll + room)
        scroll = caret + caretWidth - room;
    // No empty room after the end while there is text scrolled out on the left.
    const double end = offsets.width() + preeditWidth() + caretWidth;
    scroll = std::max(0.0, std::min(scroll, end - room));
}

void SendBox::restartBlink()
{
    caretShown = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink.start(flash / 2);
    else
        blink.stop();
}

void SendBox::commitPreedit()
{
    if (preedit.isEmpty()) return;
    QGuiApplication::inputMethod()->commit();
    // An input method that did not answer leaves its text behind: drop it.
    preedit.clear();
    preeditCursor = 0;
}

void SendBox::copyToSelectionClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && model.hasSelection())
        clipboard->setText(model.selectedText(), QClipboard::Selection);
}

bool SendBox::event(QEvent* event)
{
    // Edit keys belong to the box, not to a shortcut elsewhere in the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (sendBoxCommandFor(*key) != SendBoxCommand::None || !typedText(*key).isEmpty()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SendBox::keyPressEvent(QKeyEvent* event)
{
    const SendBoxCommand command = sendBoxCommandFor(*event);
    if (command != SendBoxCommand::None) {
        run(command);
        event->accept();
        return;
    }
    const QString typed = typedText(*event);
    if (typed.isEmpty()) {
        event->ignore(); // Enter, Up, Down, Escape...: for the window
        return;
    }
    apply(model.insert(typed, SendBoxText::EditKind::Typing));
    event->accept();
}

void SendBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Each event brings the whole composition anew.
    preedit.clear();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const int start = model.cursor() + event->replacementStart();
            model.setSelection(start, start + event->replacementLength());
        }
        apply(model.insert(event->commitString(), SendBoxText::EditKind::Typing));
    }
    preedit = event->preeditString();
    preeditCursor = int(preedit.size());
    if (!preedit.isEmpty() && model.hasSelection()) apply(model.removeSelection());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor = attribute.start;
        else if (attribute.type == QInputMethodEvent::Selection) // in the text itself
            model.setSelection(attribute.start, attribute.start + attribute.length);
    }
    cursorMoved();
    event->accept();
}

void SendBox::mousePressEvent(QMouseEvent* event)
{
    commitPreedit();
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const bool tripleClick =
            sinceDoubleClick.isValid() &&
            sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
            (at - doubleClickAt).manhattanLength() < QApplication::startDragDistance();
        sinceDoubleClick.invalidate();
        if (tripleClick) {
            selectAll();
        } else {
            moveCursor(cursorPositionAt(at), event->modifiers() & Qt::ShiftModifier);
            selecting = true;
        }
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        moveCursor(cursorPositionAt(at), false);
        model.endUndoGroup();
        apply(model.insert(QGuiApplication::clipboard()->text(QClipboard::Selection)));
    }
    event->accept();
}

void SendBox::mouseMoveEvent(QMouseEvent* event)
{
    if (selecting && (event->buttons() & Qt::LeftButton))
        moveCursor(cursorPositionAt(event->position().toPoint()), true);
    event->accept();
}

void SendBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting = false;
        copyToSelectionClipboard();
    }
    event->accept();
}

void SendBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    commitPreedit();
    const auto [start, end] = model.wordAt(characterAt(event->position().toPoint()));
    model.setSelection(start, end);
    cursorMoved();
    copyToSelectionClipboard();
    selecting = true;
    doubleClickAt = event->position().toPoint();
    sinceDoubleClick.start();
    event->accept();
}

void SendBox::contextMenuEvent(QContextMenuEvent* event)
{
    commitPreedit();
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SendBox::focusInEvent(QFocusEvent* event)
{
    // Tabbing into a box selects what it holds, so typing replaces it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason)
        model.selectAll();
    cursorMoved();
    QWidget::focusInEvent(event);
}

void SendBox::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason) commitPreedit();
    restartBlink();
    update();
    QWidget::focusOutEvent(event);
}

void SendBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        offsets.setFont(font());
        offsets.reset(model.text());
        glyphs = QRawFont::fromFont(font());
        row = textRowFor(font());
        scrollToCursor();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange ||
        event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void SendBox::resizeEvent(QResizeEvent* event)
{
    scrollToCursor();
    QWidget::resizeEvent(event);
}
