// SIGTERM (the session ending, `kill`) and SIGINT (Ctrl+C in the shell that
// started the program) close the window as its close button does, so the
// settings are written as after any other close, and then end the program,
// also while a box or dialog is open. A second signal while that close is
// still under way ends the program at once.
#pragma once

class QWidget;

// From this call on; the window must outlive the event loop.
void closeOnTerminationSignals(QWidget* window);

// The window was closed by a signal: the program ends (checked before the
// main event loop starts, which a box shown at start-up may precede).
bool closedBySignal();
