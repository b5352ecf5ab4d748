/*
 * Rewrites two addresses in place so that their families match: mapped IPv6 ends are first reduced
 * to IPv4, then a remaining 4/6 mismatch is settled by relabelling a wildcard or widening the IPv4
 * end. Families other than 4 and 6 are left alone.
 */
#include "capture/OneFamily.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint8 MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

void unmap(LinkAddress& end)
{
    if (end.family != 6 || std::memcmp(end.bytes.data(), MappedPrefix, 12) != 0) return;
    std::memmove(end.bytes.data(), end.bytes.data() + 12, 4);
    std::fill(end.bytes.begin() + 4, end.bytes.end(), quint8(0));
    end.family = 4;
}

bool isWildcard(const LinkAddress& end)
{
    return std::all_of(end.bytes.begin(), end.bytes.end(), [](quint8 b) { return b == 0; });
}

void map(LinkAddress& end)
{
    // The address moves to the back first, as the prefix overwrites its old place.
    std::memmove(end.bytes.data() + 12, end.bytes.data(), 4);
    std::memcpy(end.bytes.data(), MappedPrefix, 12);
    end.family = 6;
}

} // namespace

void giveOneFamily(LinkAddress& local, LinkAddress& remote)
{
    // Two IPv6 ends go on, since either may be a mapped IPv4 address.
    if (local.family == remote.family && local.family != 6) return;
    unmap(local);
    unmap(remote);
    if (local.family == remote.family) return;
    if (local.family != 4 && local.family != 6) return;
    if (remote.family != 4 && remote.family != 6) return;
    // A wildcard is all zeros in both families, so changing the family is enough.
    if (isWildcard(local)) {
        local.family = remote.family;
    } else if (isWildcard(remote)) {
        remote.family = local.family;
    } else {
        map(local.family == 4 ? local : remote);
    }
}
