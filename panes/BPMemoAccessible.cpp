#include "panes/BPMemoAccessible.h"

#include "log/EntryTimes.h"
#include "log/LogView.h"
#include "log/PaneText.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"

#include <algorithm>
#include <climits>

namespace {

int toOffset(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

bool isWordByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b != 0x7F;
}

} // namespace

TBPMemoAccessible::TBPMemoAccessible(TBPMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText)
{}

QAccessibleInterface* TBPMemoAccessible::create(const QString&, QObject* object)
{
    if (auto* memo = qobject_cast<TBPMemo*>(object)) return new TBPMemoAccessible(memo);
    return nullptr;
}

TBPMemo* TBPMemoAccessible::memo() const
{
    return static_cast<TBPMemo*>(widget());
}

QAccessible::State TBPMemoAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.editable = false;
    return s;
}

QString TBPMemoAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return memo()->Model().cellText(0, memo()->TextLength(), memo()->Encoding());
    if (t == QAccessible::Description) {
        const QString time = caretEntryTime();
        if (!time.isEmpty()) return QStringLiteral("Entry time ") + time;
    }
    return QAccessibleWidget::text(t);
}

// While the gutter shows times, the time of the entry the caret is in, as
// the gutter shows it; the text and its offsets stay the pane's own.
QString TBPMemoAccessible::caretEntryTime() const
{
    const LogView* view = memo()->ShownView();
    if (!memo()->ShowTimes() || !view || !view->log() || view->log()->plainText()) return {};
    const qint64 caret = memo()->caretPosition();
    // At the very end the caret follows the last entry.
    const std::optional<LogPlace> place =
        view->placeAt(caret > 0 && caret >= memo()->TextLength() ? caret - 1 : caret);
    if (!place) return {};
    return entryTimeText(*view->log(), place->entry, memo()->TimesStyle()).trimmed();
}

void* TBPMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TBPMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || memo()->SelLength() == 0) return;
    *startOffset = toOffset(memo()->SelStart());
    *endOffset = toOffset(memo()->SelStart() + memo()->SelLength());
}

int TBPMemoAccessible::selectionCount() const
{
    return memo()->SelLength() > 0 ? 1 : 0;
}

void TBPMemoAccessible::addSelection(int startOffset, int endOffset)
{
    memo()->select(startOffset, endOffset);
}

void TBPMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0) return;
    const qint64 caret = memo()->caretPosition();
    memo()->select(caret, caret);
}

void TBPMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) memo()->select(startOffset, endOffset);
}

int TBPMemoAccessible::cursorPosition() const
{
    return toOffset(memo()->caretPosition());
}

void TBPMemoAccessible::setCursorPosition(int position)
{
    memo()->select(position, position);
}

QString TBPMemoAccessible::text(int startOffset, int endOffset) const
{
    if (endOffset < startOffset) return {};
    return memo()->Model().cellText(startOffset, qint64(endOffset) - startOffset,
                                    memo()->Encoding());
}

void TBPMemoAccessible::unitAt(qint64 offset, QAccessible::TextBoundaryType boundaryType,
                               qint64* start, qint64* end) const
{
    const PaneText& text = memo()->Model();
    offset = std::clamp<qint64>(offset, 0, text.size());
    switch (boundaryType) {
    case QAccessible::CharBoundary: {
        // A character of several bytes is one unit over its cells.
        const auto [first, last] = text.characterCells(offset, memo()->Encoding());
        *start = first;
        *end = std::min(last, text.size());
        return;
    }
    case QAccessible::WordBoundary: {
        // A word is a run of visible bytes, the blanks between words a unit too.
        const bool word = isWordByte(text.at(offset));
        qint64 s = offset, e = offset;
        while (s > 0 && isWordByte(text.at(s - 1)) == word)
            --s;
        while (e < text.size() && isWordByte(text.at(e)) == word)
            ++e;
        *start = s;
        *end = e;
        return;
    }
    case QAccessible::NoBoundary:
        *start = 0;
        *end = text.size();
        return;
    default: { // sentences and paragraphs are lines here, with their CR LF
        const qint64 line = text.lineFromChar(offset);
        *start = text.lineIndex(line);
        const qint64 next = text.lineIndex(line + 1);
        *end = next < 0 ? text.size() : next;
        return;
    }
    }
}

QString TBPMemoAccessible::unitText(qint64 start, qint64 end, int* startOffset,
                                    int* endOffset) const
{
    *startOffset = toOffset(start);
    *endOffset = toOffset(end);
    return text(*startOffset, *endOffset);
}

QString TBPMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const
{
    qint64 start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    if (start == 0) return unitText(0, 0, startOffset, endOffset);
    unitAt(start - 1, boundaryType, &start, &end);
    return unitText(start, end, startOffset, endOffset);
}

QString TBPMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const
{
    qint64 start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    const qint64 size = memo()->Model().size();
    if (end >= size) return unitText(size, size, startOffset, endOffset);
    unitAt(end, boundaryType, &start, &end);
    return unitText(start, end, startOffset, endOffset);
}

QString TBPMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const
{
    qint64 start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    return unitText(start, end, startOffset, endOffset);
}

int TBPMemoAccessible::characterCount() const
{
    return toOffset(memo()->TextLength());
}

QRect TBPMemoAccessible::characterRect(int offset) const
{
    const QRect cell = memo()->cellRect(offset);
    return QRect(memo()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

int TBPMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = memo()->viewport()->mapFromGlobal(point);
    if (!memo()->viewport()->rect().contains(local)) return -1;
    return toOffset(memo()->positionAt(local));
}

void TBPMemoAccessible::scrollToSubstring(int startIndex, int)
{
    memo()->showPosition(startIndex);
}

QString TBPMemoAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
