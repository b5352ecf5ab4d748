#include "app/CloseOnSignal.h"
#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "app/WindowIcon.h"
#include "net/OpenFileLimit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Answered before QApplication, so that they need no display.
    const CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::OpenWindow) return runWithoutWindow(command);

    raiseOpenFileLimit();
    QApplication app(argc, argv);
    app.setWindowIcon(orvanelIcon());
    TForm1 form;
    closeOnTerminationSignals(&form);
    form.show();
    // Orvanel FILE...: each capture in a window of its own as well.
    form.OpenCaptures(command.files);
    if (closedBySignal()) return 0;
    return app.exec();
}
