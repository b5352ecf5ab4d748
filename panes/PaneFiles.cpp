#include "PaneFiles.h"

#include "LogText.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <stdexcept>

namespace {

void writeFile(const QString& path, const std::function<bool(QFile&)>& write)
{
    // Unbuffered: the bytes go from their own storage to the file in large
    // writes, with no copy through QFile's buffer.
    QFile file(path);
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw std::runtime_error(("Cannot create file " + fullPath).toLocal8Bit().toStdString());
    if (!write(file) || !file.flush())
        throw std::runtime_error(("Cannot write file " + fullPath).toLocal8Bit().toStdString());
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    writeFile(path, [&](QFile& file) { return file.write(bytes) == bytes.size(); });
}

} // namespace

void SaveWholeText(const QString& path, const QByteArray& bytes)
{
    writeFile(path, bytes);
}

void SaveWholeText(const QString& path, const LogText& text)
{
    writeFile(path, [&](QFile& file) { return text.writeTo(file); });
}

void SaveSelectedLines(const QString& path, const QByteArray& selection)
{
    QByteArray out;
    out.reserve(selection.size() + selection.size() / 16 + 2);
    const qsizetype size = selection.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = selection[i];
        if (c != '\r' && c != '\n') continue;
        out.append(selection.constData() + start, i - start);
        out.append("\r\n");
        if (c == '\r' && i + 1 < size && selection[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) {
        out.append(selection.constData() + start, size - start);
        out.append("\r\n");
    }
    writeFile(path, out);
}
