// "Export as pcapng...": a capture written out as a pcapng file for the
// packet analysers (PcapngExport), on a thread of its own so that the
// window never waits on the disk. The file appears only whole, as private
// as the capture, and never over the capture or what is not a plain file.
#pragma once

#include <QString>

class QObject;
class UserDialogs;

// Asks where to put the export of the capture at capturePath and writes it
// there off the window thread; a failure shows the error box, an export of
// a capture that has gaps (capturing was off a while) or that left entries
// out says so in a notice. context ends the job's report (not the job) when
// it goes.
void exportCaptureAsPcapng(QObject* context, UserDialogs& dialogs, const QString& capturePath);
