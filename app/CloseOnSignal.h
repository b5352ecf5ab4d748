// SIGTERM (the session ending, `kill`) and SIGINT (Ctrl+C in the shell that
// started the program) close the window as its close button does, so the
// settings are written as after any other close. A second signal while that
// close is still under way ends the program at once.
#pragma once

class QWidget;

// From this call on; the window must outlive the event loop.
void CloseOnTerminationSignals(QWidget* window);
