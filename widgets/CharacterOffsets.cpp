#include "widgets/CharacterOffsets.h"

#include <algorithm>

namespace {
constexpr double Unknown = -1;
}

CharacterOffsets::CharacterOffsets(const QFont& font) : metrics(font)
{
    latin1.fill(Unknown);
}

void CharacterOffsets::setFont(const QFont& font)
{
    metrics = QFontMetricsF(font);
    latin1.fill(Unknown);
    others.clear();
}

void CharacterOffsets::reset(const QString& text)
{
    // Room to type into without moving a long line's offsets to new memory.
    offsets.clear();
    offsets.reserve(size_t(text.size()) + size_t(text.size()) / 4 + 64);
    offsets.resize(size_t(text.size()) + 1, 0.0);
    shiftFrom = INT_MAX;
    shift = 0;
    for (int i = 0; i < text.size(); ++i)
        offsets[size_t(i) + 1] = offsets[size_t(i)] + advanceAt(text, i);
}

void CharacterOffsets::update(const QString& text, int position, int removed, int inserted)
{
    // One character either side too: an edit can join or split a surrogate pair.
    const int from = std::max(0, position - 1);
    const int to = std::min(int(text.size()), position + inserted + 1);
    const int oldTo = to - inserted + removed;
    const double oldTail = x(oldTo);
    // Stored offsets up to `from` are made exact, and those after the edit
    // must all lack the same shift: a shift pending from further on is
    // settled first (once, when the editing moves back along the line).
    if (shiftFrom <= oldTo + 1) {
        settle(shiftFrom, from + 1);
    } else {
        settle(shiftFrom, int(offsets.size()));
        shift = 0;
    }
    const int grown = inserted - removed;
    if (grown > 0)
        offsets.insert(offsets.begin() + oldTo + 1, size_t(grown), 0.0);
    else if (grown < 0)
        offsets.erase(offsets.begin() + to + 1, offsets.begin() + oldTo + 1);
    for (int i = from; i < to; ++i)
        offsets[size_t(i) + 1] = offsets[size_t(i)] + advanceAt(text, i);
    shift += offsets[size_t(to)] - oldTail;
    shiftFrom = to + 1;
}

void CharacterOffsets::settle(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(offsets.size()));
    if (from >= to || shift == 0) return;
    double* stored = offsets.data() + from;
    const size_t count = size_t(to - from);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) { // four at a time: about twice as fast over a long line
        stored[i] += shift;
        stored[i + 1] += shift;
        stored[i + 2] += shift;
        stored[i + 3] += shift;
    }
    for (; i < count; ++i)
        stored[i] += shift;
}

int CharacterOffsets::firstBeyond(double value) const
{
    int low = 0, high = int(offsets.size());
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (x(middle) <= value)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int CharacterOffsets::nearestBoundary(double value) const
{
    const int right = firstBeyond(value);
    if (right == 0) return 0;
    if (right > count()) return count();
    return value - x(right - 1) < x(right) - value ? right - 1 : right;
}

int CharacterOffsets::characterAt(double value) const
{
    if (count() == 0) return 0;
    return std::clamp(firstBeyond(value) - 1, 0, count() - 1);
}

double CharacterOffsets::advanceAt(const QString& text, int position)
{
    const QChar c = text.at(position);
    if (c.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return advanceOf(QChar::surrogateToUcs4(c, text.at(position + 1)));
    if (c.isLowSurrogate() && position > 0 && text.at(position - 1).isHighSurrogate())
        return 0;             // its high half carries the pair's advance
    if (c.isMark()) return 0; // drawn with the character before it
    if (isBlank(c)) return advanceOf(U' ');
    return advanceOf(c.unicode());
}

double CharacterOffsets::advanceOf(char32_t code)
{
    if (code < latin1.size()) {
        double& cached = latin1[code];
        if (cached == Unknown) cached = metrics.horizontalAdvance(QString::fromUcs4(&code, 1));
        return cached;
    }
    const auto found = others.constFind(code);
    if (found != others.cend()) return *found;
    const double advance = metrics.horizontalAdvance(QString::fromUcs4(&code, 1));
    others.insert(code, advance);
    return advance;
}
