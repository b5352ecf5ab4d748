#include "PaneFiles.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Cannot create file " + fullPath).toLocal8Bit().toStdString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(("Cannot write file " + fullPath).toLocal8Bit().toStdString());
}

} // namespace

void SaveWholeText(const QString& path, const QByteArray& bytes)
{
    writeFile(path, bytes);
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
