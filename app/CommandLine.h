// CommandLine: what the program's arguments ask for. --help, --version and
// --export-pcapng are answered without a window (nor a display); anything
// else opens the window, with the arguments that are not options handed on
// (a capture to open) and Qt's own options (-platform, -style, ...) left for
// QApplication.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine
{
    enum class Action { OpenWindow, Help, Version, exportPcapng, UsageError };
    Action action = Action::OpenWindow;
    QStringList files;       // OpenWindow: the arguments that are not options
    QString capture, output; // exportPcapng
    QString error;           // UsageError: one line
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const QStringList& arguments);
CommandLine parseCommandLine(int argc, char* argv[]);

// Runs an action that needs no window; returns the exit status.
int runWithoutWindow(const CommandLine& command);
