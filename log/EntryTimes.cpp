#include "log/EntryTimes.h"

#include <QDateTime>
#include <chrono>

qint64 nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString timeOfDayText(qint64 timeMicros)
{
    // Floor, not truncation: a time before the epoch keeps its millisecond.
    const qint64 millis = timeMicros >= 0 ? timeMicros / 1000 : -((-timeMicros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("HH:mm:ss.zzz"));
}
