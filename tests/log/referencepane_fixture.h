// One pane as the window fed it before the traffic log: whole entries
// appended, send lines added with AddLine's rule, a pending text while held.
// The log's tests and its fuzz target hold the log's views against it.
#pragma once

#include <QByteArray>

struct ReferencePane
{
    QByteArray text;
    bool held = false;
    QByteArray pending;

    void entry(const QByteArray& bytes) { (held ? pending : text) += bytes; }
    void line(const QByteArray& line)
    {
        if (held) {
            pending += line + "\r\n";
            return;
        }
        const bool atLineStart = text.isEmpty() || text.endsWith("\r\n");
        text += atLineStart ? line + "\r\n" : "\r\n" + line;
    }
    void release()
    {
        held = false;
        text += pending;
        pending.clear();
    }
};
