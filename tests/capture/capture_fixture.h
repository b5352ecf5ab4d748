// Entries and files for the capture tests: entries with the link fields
// set from a few numbers, whole-entry comparison, and raw file access.
#pragma once

#include "capture/CaptureEntry.h"
#include "log/TrafficLog.h"

#include <QFile>
#include <QTest>

inline LinkAddress ipv4(quint8 last, quint16 port)
{
    LinkAddress a;
    a.family = 4;
    a.bytes = {127, 0, 0, last};
    a.port = port;
    return a;
}

inline LinkAddress ipv6(quint8 last, quint16 port)
{
    LinkAddress a;
    a.family = 6;
    a.bytes[15] = last; // ::1 and its neighbours
    a.bytes[0] = last == 1 ? 0 : 0xfe;
    a.port = port;
    return a;
}

// An entry whose views point into the strings given, which must outlive it.
inline CaptureEntry captureEntry(EntryKind kind, LinkTransport transport, LinkAddress local,
                                 LinkAddress remote, const QByteArray& peer,
                                 const QByteArray& bytes, qint64 time, bool localOpened = true)
{
    CaptureEntry e{};
    e.kind = kind;
    e.timeMicros = time;
    e.transport = transport;
    e.local = local;
    e.remote = remote;
    e.localOpened = localOpened;
    e.peerText = peer;
    e.bytes = bytes;
    return e;
}

inline bool sameEntry(const CaptureEntry& a, const CaptureEntry& b)
{
    return a.kind == b.kind && a.timeMicros == b.timeMicros && a.transport == b.transport &&
           a.local == b.local && a.remote == b.remote && a.localOpened == b.localOpened &&
           a.peerText == b.peerText && a.bytes == b.bytes;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}
