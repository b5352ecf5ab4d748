// OutputFile: a file written from another (an export of a capture) that
// appears at its path only whole and touches nothing else. It is written
// under a new name in the same folder, with the mode of the file it comes
// from (an export of a private capture stays private), and renamed into
// place on commit(). What is at the path already may only be a regular file
// that is not the source itself (by device and inode, whatever the path):
// a device node, a FIFO, a folder or a symbolic link is refused, never
// replaced or written through (a link is refused rather than replaced, so
// that neither the link nor its target changes behind the user's back).
#pragma once

#include <QFile>
#include <QString>

class OutputFile
{
public:
    explicit OutputFile(const QString& path);
    ~OutputFile(); // removes the new file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks the path against the source at sourcePath and makes the new
    // file; false with errorString() when the path is refused or the file
    // cannot be made.
    bool open(const QString& sourcePath);
    QIODevice& device() { return file; }
    // Writes out what is buffered, checks the path again and renames the new
    // file into place.
    bool commit();
    void cancel();
    QString errorString() const { return error; }

private:
    bool refused(const QString& sourcePath);
    bool pathStillFree();

    QString finalPath;
    QString tempPath;
    QFile file;
    QString error;
    quint64 sourceDevice = 0;
    quint64 sourceInode = 0;
    bool hasSource = false;
};
