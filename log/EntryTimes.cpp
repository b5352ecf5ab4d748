#include "EntryTimes.h"

#include <QDateTime>

QString timeOfDayText(qint64 timeMicros)
{
    // Floor, not truncation: a time before the epoch keeps its millisecond.
    const qint64 millis = timeMicros >= 0 ? timeMicros / 1000 : -((-timeMicros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("HH:mm:ss.zzz"));
}
