// Reference builders for the tests, the fuzz targets and the benchmark: the
// text that one received block or one send adds to a page's two panes, built
// whole and the slow way, to hold the traffic log's views against.
#pragma once

#include <QByteArray>
#include <QString>

struct ReceiveEntries
{
    QByteArray hex;    // "recv from a:p-> " + BytesToHexText(block) + CR LF
    QByteArray string; // "recv from a:p-> " + block (0x00 shown as 0x01) + CR LF
};

struct SendLines
{
    QByteArray string; // no line end of its own: the pane adds it
    QByteArray hex;
};

ReceiveEntries MakeReceiveEntries(const QString& address, quint16 port, const QByteArray& block);

// With echo: the two "send to destination-> " lines; without: two empty lines.
SendLines MakeSendEntries(const QByteArray& destination, const QByteArray& data, bool echo);
