#include "CloseOnSignal.h"
#include "CommandLine.h"
#include "OpenFileLimit.h"
#include "Unit1.h"
#include "WindowIcon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Answered before QApplication, so that they need no display.
    const CommandLine command = ParseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::OpenWindow) return RunWithoutWindow(command);

    RaiseOpenFileLimit();
    QApplication app(argc, argv);
    app.setWindowIcon(OrvanelIcon());
    TForm1 form;
    CloseOnTerminationSignals(&form);
    form.show();
    // Orvanel FILE...: each capture in a window of its own as well.
    form.OpenCaptures(command.files);
    if (ClosedBySignal()) return 0;
    return app.exec();
}
