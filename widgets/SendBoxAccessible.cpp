/*
 * Answers assistive tools' questions about a SendBox and carries out their edits by calling the
 * box's public methods. It keeps no copy of the text, so an answer reflects the box at that
 * moment. create() makes the object for Qt, and interface_cast() then hands out the text and
 * editing interfaces. Deleting and inserting both end in replaceText(), which works through the
 * box's own selection.
 */
#include "widgets/SendBoxAccessible.h"

#include "widgets/SendBox.h"

SendBoxAccessible::SendBoxAccessible(SendBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{}

// Qt tries a widget's class names from the most derived upwards, so a null answer lets it go on to
// other factories or a base class.
QAccessibleInterface* SendBoxAccessible::create(const QString& className, QObject* object)
{
    if (className == QLatin1String("SendBox") && object && object->isWidgetType())
        return new SendBoxAccessible(static_cast<SendBox*>(object));
    return nullptr;
}

SendBox* SendBoxAccessible::box() const
{
    return static_cast<SendBox*>(widget());
}

QString SendBoxAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(kind);
}

void SendBoxAccessible::setText(QAccessible::Text kind, const QString& text)
{
    if (kind == QAccessible::Value)
        box()->setText(text);
    else
        QAccessibleWidget::setText(kind, text);
}

QAccessible::State SendBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

// The casts to void* must start from the exact base class, because each base lies at its own
// address inside the object; returning plain this would give the caller the wrong one.
void* SendBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void SendBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasSelectedText()) return;
    *startOffset = box()->selectionStart();
    *endOffset = box()->selectionEnd();
}

int SendBoxAccessible::selectionCount() const
{
    return box()->hasSelectedText() ? 1 : 0;
}

// The box has a single selection, so adding one replaces it.
void SendBoxAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void SendBoxAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) box()->deselect();
}

// Turns an end offset into a length: 3 to 8 becomes start 3, length 5.
void SendBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) box()->setSelection(startOffset, endOffset - startOffset);
}

int SendBoxAccessible::cursorPosition() const
{
    return box()->cursorPosition();
}

void SendBoxAccessible::setCursorPosition(int position)
{
    box()->setCursorPosition(position);
}

QString SendBoxAccessible::text(int startOffset, int endOffset) const
{
    // QString::mid() reads a negative length as "up to the end", so a reversed range has to be
    // stopped here.
    if (startOffset > endOffset) return {};
    return box()->text().mid(startOffset, endOffset - startOffset);
}

int SendBoxAccessible::characterCount() const
{
    return int(box()->text().size());
}

QRect SendBoxAccessible::characterRect(int offset) const
{
    const QRect local = box()->characterRect(offset);
    return QRect(box()->mapToGlobal(local.topLeft()), local.size());
}

int SendBoxAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = box()->mapFromGlobal(point);
    if (!box()->rect().contains(local)) return -1;
    return box()->characterAt(local);
}

// Scrolls by moving the cursor; the start goes last, so that is where the cursor stays.
void SendBoxAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

QString SendBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One run without attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void SendBoxAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void SendBoxAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

// The range becomes the selection and the text goes in its place, so any selection the user had is
// lost. An empty range inserts; empty text deletes.
void SendBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    box()->setSelection(startOffset, endOffset - startOffset);
    box()->insert(text);
}
