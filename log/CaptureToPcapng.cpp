#include "CaptureToPcapng.h"

#include "CaptureReader.h"
#include "PcapngExport.h"

#include <QSaveFile>

namespace {
// Bytes of records walked at a time: the entries are exported as they are
// found, so the reader's index is all that grows.
constexpr qint64 WalkBudget = 16 << 20;

QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("%1: cannot write: %2").arg(path, why);
}
} // namespace

QString LeftOutNotice(const QString& capturePath, const CaptureToPcapngOutcome& outcome)
{
    if (outcome.skipped <= 0) return {};
    return QStringLiteral("%1: %2 of %3 entries left out: %4")
        .arg(capturePath)
        .arg(outcome.skipped)
        .arg(outcome.entries)
        .arg(outcome.firstSkipped);
}

CaptureToPcapngOutcome WriteCaptureAsPcapng(const QString& capturePath, const QString& outputPath,
                                            QByteArrayView application)
{
    CaptureToPcapngOutcome outcome;
    CaptureReader reader(capturePath);
    if (!reader.isOpen()) {
        outcome.error = reader.error(); // it names the file
        return outcome;
    }
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly)) {
        outcome.error = cannotWrite(outputPath, out.errorString());
        return outcome;
    }

    qint64 next = 0;
    bool more = true;
    const CaptureSource source = [&](CaptureEntry& entry) {
        while (next == reader.entryCount() && more)
            more = reader.walk(WalkBudget);
        if (next == reader.entryCount()) return false;
        entry = reader.entry(next++);
        return true;
    };
    const PcapngExportResult result = ExportPcapng(source, out, application);
    outcome.entries = result.entries;
    outcome.skipped = result.skipped;
    outcome.firstSkipped = result.firstSkipped;

    if (reader.end() == CaptureEnd::Damaged)
        outcome.error = QStringLiteral("%1: %2").arg(capturePath, reader.endNotice());
    else if (!result.written)
        outcome.error = cannotWrite(outputPath, result.error);
    else if (!out.commit())
        outcome.error = cannotWrite(outputPath, out.errorString());
    if (!outcome.written()) {
        out.cancelWriting();
        return outcome;
    }
    if (reader.end() == CaptureEnd::Cut) outcome.cutEnd = reader.endNotice();
    return outcome;
}
