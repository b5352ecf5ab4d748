#include "LinkEndProbe.h"

#include "NativeSocket.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

void LinkEndProbe::watch(qintptr descriptor)
{
    release();
#ifdef Q_OS_LINUX
    if (descriptor >= 0) held = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
#else
    Q_UNUSED(descriptor);
#endif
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
