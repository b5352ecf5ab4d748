#include "app/PcapngCommand.h"

#include "capture/CaptureToPcapng.h"

#include <cstdio>

namespace {

void note(const QString& line)
{
    std::fprintf(stderr, "Orvanel: %s\n", qUtf8Printable(line));
}

} // namespace

int exportCaptureToPcapng(const QString& capturePath, const QString& outputPath)
{
    const CaptureToPcapngOutcome outcome = writeCaptureAsPcapng(
        capturePath, outputPath, QByteArrayLiteral("Orvanel " ORVANEL_VERSION));
    if (!outcome.written()) {
        note(outcome.error);
        return 1;
    }
    if (!outcome.cutEnd.isEmpty())
        note(QStringLiteral("%1: %2 The entries before it were exported.")
                 .arg(capturePath, outcome.cutEnd));
    if (outcome.gaps > 0) note(QStringLiteral("%1: %2").arg(capturePath, outcome.gapNotice()));
    if (outcome.skipped > 0) note(leftOutNotice(capturePath, outcome));
    return 0;
}
