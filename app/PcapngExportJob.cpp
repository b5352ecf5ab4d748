#include "PcapngExportJob.h"

#include "CaptureReader.h"
#include "PcapngExport.h"
#include "UserDialogs.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <memory>

QString WriteCaptureAsPcapng(const QString& capturePath, const QString& outputPath)
{
    CaptureReader reader(capturePath);
    if (!reader.isOpen()) return reader.error();
    while (reader.walk(qint64(64) << 20)) {
    }
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(outputPath, out.errorString());
    qint64 next = 0;
    const PcapngExportResult result = ExportPcapng(
        [&](CaptureEntry& entry) {
            if (next >= reader.entryCount()) return false;
            entry = reader.entry(next++);
            return true;
        },
        out);
    if (!result.written)
        return QStringLiteral("%1 cannot be written: %2").arg(outputPath, result.error);
    if (!out.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(outputPath, out.errorString());
    return {};
}

void ExportCaptureAsPcapng(QObject* context, UserDialogs& dialogs, const QString& capturePath)
{
    const QFileInfo capture(capturePath);
    const QString suggested = capture.absolutePath() + QLatin1Char('/') +
                              capture.completeBaseName() + QStringLiteral(".pcapng");
    const QString output = dialogs.AskExportPcapngName(suggested);
    if (output.isEmpty()) return;
    auto error = std::make_shared<QString>();
    QThread* job = QThread::create(
        [capturePath, output, error] { *error = WriteCaptureAsPcapng(capturePath, output); });
    QObject::connect(job, &QThread::finished, job, &QObject::deleteLater);
    // The dialogs live as long as the main window, which context is or lies in.
    QObject::connect(job, &QThread::finished, context, [&dialogs, error] {
        if (!error->isEmpty()) dialogs.ShowError(*error);
    });
    job->start();
}
