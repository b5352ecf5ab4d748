// TimeStyle: how the gutter shows an entry's time. Absolute is the time of
// day; relative counts from the first entry the log keeps, delta from the
// entry before; each to the millisecond or the microsecond (the clock
// stamps microseconds). "Go to Time" reads a time back in the same form.
#pragma once

#include <QString>
#include <optional>

class TrafficLog;

enum class TimeBase : quint8 { Absolute, Relative, Delta };
enum class TimeUnit : quint8 { Millis, Micros };

struct TimeStyle
{
    TimeBase base = TimeBase::Absolute;
    TimeUnit unit = TimeUnit::Millis;
    bool operator==(const TimeStyle&) const = default;
};

// The characters every time text of the style is padded to.
int timeTextLength(TimeStyle style);
// What the gutter shows for entry of log.
QString entryTimeText(const TrafficLog& log, qint64 entry, TimeStyle style);
// The value shown, in microseconds not yet cut to the style's unit:
// absolute is since the epoch, relative and delta are spans.
qint64 shownMicros(const TrafficLog& log, qint64 entry, TimeStyle style);

// A time typed in the style's form ("12:30:05.250", "1.5", "+0.004");
// absolute gives microseconds since local midnight, the others a span.
std::optional<qint64> parseTimeText(const QString& text, TimeStyle style);
// The first entry of [from, to) shown at or after typed (as parseTimeText
// gives it); none when no entry is. An absolute time before the first
// entry's is taken on the next day when the entries reach into it.
std::optional<qint64> entryAtTime(const TrafficLog& log, qint64 typed, TimeStyle style, qint64 from,
                                  qint64 to);

// The style as kept in the settings ("relative-us"), and back.
QString timeStyleName(TimeStyle style);
std::optional<TimeStyle> timeStyleNamed(const QString& name);
