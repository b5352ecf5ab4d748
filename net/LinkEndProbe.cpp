#include "LinkEndProbe.h"

#include "NativeSocket.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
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

// A peer's FIN leaves the socket in CLOSE_WAIT (our end still open); a
// reset takes it straight to CLOSE.
bool LinkEndProbe::wasReset() const
{
#ifdef Q_OS_LINUX
    if (held < 0) return false;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(int(held), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

void LinkEndProbe::release()
{
    if (held < 0) return;
    closeDescriptor(held);
    held = -1;
}
