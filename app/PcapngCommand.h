// `Orvanel --export-pcapng CAPTURE OUT.pcapng`: the capture's entries as a
// pcapng file, without a window. OUT appears only whole: it is written under
// a temporary name with the capture's mode and renamed at the end, and
// nothing is left on a failure. OUT may only be a new name or a plain file
// that is not the capture (OutputFile).
#pragma once

#include <QString>

// Returns the exit status: 0 when OUT was written (a capture with a cut end
// too: its entries before the cut, with a note on stderr), 1 when the
// capture is missing, foreign, damaged or not a file, or OUT cannot be
// written or is refused, with one line on stderr naming the file and the
// reason.
int exportCaptureToPcapng(const QString& capturePath, const QString& outputPath);
