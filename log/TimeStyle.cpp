/*
 * Turns an entry's time into the text shown for it, reads typed times back, and finds the first
 * entry at or after a typed time. shownMicros gives the value for the chosen base, and both the
 * display and the search start from it. Values are cut to the unit by floorDiv on both paths, so a
 * search matches what the reader sees. parseTimeText returns uncut microseconds, which entryAtTime
 * then cuts and, for absolute times, places on a date.
 */
#include "log/TimeStyle.h"

#include "log/EntryTimes.h"
#include "log/TrafficLog.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Rounds down for negative values too, where plain division rounds toward zero: floorDiv(-250,
// 1000) is -1, not 0. b must be positive.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 unitMicros(TimeUnit unit)
{
    return unit == TimeUnit::Millis ? 1000 : 1;
}

// "12.345" or "-0.000250": a span in seconds, cut to the unit.
QString spanText(qint64 micros, TimeUnit unit, bool signed_)
{
    const qint64 step = unitMicros(unit);
    const qint64 units = floorDiv(micros, step);
    const qint64 perSecond = 1000000 / step;
    // The sign comes from the cut value, so "-0.000" cannot appear: -250 microseconds in
    // milliseconds become -1 unit, shown as "-0.001".
    const bool negative = units < 0;
    const qint64 magnitude = negative ? -units : units;
    const int digits = unit == TimeUnit::Millis ? 3 : 6;
    QString text = QString::number(magnitude / perSecond) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(magnitude % perSecond, digits, 10, QLatin1Char('0'));
    if (negative)
        text.prepend(QLatin1Char('-'));
    else if (signed_)
        text.prepend(QLatin1Char('+'));
    return text;
}

// Digits after a point, as microseconds ("25" is 250000).
qint64 fractionMicros(const QString& digits)
{
    // Five zeros are enough because at least one digit is present: "5" becomes "500000".
    return digits.isEmpty() ? 0 : QString(digits + QStringLiteral("00000")).left(6).toLongLong();
}

} // namespace

int timeTextLength(TimeStyle style)
{
    return style.unit == TimeUnit::Millis ? TimeOfDayLength : TimeOfDayLength + 3;
}

qint64 shownMicros(const TrafficLog& log, qint64 entry, TimeStyle style)
{
    const qint64 at = log.timeMicros(entry);
    switch (style.base) {
    case TimeBase::Absolute:
        return at;
    case TimeBase::Relative:
        return at - log.timeMicros(log.firstEntry());
    case TimeBase::Delta:
        // The log's first entry has none before it to measure from, so its delta is 0.
        return entry > log.firstEntry() ? at - log.timeMicros(entry - 1) : 0;
    }
    return at;
}

QString entryTimeText(const TrafficLog& log, qint64 entry, TimeStyle style)
{
    const qint64 micros = shownMicros(log, entry, style);
    if (style.base == TimeBase::Absolute) {
        QString text = timeOfDayText(micros);
        // Adds the three digits below the millisecond: 1,234,567 gives 567.
        if (style.unit == TimeUnit::Micros)
            text += QStringLiteral("%1").arg(micros - floorDiv(micros, 1000) * 1000, 3, 10,
                                             QLatin1Char('0'));
        return text;
    }
    // Padded on the left to the width of a time of day; a longer span is not cut.
    return spanText(micros, style.unit, style.base == TimeBase::Delta)
        .rightJustified(timeTextLength(style));
}

std::optional<qint64> parseTimeText(const QString& text, TimeStyle style)
{
    const QString typed = text.trimmed();
    if (style.base == TimeBase::Absolute) {
        static const QRegularExpression clock(
            QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
        const QRegularExpressionMatch m = clock.match(typed);
        if (!m.hasMatch()) return std::nullopt;
        // Seconds that were left out are captured as empty text and read as 0, so "9:05" gives
        // 32,700 seconds.
        const qint64 h = m.captured(1).toLongLong(), mi = m.captured(2).toLongLong(),
                     s = m.captured(3).toLongLong();
        if (h > 23 || mi > 59 || s > 59) return std::nullopt;
        return ((h * 60 + mi) * 60 + s) * 1000000 + fractionMicros(m.captured(4));
    }
    static const QRegularExpression span(QStringLiteral("^([+-]?)(\\d{1,12})(?:\\.(\\d{0,6}))?$"));
    const QRegularExpressionMatch m = span.match(typed);
    if (!m.hasMatch()) return std::nullopt;
    // Twelve digits of seconds come to just under 10^18 microseconds, which still fits a qint64; a
    // longer limit in the pattern could overflow.
    const qint64 micros = m.captured(2).toLongLong() * 1000000 + fractionMicros(m.captured(3));
    return m.captured(1) == QLatin1String("-") ? -micros : micros;
}

std::optional<qint64> entryAtTime(const TrafficLog& log, qint64 typed, TimeStyle style, qint64 from,
                                  qint64 to)
{
    from = std::max(from, log.firstEntry());
    to = std::min(to, log.endEntry());
    if (from >= to) return std::nullopt;
    const qint64 step = unitMicros(style.unit);
    // Compared as shown: cut to the unit on both sides.
    typed = floorDiv(typed, step);
    if (style.base == TimeBase::Absolute) {
        // The time of day on the first entry's local date; on the next day
        // when it lies before the first entry and the entries reach it.
        const qint64 first = log.timeMicros(from);
        const QDateTime firstAt = QDateTime::fromMSecsSinceEpoch(floorDiv(first, 1000));
        const QDateTime midnight(firstAt.date(), QTime(0, 0));
        qint64 at = midnight.toMSecsSinceEpoch() * 1000 + typed * step;
        const QDate lastDate =
            QDateTime::fromMSecsSinceEpoch(floorDiv(log.timeMicros(to - 1), 1000)).date();
        // With entries from 23:50 to 00:20, a typed 00:10 lies before the first and moves to the
        // next day. If all entries share one date it stays put, and the search gives the first
        // entry.
        if (floorDiv(at, step) < floorDiv(first, step) && lastDate > firstAt.date())
            at = QDateTime(firstAt.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch() * 1000 +
                 typed * step;
        typed = floorDiv(at, step);
    }
    // Goes entry by entry because deltas rise and fall, so a binary search could miss the first
    // match.
    for (qint64 entry = from; entry < to; ++entry)
        if (floorDiv(shownMicros(log, entry, style), step) >= typed) return entry;
    return std::nullopt;
}

QString timeStyleName(TimeStyle style)
{
    const char* base = style.base == TimeBase::Absolute   ? "absolute"
                       : style.base == TimeBase::Relative ? "relative"
                                                          : "delta";
    return QLatin1String(base) +
           (style.unit == TimeUnit::Millis ? QLatin1String("-ms") : QLatin1String("-us"));
}

// Tries each pair of base and unit against timeStyleName, so the spelling is kept in one place.
// The match is exact, including case.
std::optional<TimeStyle> timeStyleNamed(const QString& name)
{
    for (TimeBase base : {TimeBase::Absolute, TimeBase::Relative, TimeBase::Delta})
        for (TimeUnit unit : {TimeUnit::Millis, TimeUnit::Micros})
            if (timeStyleName({base, unit}) == name) return TimeStyle{base, unit};
    return std::nullopt;
}
