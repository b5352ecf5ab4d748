/*
 * Stores a page's UdpOptions in the more settings and reads them back. Both directions build their
 * keys from the page and a name, so a name or the group separator has to change in both together.
 */
#include "app/UdpSettings.h"

#include <QStringList>
#include <limits>

namespace {
// "Client" and "UdpBroadcast" give "Client/UdpBroadcast", which keeps the two pages' choices
// apart.
QString key(const QString& page, const char* name)
{
    return page + u'/' + QLatin1String(name);
}
} // namespace

UdpOptions readUdpOptions(const MoreSettings& settings, const QString& page)
{
    UdpOptions options;
    options.broadcast = settings.flag(key(page, "UdpBroadcast"), options.broadcast);
    // Bounded while still 64 bits wide, then narrowed: -5 reads as 0 and 3000000000 as 2147483647,
    // where a plain cast could wrap.
    options.receiveBufferBytes =
        int(qBound<qint64>(qint64(0), settings.number(key(page, "UdpReceiveBuffer"), 0),
                           qint64(std::numeric_limits<int>::max())));
    options.onlyFromPeer = settings.flag(key(page, "UdpOnlyFromPeer"), options.onlyFromPeer);
    options.multicastInterface = settings.value(key(page, "MulticastInterface"));
    // 1 where nothing is stored; a stored 300 reads as 255, the top of the dialog's range.
    options.multicastHops =
        int(qBound<qint64>(qint64(0), settings.number(key(page, "MulticastHops"), 1), qint64(255)));
    options.multicastLoop = settings.flag(key(page, "MulticastLoop"), options.multicastLoop);
    // One group a line's part; what no longer reads as a group is dropped.
    for (const QString& text :
         settings.value(key(page, "MulticastGroups")).split(u';', Qt::SkipEmptyParts))
        if (const std::optional<MulticastGroup> group = multicastGroupOf(text))
            options.groups << *group;
    return options;
}

void writeUdpOptions(MoreSettings& settings, const QString& page, const UdpOptions& options)
{
    settings.setFlag(key(page, "UdpBroadcast"), options.broadcast);
    settings.setNumber(key(page, "UdpReceiveBuffer"), options.receiveBufferBytes);
    settings.setFlag(key(page, "UdpOnlyFromPeer"), options.onlyFromPeer);
    settings.setValue(key(page, "MulticastInterface"), options.multicastInterface);
    settings.setNumber(key(page, "MulticastHops"), options.multicastHops);
    settings.setFlag(key(page, "MulticastLoop"), options.multicastLoop);
    QStringList groups;
    for (const MulticastGroup& group : options.groups)
        groups << multicastGroupText(group);
    // No groups are written as an empty text, which the reader's SkipEmptyParts turns back into no
    // groups.
    settings.setValue(key(page, "MulticastGroups"), groups.join(u';'));
}
