// Linger and half-close on a socket descriptor.
#include "NativeSocket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

void setLingerZero(qintptr descriptor)
{
    if (descriptor < 0) return;
    linger value{};
    value.l_onoff = 1;
    value.l_linger = 0;
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                 sizeof value);
}

void shutdownSending(qintptr descriptor)
{
    if (descriptor < 0) return;
#ifdef Q_OS_WIN
    ::shutdown(descriptor, SD_SEND);
#else
    ::shutdown(int(descriptor), SHUT_WR);
#endif
}
