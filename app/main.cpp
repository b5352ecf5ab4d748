#include "CloseOnSignal.h"
#include "CommandLine.h"
#include "Unit1.h"
#include "WindowIcon.h"

#include <QApplication>

#include <sys/resource.h>

namespace {

// Every client the server page holds is a descriptor: take as many as the
// system lets this process have (the soft limit is often 1024).
void raiseOpenFileLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before QApplication, so that they need no display.
    const CommandLine command = ParseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::OpenWindow) return RunWithoutWindow(command);

    raiseOpenFileLimit();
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
