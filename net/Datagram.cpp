// The datagram size check.
#include "net/Datagram.h"

#include "net/SocketError.h"

void checkDatagramSize(qsizetype size)
{
    if (size > MaxDatagramSize) throw SocketError(WsaeMsgSize, QStringLiteral("SendTo"));
}
