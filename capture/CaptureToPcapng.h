// A capture file written out as a pcapng file, as both the command line and
// the window's "Export as pcapng..." do it: the capture walked in steps as
// its entries are exported (a large capture is never held whole), the
// output appearing only when it is whole.
#pragma once

#include <QByteArrayView>
#include <QString>

struct CaptureToPcapngOutcome
{
    // Empty when the output was written; else one line saying why not
    // (naming the file at fault). A damaged capture writes nothing.
    QString error;
    // The reader's line when the capture's end was cut: what came before
    // it was exported.
    QString cutEnd;
    qint64 entries = 0;
    qint64 skipped = 0;   // entries with no packet form
    QString firstSkipped; // why the first of them was left out
    // Times capturing was off while the page went on (its panes held more
    // than the capture), and the first of them in words.
    qint64 gaps = 0;
    QString firstGap;
    bool written() const { return error.isEmpty(); }
    // "The panes held more than this capture: capturing was off from ... to
    // ...", empty when capturing never was off.
    QString gapNotice() const;
};

// "<capture>: 2 of 12 entries left out: <why the first was>", empty when
// every entry was exported: what the command line and the window both say.
QString leftOutNotice(const QString& capturePath, const CaptureToPcapngOutcome& outcome);

CaptureToPcapngOutcome writeCaptureAsPcapng(const QString& capturePath, const QString& outputPath,
                                            QByteArrayView application = "Orvanel");
