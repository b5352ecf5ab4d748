/*
 * Exports a capture by pulling: the exporter asks two callbacks for entries and link events, and
 * these advance one shared reader only as far as needed. The outcome struct carries the result,
 * with an empty error meaning success, and the two notice functions turn its counts into text. The
 * output is committed only after the reader and the export have both been checked for failure.
 */
#include "capture/CaptureToPcapng.h"

#include "capture/CaptureReader.h"
#include "capture/OutputFile.h"
#include "capture/PcapngExport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

namespace {
// Bytes of records walked at a time: the entries are exported as they are
// found, so the reader's index is all that grows.
constexpr qint64 WalkBudget = 16 << 20;

QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("%1: cannot write: %2").arg(path, why);
}

// The interface is the page; the section names the capture it came from.
PcapngSection sectionOf(const CaptureReader& reader, const QString& capturePath)
{
    PcapngSection section;
    const QString page = reader.pageName();
    section.interfaceName = page;
    section.interfaceDescription = QStringLiteral("Orvanel's %1 page").arg(page);
    // Whole milliseconds are kept: a start of 1500999 microseconds divides to 1500 and shows as
    // 00:00:01.500.
    section.comment =
        QStringLiteral("The %1 page's capture %2, started %3")
            .arg(page, QFileInfo(capturePath).fileName(),
                 QDateTime::fromMSecsSinceEpoch(reader.startMicros() / 1000, QTimeZone::utc())
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'")));
    return section;
}
} // namespace

QString leftOutNotice(const QString& capturePath, const CaptureToPcapngOutcome& outcome)
{
    if (outcome.skipped <= 0) return {};
    return QStringLiteral("%1: %2 of %3 entries left out: %4")
        .arg(capturePath)
        .arg(outcome.skipped)
        .arg(outcome.entries)
        .arg(outcome.firstSkipped);
}

CaptureToPcapngOutcome writeCaptureAsPcapng(const QString& capturePath, const QString& outputPath,
                                            QByteArrayView application)
{
    CaptureToPcapngOutcome outcome;
    CaptureReader reader(capturePath);
    if (!reader.isOpen()) {
        outcome.error = reader.error(); // it names the file
        return outcome;
    }
    OutputFile out(outputPath);
    if (!out.open(capturePath)) {
        outcome.error = cannotWrite(outputPath, out.errorString());
        return outcome;
    }

    qint64 next = 0;
    bool more = true;
    const CaptureSource source = [&](CaptureEntry& entry) {
        // The entry before was copied by now: one read from a file cut
        // underneath may be zeros, and the export is let go.
        if (reader.touchedPastEnd()) return false;
        // One walk may find no entry, so this repeats until an entry turns up or the reader
        // reports nothing more.
        while (next == reader.entryCount() && more)
            more = reader.walk(WalkBudget);
        if (next == reader.entryCount()) return false;
        entry = reader.entry(next++);
        return true;
    };
    size_t nextEvent = 0;
    const EventSource events = [&](qint64 beforeEntry) -> const LinkEvent* {
        const std::vector<LinkEvent>& all = reader.events();
        // An event is due once its entry index is at most beforeEntry: one with entry 5 is held
        // back at 4 and handed out at 5. Each call gives one event, so several at the same index
        // come out in order over several calls.
        if (nextEvent == all.size() || all[nextEvent].entry > beforeEntry) return nullptr;
        return &all[nextEvent++];
    };
    const PcapngExportResult result =
        exportPcapng(source, out.device(), application, sectionOf(reader, capturePath), events);
    // Copied before the checks below, so a failed export still reports its counts.
    outcome.entries = result.entries;
    outcome.skipped = result.skipped;
    outcome.firstSkipped = result.firstSkipped;
    outcome.gaps = result.gaps;
    outcome.firstGap = result.firstGap;

    // The first match wins, so trouble with the capture is reported ahead of a write error that
    // may accompany it. commit() runs only when all earlier checks pass.
    if (reader.changed())
        outcome.error = QStringLiteral("%1: it was cut by another program while it was read; "
                                       "nothing was written.")
                            .arg(capturePath);
    else if (reader.end() == CaptureEnd::Damaged)
        outcome.error = QStringLiteral("%1: %2").arg(capturePath, reader.endNotice());
    else if (!result.written)
        outcome.error = cannotWrite(outputPath, result.error);
    else if (!out.commit())
        outcome.error = cannotWrite(outputPath, out.errorString());
    if (!outcome.written()) {
        out.cancel();
        return outcome;
    }
    // A cut end is no error: the output stays and the notice goes with it.
    if (reader.end() == CaptureEnd::Cut) outcome.cutEnd = reader.endNotice();
    return outcome;
}

QString CaptureToPcapngOutcome::gapNotice() const
{
    if (gaps <= 0) return {};
    QString notice = QStringLiteral("The panes held more than this capture: %1").arg(firstGap);
    // The first gap is already in words, so only the others are counted: 5 gaps add "and 4 times
    // more".
    if (gaps == 2) notice += QStringLiteral(", and once more");
    if (gaps > 2) notice += QStringLiteral(", and %1 times more").arg(gaps - 1);
    return notice + QLatin1Char('.');
}
