// CharacterOffsets: where each character of a single line of text starts,
// from the advances of one font, cached per character and summed. An edit
// recomputes the characters it touched and shifts the ones after it, so
// the cost of a keystroke does not depend on shaping the whole line.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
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
    double x(int position) const { return offsets[size_t(position)]; }
    double width() const { return offsets.back(); }
    // The boundary between characters nearest to x.
    int nearestBoundary(double x) const;
    // The character that x falls on (the first or last beyond the ends).
    int characterAt(double x) const;

    // Control characters (CR, LF, TAB...) take the room of a space and are not drawn.
    static bool isBlank(QChar c) { return c.category() == QChar::Other_Control; }

private:
    double advanceAt(const QString& text, int position);
    double advanceOf(char32_t code);

    QFontMetricsF metrics;
    std::array<double, 256> latin1{};
    QHash<char32_t, double> others;
    std::vector<double> offsets{0.0};
};
