#include "PcapngCommand.h"

#include <cstdio>

// The capture store's reader comes in on its own branch; until it is built
// in, the command says it cannot read captures.
#if __has_include("CaptureReader.h")
#include "CaptureReader.h"
#include "PcapngExport.h"

#include <QSaveFile>
#include <cstdio>

namespace {

// Bytes of records walked at a time: the reader's index grows as it walks,
// the entries are exported as soon as they are found.
constexpr qint64 WalkBudget = 16 << 20;

void note(const QString& line)
{
    std::fprintf(stderr, "Orvanel: %s\n", qUtf8Printable(line));
}

int failure(const QString& line)
{
    note(line);
    return 1;
}

} // namespace

int ExportCaptureToPcapng(const QString& capturePath, const QString& outputPath)
{
    CaptureReader reader(capturePath);
    if (!reader.isOpen()) return failure(reader.error()); // it names the file

    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("%1: cannot write: %2").arg(outputPath, out.errorString()));

    qint64 next = 0;
    bool more = true;
    const CaptureSource source = [&](CaptureEntry& entry) {
        while (next == reader.entryCount() && more)
            more = reader.walk(WalkBudget);
        if (next == reader.entryCount()) return false;
        entry = reader.entry(next++);
        return true;
    };
    const PcapngExportResult result =
        ExportPcapng(source, out, QByteArrayLiteral("Orvanel " ORVANEL_VERSION));

    if (reader.end() == CaptureEnd::Damaged) {
        out.cancelWriting();
        return failure(QStringLiteral("%1: %2").arg(capturePath, reader.endNotice()));
    }
    if (!result.written) {
        out.cancelWriting();
        return failure(QStringLiteral("%1: cannot write: %2").arg(outputPath, result.error));
    }
    if (!out.commit())
        return failure(QStringLiteral("%1: cannot write: %2").arg(outputPath, out.errorString()));

    if (reader.end() == CaptureEnd::Cut)
        note(QStringLiteral("%1: %2 The entries before it were exported.")
                 .arg(capturePath, reader.endNotice()));
    if (result.skipped > 0)
        note(QStringLiteral("%1: %2 of %3 entries left out: %4")
                 .arg(capturePath)
                 .arg(result.skipped)
                 .arg(result.entries)
                 .arg(result.firstSkipped));
    return 0;
}
#else
int ExportCaptureToPcapng(const QString& capturePath, const QString&)
{
    std::fprintf(stderr, "Orvanel: %s: captures cannot be read yet\n", qUtf8Printable(capturePath));
    return 1;
}
#endif
