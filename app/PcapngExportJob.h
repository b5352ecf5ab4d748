// "Export as pcapng...": a capture written out as a pcapng file for the
// packet analysers (PcapngExport), on a thread of its own so that the
// window never waits on the disk. The file appears only whole.
#pragma once

#include <QString>

class QObject;
class UserDialogs;

// Asks where to put the export of the capture at capturePath and writes it
// there off the window thread; a failure shows the error box, entries left
// out a notice that says how many. context ends the job's report (not the
// job) when it goes.
void ExportCaptureAsPcapng(QObject* context, UserDialogs& dialogs, const QString& capturePath);
