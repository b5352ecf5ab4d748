// The layout of a traffic entry, shared by the traffic log that renders the
// entries and the locate commands that map between a page's two panes: an
// entry opens with its prefix ("recv from a:p-> " or "send to d-> "), then
// each of its bytes is one character in the string pane and one item in the
// hex pane, and a CR LF closes it. The layout keeps the two panes line for
// line in step.
#pragma once

#include "traffic/HexWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace EntryLayout {

constexpr QByteArrayView ReceivePrefixStart = "recv from ";
constexpr QByteArrayView SendPrefixStart = "send to ";
constexpr QByteArrayView PrefixEnd = "-> ";
constexpr qint64 HexItemWidth = HexWriter::ItemWidth;

// The prefix that opens an entry: start, then the peer or destination.
QByteArray prefix(QByteArrayView start, QByteArrayView peer);

// The length of the entry prefix that opens this hex pane line, or 0 for a
// continuation line. The hex line decides because its items never hold "->",
// while the peer or destination in a prefix, and the bytes in a string
// line, may. Only for panes with a text of their own: a view of the log
// knows its entries.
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
