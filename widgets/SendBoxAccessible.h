// What assistive tools see of a SendBox: an editable text with its name
// (set by the window), its text, cursor and selection, and edits.
#pragma once

#include <QAccessibleWidget>

class SendBox;

// Inherits the two text interfaces beside the widget one; a client reaches them through
// interface_cast(), not by casting the object itself.
class SendBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit SendBoxAccessible(SendBox* box);
    // For QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    // QAccessible::Value means the box's content; other kinds, such as the name, go to
    // QAccessibleWidget.
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    // Either 0 or 1, so the one valid selectionIndex is 0.
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    // endOffset is exclusive: 2 to 5 gives three characters. Offsets count UTF-16 units, as in
    // QString.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    // Takes screen coordinates, and gives -1 for a point outside the box.
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Editable text
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    // The static cast inside holds because the constructor accepts nothing but a SendBox.
    SendBox* box() const;
};
