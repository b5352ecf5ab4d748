// What assistive tools see of a log pane: read-only text with a caret and a
// selection, offsets in bytes (one byte, one character). While the gutter
// shows times, the description reads the time of the caret's entry.
#pragma once

#include <QAccessibleWidget>

class TBPMemo;

class TBPMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TBPMemoAccessible(TBPMemo* memo);

    // For QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TBPMemo* memo() const;
    QString caretEntryTime() const; // empty for none
    // The unit of the given kind that holds offset, as [start, end).
    void unitAt(qint64 offset, QAccessible::TextBoundaryType boundaryType, qint64* start,
                qint64* end) const;
    QString unitText(qint64 start, qint64 end, int* startOffset, int* endOffset) const;
};
