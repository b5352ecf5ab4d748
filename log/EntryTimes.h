// The times shown beside a log's entries: an entry's arrival as the local
// clock read it, to the millisecond, and which entry a line of a view
// begins (only an entry's first line shows its time).
#pragma once

#include <QString>

// The clock entries and captures are stamped by: microseconds since the
// epoch, UTC.
qint64 nowMicros();

// "HH:MM:SS.mmm" in the local time zone, for microseconds since the epoch.
QString timeOfDayText(qint64 timeMicros);
// The characters timeOfDayText() always gives.
constexpr int TimeOfDayLength = 12;
