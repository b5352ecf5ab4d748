// CharacterOffsets: where each character of a single line of text starts,
// from the advances of one font, cached per character and summed. An edit
// recomputes the characters it touched; the characters after it move by
// one shift that is kept aside and applied lazily, so typing at one place
// costs the same at the start of a long line as at its end.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
#include <climits>
#include <vector>

class CharacterOffsets
{
public:
    explicit CharacterOffsets(const QFont& font = QFont());

    // A new font forgets every cached advance; call reset() afterwards.
    void setFont(const QFont& font);
    void reset(const QString& text);
    // At `position`, `removed` characters became `inserted` characters of text.
    void update(const QString& text, int position, int removed, int inserted);

    int count() const { return int(offsets.size()) - 1; }
    // Left edge of character `position`; x(count()) is the whole width.
    double x(int position) const
    {
        const double stored = offsets[size_t(position)];
        return position >= shiftFrom ? stored + shift : stored;
    }
    double width() const { return x(count()); }
    // The boundary between characters nearest to x.
    int nearestBoundary(double x) const;
    // The character that x falls on (the first or last beyond the ends).
    int characterAt(double x) const;

    // Control characters (CR, LF, TAB...) take the room of a space and are not drawn.
    static bool isBlank(QChar c) { return c.category() == QChar::Other_Control; }

private:
    double advanceAt(const QString& text, int position);
    double advanceOf(char32_t code);
    // Adds the pending shift to the stored offsets [from, to).
    void settle(int from, int to);
    // The first boundary whose x is beyond `x`.
    int firstBeyond(double x) const;

    QFontMetricsF metrics;
    std::array<double, 256> latin1{};
    QHash<char32_t, double> others;
    std::vector<double> offsets{0.0};
    // Stored offsets from shiftFrom on are short of their x by `shift`.
    int shiftFrom = INT_MAX;
    double shift = 0;
};
