#include "panes/ControlInk.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

constexpr double WantedContrast = 4.5;

// Dark enough for 4.5:1 on silver as they are, so white and silver panes
// show the same hues.
const QColor Hues[ControlGroupCount] = {
    QColor(0x00, 0x40, 0xC0), // line and space: blue
    QColor(0xA0, 0x00, 0x00), // NUL: red
    QColor(0x80, 0x00, 0xA0), // ESC: purple
    QColor(0x00, 0x58, 0x38), // the rest: green
};

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double amount)
{
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

} // namespace

ControlGroup controlGroup(unsigned char byte)
{
    switch (byte) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return ControlGroup::LineSpace;
    case 0x00:
        return ControlGroup::Nul;
    case 0x1B:
        return ControlGroup::Escape;
    default:
        return ControlGroup::Other;
    }
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor controlInk(ControlGroup group, const QColor& background)
{
    const QColor hue = Hues[int(group)];
    if (contrastRatio(hue, background) >= WantedContrast) return hue;
    for (int step = 1; step <= 20; ++step) {
        for (const QColor& end : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor candidate = mixed(hue, end, step / 20.0);
            if (contrastRatio(candidate, background) >= WantedContrast) return candidate;
        }
    }
    return contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

// Every paint asks for two backgrounds, nearly always the same ones.
std::array<QColor, ControlGroupCount> controlInks(const QColor& background)
{
    using Inks = std::array<QColor, ControlGroupCount>;
    static QHash<QRgb, Inks> known;
    const auto found = known.constFind(background.rgb());
    if (found != known.cend()) return found.value();
    Inks inks;
    for (int group = 0; group < ControlGroupCount; ++group)
        inks[size_t(group)] = controlInk(ControlGroup(group), background);
    if (known.size() >= 64) known.clear();
    known.insert(background.rgb(), inks);
    return inks;
}
