// tshark, a pcapng reader we did not write, on a file our exporter made:
// checksums checked, and every payload taken as plain data whatever its
// ports suggest (so that no dissector of some protocol on port 5000 reads
// our test bytes as its own).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// tshark's standard output for these arguments after `-r path`.
QByteArray Tshark(const QString& path, const QStringList& arguments);

// What "follow TCP stream" gives back of one stream: its two ends as tshark
// names them ("127.0.0.1:5000", IPv6 without brackets) and the bytes each sent.
struct FollowedStream
{
    QString ends[2]; // [0]: the side that opened it
    QByteArray sent[2];
};
FollowedStream FollowTcpStream(const QString& path, int stream);

// capinfos (from the same suite) on the file: what it says of the section,
// e.g. the lines "Capture comment: ..." and "Capture application: ...".
QByteArray Capinfos(const QString& path);
