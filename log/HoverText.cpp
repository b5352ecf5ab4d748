#include "log/HoverText.h"

#include "log/ControlNames.h"
#include "log/TrafficLog.h"
#include "traffic/Cp1251.h"

#include <QDateTime>

namespace {

QString entryLines(const TrafficLog& log, qint64 entry)
{
    // Named as the panes show it: a destination typed in Cyrillic reads as typed.
    const QString peer = Cp1251::decode(log.peer(entry));
    const QString direction = log.kind(entry) == EntryKind::Receive
                                  ? QStringLiteral("received from %1").arg(peer)
                                  : QStringLiteral("sent to %1").arg(peer);
    const qint64 size = log.bytes(entry).size();
    const QString time = QDateTime::fromMSecsSinceEpoch(log.time(entry))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return QStringLiteral("%1\n%2 %3\nat %4")
        .arg(direction, QString::number(size),
             size == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"), time);
}

} // namespace

QString hoverText(const TrafficLog& log, const LogPlace& place)
{
    if (place.entry < log.firstEntry() || place.entry >= log.endEntry()) return {};
    if (log.kind(place.entry) == EntryKind::SendLine) return {};
    switch (place.part.kind) {
    case EntryPart::LineEnd:
        return {};
    case EntryPart::Prefix:
        return entryLines(log, place.entry);
    case EntryPart::Byte:
        break;
    }
    const auto byte = static_cast<unsigned char>(log.bytes(place.entry)[place.part.byte]);
    QString value =
        QStringLiteral("0x%1 = %2").arg(uint(byte), 2, 16, QLatin1Char('0')).arg(uint(byte));
    if (isControlByte(byte)) value += QLatin1Char(' ') + controlName(byte);
    return QStringLiteral("%1\nbyte %2 of the entry, counted from 0\n%3")
        .arg(value, QString::number(place.part.byte), entryLines(log, place.entry));
}
