#include "log/LinkEvents.h"

#include "log/EntryTimes.h"

#include <QStringList>
#include <algorithm>

QString linkEventName(LinkEventKind kind)
{
    // By code, from 1.
    static const char* const names[] = {
        "connected",
        "closed by you",
        "closed by the peer",
        "reset",
        "failed",
        "listening",
        "stopped listening",
        "client joined",
        "client left",
        "TLS handshake done",
        "capture paused",
        "capture resumed",
        "connecting",
        "TLS handshake started",
        "given up",
        "asked to trust",
        "trusted once",
        "trusted always",
        "end of stream sent",
        "reply",
    };
    static_assert(std::size(names) == LinkEventKindCount);
    return isLinkEventKind(quint8(kind)) ? QLatin1String(names[quint8(kind) - 1])
                                         : QStringLiteral("event");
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
