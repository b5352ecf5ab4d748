// Any captures folder, any budget: the pruning removes only the user's idle
// captures (named as the program names them, with the header, theirs, held
// by no writer), the oldest of them, and stops once the folder is within
// the budget or nothing more may go. Everything else stays as it was.
// Script: the budget, then files, each a kind, a time, a page and a size;
// a file of any name and bytes takes both from the script.
#include "FuzzInput.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureFormat.h"
#include "capture/CaptureWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum Kind { Idle, Live, AnyFile, Foreign, Link, Fifo, Folder, NoHeader, KindCount };

struct File
{
    QString path;
    bool idle = false; // may be removed
    bool ours = false; // counts towards the budget
    qint64 size = 0;
    QByteArray bytes; // what a kept plain file still holds (not for a live one)
    bool plain = false;
};

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int count = 0;
    FuzzInput input(data, size);
    const QString folder = QDir(root().path()).filePath(QString::number(count++));
    const QString outside = folder + QStringLiteral(".outside");
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    const quint32 budgetPick = input.number<quint32>();
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QByteArray head = CaptureFormat::header("Client", 0);

    std::vector<File> files;
    std::vector<std::unique_ptr<CaptureWriter>> writers;
    for (int i = 0; i < 16 && !input.empty(); ++i) {
        const Kind kind = Kind(input.number<uint8_t>() % KindCount);
        const int minute = input.number<uint8_t>() % 8;
        const QString page =
            input.number<uint8_t>() % 2 ? QStringLiteral("Server") : QStringLiteral("Client");
        const qint64 extra = input.number<uint16_t>() % 4096;
        File f;
        f.path = CaptureFolder::newCapturePath(folder, page, t0.addSecs(60 * minute));
        const QByteArray bytes = head + QByteArray(extra, 'p');
        switch (kind) {
        case Idle:
            FUZZ_CHECK(writeBytes(f.path, bytes));
            f = {f.path, true, true, bytes.size(), bytes, true};
            break;
        case Live:
            writers.push_back(std::make_unique<CaptureWriter>(f.path, "Client", 0));
            FUZZ_CHECK(!writers.back()->stopped());
            f.ours = true;
            f.size = QFileInfo(f.path).size();
            break;
        case AnyFile: {
            // Any name a file may have, in ASCII (so it stays within NAME_MAX as UTF-8).
            QByteArray name = input.bytes().left(200);
            for (char& c : name)
                if (c == '/' || c == '\0' || uchar(c) >= 0x80) c = '_';
            if (name.isEmpty() || name == "." || name == "..") continue;
            if (name.startsWith(':')) name[0] = '_'; // Qt would read it as a resource path
            f.path = QDir(folder).filePath(QFile::decodeName(name));
            if (QFileInfo(f.path).exists() || QFileInfo(f.path).isSymLink()) continue;
            // Any bytes, or a capture's header and then any bytes.
            const QByteArray any =
                (input.number<uint8_t>() % 2 ? head : QByteArray()) + input.bytes();
            FUZZ_CHECK(writeBytes(f.path, any));
            const bool capture = CaptureFolder::isCaptureName(QFileInfo(f.path).fileName()) &&
                                 any.startsWith(QByteArrayView(CaptureFormat::Magic, 8));
            f = {f.path, capture, capture, any.size(), any, true};
            break;
        }
        case Foreign:
            if (::geteuid() != 0) continue; // only root can give a file away
            FUZZ_CHECK(writeBytes(f.path, bytes));
            FUZZ_CHECK(::chown(QFile::encodeName(f.path).constData(), 65534, 65534) == 0);
            f.bytes = bytes;
            f.plain = true;
            break;
        case Link: {
            const QString target = QDir(outside).filePath(QString::number(i));
            FUZZ_CHECK(writeBytes(target, bytes));
            FUZZ_CHECK(QFile::link(target, f.path));
            break;
        }
        case Fifo:
            FUZZ_CHECK(::mkfifo(QFile::encodeName(f.path).constData(), 0600) == 0);
            break;
        case Folder:
            FUZZ_CHECK(QDir().mkdir(f.path));
            break;
        case NoHeader:
        case KindCount: {
            QByteArray any = input.bytes();
            if (any.startsWith('\x89')) any[0] = 'x';
            FUZZ_CHECK(writeBytes(f.path, any));
            f.bytes = any;
            f.plain = true;
            break;
        }
        }
        files.push_back(f);
    }

    qint64 ours = 0;
    for (const File& f : files)
        if (f.ours) ours += f.size;
    const qint64 budget = qint64(budgetPick % quint32(ours + 1));
    QStringList idleInOrder;
    for (const QString& path : CaptureFolder::captures(folder))
        for (const File& f : files)
            if (f.path == path && f.idle) idleInOrder << path;

    const QStringList removed = CaptureFolder::prune(folder, budget);

    qint64 left = 0;
    qint64 lastRemovedSize = 0;
    for (const File& f : files) {
        const QFileInfo now(f.path);
        const bool there = now.exists() || now.isSymLink();
        FUZZ_CHECK(there != removed.contains(f.path));
        FUZZ_CHECK(there || f.idle);
        if (there && f.plain) {
            QFile kept(f.path);
            FUZZ_CHECK(kept.open(QIODevice::ReadOnly) && kept.readAll() == f.bytes);
        }
        if (there && f.ours) left += f.size;
        if (!removed.isEmpty() && f.path == removed.last()) lastRemovedSize = f.size;
    }
    FUZZ_CHECK(removed == idleInOrder.mid(0, removed.size())); // the oldest first
    if (removed.size() < idleInOrder.size()) FUZZ_CHECK(left <= budget);
    if (!removed.isEmpty()) FUZZ_CHECK(left + lastRemovedSize > budget); // none more than needed

    writers.clear();
    QDir(folder).removeRecursively();
    QDir(outside).removeRecursively();
    return 0;
}
