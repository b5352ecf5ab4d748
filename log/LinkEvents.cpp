#include "LinkEvents.h"

#include "EntryTimes.h"

#include <QStringList>
#include <algorithm>

QString linkEventName(LinkEventKind kind)
{
    switch (kind) {
    case LinkEventKind::Connected:
        return QStringLiteral("connected");
    case LinkEventKind::ClosedByUser:
        return QStringLiteral("closed by the user");
    case LinkEventKind::ClosedByPeer:
        return QStringLiteral("closed by the peer");
    case LinkEventKind::Reset:
        return QStringLiteral("reset");
    case LinkEventKind::Failed:
        return QStringLiteral("failed");
    case LinkEventKind::Listening:
        return QStringLiteral("listening");
    case LinkEventKind::ListenClosed:
        return QStringLiteral("stopped listening");
    case LinkEventKind::ClientJoined:
        return QStringLiteral("client joined");
    case LinkEventKind::ClientLeft:
        return QStringLiteral("client left");
    case LinkEventKind::TlsDone:
        return QStringLiteral("TLS handshake done");
    }
    return QStringLiteral("event");
}

QString linkEventLine(const LinkEvent& event)
{
    QString line = timeOfDayText(event.timeMicros) + QLatin1Char(' ') + linkEventName(event.kind);
    if (!event.text.isEmpty()) line += QLatin1Char(' ') + event.text;
    return line;
}

QString linkEventLines(const std::vector<const LinkEvent*>& events)
{
    QStringList lines;
    for (const LinkEvent* event : events)
        lines << linkEventLine(*event);
    return lines.join(QLatin1Char('\n'));
}

qint64 LinkEvents::firstFrom(qint64 from, qint64 entry) const
{
    const auto begin = list.begin() + std::clamp<qint64>(from - given, 0, qint64(list.size()));
    const auto found = std::lower_bound(begin, list.end(), entry,
                                        [](const LinkEvent& e, qint64 x) { return e.entry < x; });
    return given + qint64(found - list.begin());
}

void LinkEvents::dropBefore(qint64 number)
{
    while (given < number && !list.empty()) {
        list.pop_front();
        ++given;
    }
}
