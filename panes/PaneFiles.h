// Saving a pane, or its selection, to a text file. Both create the file or
// overwrite it without asking, and throw std::runtime_error("Cannot create
// file <full path>") when it cannot be created. A pane's text is read piece
// by piece as it is written, never copied whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class LogView;
class PaneText;

// The bytes as they are; no line end is added after a last line without one.
void saveWholeText(const QString& path, const QByteArray& bytes);
void saveWholeText(const QString& path, const PaneText& text);

// The selection split at CR LF, a lone CR or a lone LF, every line written
// with CR LF. A final line end adds no empty line; nothing selected writes
// an empty file.
void saveSelectedLines(const QString& path, const QByteArray& selection);
void saveSelectedLines(const QString& path, const PaneText& text, qint64 start, qint64 length);

// The bytes of the entries whose characters [start, start + length) of the
// view show, exactly as they went over the wire, in order: no prefix, no
// line end or hex text the pane adds. A byte counts when its character, or
// in the hex pane a digit of its item, is selected.
void saveSelectedBytes(const QString& path, const LogView& view, qint64 start, qint64 length);

// The text with every line prefixed by the time (microseconds since the
// epoch) lineTime gives for it, as "HH:MM:SS.mmm ", or by as many spaces
// when it gives none; line ends as they are. A blank line gets its time
// alone, or nothing: no trailing spaces. The empty line after a last line
// end gets nothing.
void saveTextWithTimes(const QString& path, const PaneText& text,
                       const std::function<std::optional<qint64>(qint64 line)>& lineTime);
// The same with the time as lineText writes it (empty for none), padded
// with timeLength spaces where there is none.
void saveTextWithTimes(const QString& path, const PaneText& text,
                       const std::function<QString(qint64 line)>& lineText, int timeLength);
