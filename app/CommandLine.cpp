#include "app/CommandLine.h"

#include "app/PcapngCommand.h"

#include <QFile>
#include <cstdio>

namespace {

constexpr int ExitUsage = 2;

const char* const Usage =
    "Usage: Orvanel [CAPTURE]\n"
    "       Orvanel --export-pcapng CAPTURE OUT.pcapng\n"
    "       Orvanel --help | --version\n"
    "\n"
    "Exercise TCP, UDP and TLS links by hand: a window with a client page and a server page.\n"
    "With CAPTURE, open that capture file in a window of its own.\n"
    "\n"
    "  --export-pcapng CAPTURE OUT.pcapng\n"
    "              write the capture's traffic as packets for Wireshark or tshark\n"
    "              and exit, without a window\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

// Qt's own options, which QApplication takes out of the arguments itself;
// those in the first list take a value.
const QStringList QtOptionsWithValue{"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "session",
                                     "display",
                                     "geometry",
                                     "title",
                                     "icon",
                                     "name",
                                     "style",
                                     "stylesheet"};
const QStringList QtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger"};

// The option's name without its dashes and any "=value".
QString qtOptionName(const QString& argument)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(QLatin1Char('=')));
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

CommandLine only(CommandLine::Action action)
{
    CommandLine command;
    command.action = action;
    return command;
}

CommandLine usageError(const QString& message)
{
    CommandLine command = only(CommandLine::Action::UsageError);
    command.error = message;
    return command;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine command;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            command.files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return only(CommandLine::Action::Help);
        } else if (argument == QLatin1String("--version")) {
            return only(CommandLine::Action::Version);
        } else if (argument == QLatin1String("--export-pcapng")) {
            if (arguments.size() - i - 1 != 2)
                return usageError(QStringLiteral("--export-pcapng takes a capture and an output "
                                                 "file, and nothing else"));
            command.action = CommandLine::Action::exportPcapng;
            command.capture = arguments[i + 1];
            command.output = arguments[i + 2];
            return command;
        } else if (QtOptionsWithValue.contains(qtOptionName(argument))) {
            if (!argument.contains(QLatin1Char('='))) ++i; // its value
        } else if (!QtFlags.contains(qtOptionName(argument))) {
            return usageError(QStringLiteral("unknown option %1").arg(argument));
        }
    }
    return command;
}

CommandLine parseCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return parseCommandLine(arguments);
}

int runWithoutWindow(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::Help:
        print(stdout, QString::fromLatin1(Usage));
        return 0;
    case CommandLine::Action::Version:
        print(stdout, QStringLiteral("Orvanel %1\n").arg(QLatin1String(ORVANEL_VERSION)));
        return 0;
    case CommandLine::Action::exportPcapng:
        return exportCaptureToPcapng(command.capture, command.output);
    case CommandLine::Action::UsageError:
        print(stderr,
              QStringLiteral("Orvanel: %1\nTry 'Orvanel --help' for more.\n").arg(command.error));
        return ExitUsage;
    case CommandLine::Action::OpenWindow:
        break;
    }
    return 0;
}
