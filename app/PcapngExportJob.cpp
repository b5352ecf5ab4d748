#include "app/PcapngExportJob.h"

#include "app/UserDialogs.h"
#include "capture/CaptureToPcapng.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <memory>

void exportCaptureAsPcapng(QObject* context, UserDialogs& dialogs, const QString& capturePath)
{
    const QFileInfo capture(capturePath);
    const QString suggested = capture.absolutePath() + QLatin1Char('/') +
                              capture.completeBaseName() + QStringLiteral(".pcapng");
    const QString output = dialogs.AskExportPcapngName(suggested);
    if (output.isEmpty()) return;
    auto outcome = std::make_shared<CaptureToPcapngOutcome>();
    QThread* job = QThread::create(
        [capturePath, output, outcome] { *outcome = writeCaptureAsPcapng(capturePath, output); });
    QObject::connect(job, &QThread::finished, job, &QObject::deleteLater);
    // The dialogs live as long as the main window, which context is or lies in.
    QObject::connect(job, &QThread::finished, context, [&dialogs, outcome, capturePath] {
        if (!outcome->written()) {
            dialogs.ShowError(outcome->error);
            return;
        }
        QStringList notices;
        if (outcome->gaps > 0) notices << outcome->gapNotice();
        if (outcome->skipped > 0) notices << leftOutNotice(capturePath, *outcome);
        if (!notices.isEmpty()) dialogs.ShowNotice(notices.join(QLatin1Char('\n')));
    });
    job->start();
}
