// The text that one received block or one send adds to a page's two panes,
// and how the locate commands read it back. The formats keep the string pane
// and the hex pane line for line in step.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// Reading entries back. Line k of a page's two panes describes the same
// bytes; an entry's first line opens with the same prefix in both, and each
// byte after it is one character in the string pane and one item in the hex
// pane. Only that one line of an entry has a prefix.
namespace EntryLayout {

constexpr QByteArrayView ReceivePrefixStart = "recv from ";
constexpr QByteArrayView SendPrefixStart = "send to ";
constexpr QByteArrayView PrefixEnd = "-> ";
constexpr int HexItemWidth = 3; // two lowercase digits and a space (BytesToHexText)

// The length of the entry prefix that opens this hex pane line, or 0 for a
// continuation line. The hex line decides because its items never hold "->",
// while the peer or destination in a prefix, and the bytes in a string
// line, may.
qsizetype prefixLength(QByteArrayView hexLine);

// Columns of line k in one pane and the other, for a line with this prefix
// length. A hex column inside an item maps to that item's byte; columns
// before the prefix's end map as if the bytes went on backwards.
qint64 hexColumn(qint64 stringColumn, qint64 prefixLength);
qint64 stringColumn(qint64 hexColumn, qint64 prefixLength);

// The hex text of that many bytes without the last item's space (nothing
// for no bytes), and back.
qint64 hexLength(qint64 byteCount);
qint64 byteCount(qint64 hexLength);

} // namespace EntryLayout
