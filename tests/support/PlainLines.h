// A text held whole in one QByteArray, its lines found by a plain scan for
// CR LF: the reference the log's views are checked against.
#pragma once

#include "log/PaneText.h"

#include <QList>
#include <algorithm>
#include <cstring>

class PlainLines final : public PaneText
{
public:
    explicit PlainLines(const QByteArray& text) : bytes(text)
    {
        for (qsizetype i = 1; i < bytes.size(); ++i)
            if (bytes[i - 1] == '\r' && bytes[i] == '\n') starts.append(i + 1);
    }

    qint64 size() const override { return bytes.size(); }
    qint64 read(qint64 pos, qint64 count, char* out) const override
    {
        pos = std::clamp<qint64>(pos, 0, size());
        count = std::clamp<qint64>(count, 0, size() - pos);
        std::memcpy(out, bytes.constData() + pos, size_t(count));
        return count;
    }
    qint64 lineCount() const override { return starts.size(); }
    qint64 lineFromChar(qint64 pos) const override
    {
        return std::upper_bound(starts.begin(), starts.end(), std::max<qint64>(pos, 0)) -
               starts.begin() - 1;
    }
    qint64 lineIndex(qint64 line) const override
    {
        return line < 0 || line >= lineCount() ? -1 : starts[line];
    }
    qint64 lineLength(qint64 line) const override
    {
        if (line < 0 || line >= lineCount()) return 0;
        const qint64 end = line + 1 < lineCount() ? starts[line + 1] - 2 : size();
        return end - starts[line];
    }
    qint64 longestLine() const override
    {
        qint64 longest = 0;
        for (qint64 line = 0; line < lineCount(); ++line)
            longest = std::max(longest, lineLength(line));
        return longest;
    }

private:
    QByteArray bytes;
    QList<qint64> starts{0};
};
