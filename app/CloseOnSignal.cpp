#include "app/CloseOnSignal.h"

#include "net/SignalPipe.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

bool windowClosed = false;

} // namespace

void closeOnTerminationSignals(QWidget* window)
{
    auto* pipe = new SignalPipe(window);
    QObject::connect(pipe, &SignalPipe::terminationAsked, window, [window] {
        // A close refused (the settings could not be written) keeps the
        // program; the next signal ends it.
        if (!window->close()) return;
        // A box or dialog open in an event loop of its own would keep the
        // program: every loop ends, the main one too once it runs.
        windowClosed = true;
        QCoreApplication::exit(0);
    });
}

bool closedBySignal()
{
    return windowClosed;
}
