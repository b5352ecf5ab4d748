// Saving a pane, or its selection, to a text file. Both create the file or
// overwrite it without asking, and throw std::runtime_error("Cannot create
// file <full path>") when it cannot be created.
#pragma once

#include <QByteArray>
#include <QString>

class LogText;

// The bytes as they are; no line end is added after a last line without one.
void SaveWholeText(const QString& path, const QByteArray& bytes);
// The same for a pane's text, written chunk by chunk without a copy.
void SaveWholeText(const QString& path, const LogText& text);

// The selection split at CR LF, a lone CR or a lone LF, every line written
// with CR LF. A final line end adds no empty line; nothing selected writes
// an empty file.
void SaveSelectedLines(const QString& path, const QByteArray& selection);
