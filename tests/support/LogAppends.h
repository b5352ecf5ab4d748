// A received block and a send as the tests, the fuzz targets and the
// benchmark append them to a traffic log: the peer named from its address
// as given and its port, the destination as it is.
#pragma once

#include "log/TrafficLog.h"

inline void appendReceive(TrafficLog& log, const QString& address, quint16 port,
                          QByteArrayView block, qint64 timeMicros = TrafficLog::Now)
{
    log.appendEntry(EntryKind::Receive, {address.toLatin1() + ':' + QByteArray::number(port)},
                    block, timeMicros);
}

inline void appendSend(TrafficLog& log, const QByteArray& destination, QByteArrayView data,
                       bool echo, qint64 timeMicros = TrafficLog::Now)
{
    log.appendEntry(echo ? EntryKind::SendEcho : EntryKind::SendLine, {destination}, data,
                    timeMicros);
}
