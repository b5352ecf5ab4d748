#include "CharacterOffsets.h"

#include <algorithm>
#include <cmath>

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
    offsets.assign(size_t(text.size()) + 1, 0.0);
    for (int i = 0; i < text.size(); ++i)
        offsets[size_t(i) + 1] = offsets[size_t(i)] + advanceAt(text, i);
}

void CharacterOffsets::update(const QString& text, int position, int removed, int inserted)
{
    // One character either side too: an edit can join or split a surrogate pair.
    const int from = std::max(0, position - 1);
    const int to = std::min(int(text.size()), position + inserted + 1);
    const int oldTo = to - inserted + removed;
    const double oldTail = offsets[size_t(oldTo)];
    const int grown = inserted - removed;
    if (grown > 0)
        offsets.insert(offsets.begin() + oldTo + 1, size_t(grown), 0.0);
    else if (grown < 0)
        offsets.erase(offsets.begin() + to + 1, offsets.begin() + oldTo + 1);
    for (int i = from; i < to; ++i)
        offsets[size_t(i) + 1] = offsets[size_t(i)] + advanceAt(text, i);
    const double shift = offsets[size_t(to)] - oldTail;
    if (shift != 0) {
        for (size_t i = size_t(to) + 1; i < offsets.size(); ++i)
            offsets[i] += shift;
    }
}

int CharacterOffsets::nearestBoundary(double x) const
{
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), x);
    if (after == offsets.begin()) return 0;
    if (after == offsets.end()) return count();
    const int right = int(after - offsets.begin());
    return x - offsets[size_t(right) - 1] < offsets[size_t(right)] - x ? right - 1 : right;
}

int CharacterOffsets::characterAt(double x) const
{
    if (count() == 0) return 0;
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), x);
    return std::clamp(int(after - offsets.begin()) - 1, 0, count() - 1);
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
