// The datagram size check.
#include "Datagram.h"

#include "SocketError.h"

void checkDatagramSize(qsizetype size)
{
    if (size > MaxDatagramSize) throw SocketError(WsaeMsgSize, QStringLiteral("SendTo"));
}
