#include "net/LinkEndProbe.h"

#include "net/NativeSocket.h"

#include <fcntl.h>

void LinkEndProbe::watch(qintptr descriptor)
{
    release();
    if (descriptor >= 0) held = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

bool LinkEndProbe::wasReset() const
{
    return endedByReset(held);
}

void LinkEndProbe::release()
{
    if (held < 0) return;
    closeDescriptor(held);
    held = -1;
}

qintptr LinkEndProbe::take()
{
    const qintptr taken = held;
    held = -1;
    return taken;
}
