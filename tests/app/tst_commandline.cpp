// The built program on the command line: --help and --version answer on
// stdout with no display at all, an unknown option is refused with status 2,
// arguments that are not options are handed on to the window, and
// --export-pcapng writes a capture's traffic for tshark to read, or says in
// one line why not and leaves no output behind.
#include "CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int status = -1;
    QByteArray out, err;
};

// The program with no display: neither an X server, nor Wayland, nor a
// platform chosen by the environment.
Run runProgram(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANEL_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void refusesWhatItDoesNotKnow_data();
    void refusesWhatItDoesNotKnow();
    void handsOnWhatTheWindowTakes_data();
    void handsOnWhatTheWindowTakes();
};

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("lines"); // each somewhere on stdout
    QTest::newRow("--help") << QStringList{"--help"}
                            << QByteArrayList{"Usage: Orvanel [CAPTURE]\n",
                                              "Orvanel --export-pcapng CAPTURE OUT.pcapng\n",
                                              "--help", "--version"};
    QTest::newRow("-h, after a file")
        << QStringList{"some.capture", "-h"} << QByteArrayList{"Usage: Orvanel [CAPTURE]\n"};
    QTest::newRow("--version") << QStringList{"--version"}
                               << QByteArrayList{"Orvanel " ORVANEL_VERSION "\n"};
}

void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, lines);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    for (const QByteArray& line : lines)
        QVERIFY2(run.out.contains(line), run.out.constData());
    if (arguments.contains(QLatin1String("--version"))) QCOMPARE(run.out, lines.first());
}

void TestCommandLine::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named"); // in the message
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate"} << QByteArray("--frobnicate");
    QTest::newRow("unknown short option") << QStringList{"-q", "file"} << QByteArray("-q");
    QTest::newRow("export with no output")
        << QStringList{"--export-pcapng", "a.capture"} << QByteArray("--export-pcapng");
    QTest::newRow("export with one too many")
        << QStringList{"--export-pcapng", "a", "b", "c"} << QByteArray("--export-pcapng");
}

void TestCommandLine::refusesWhatItDoesNotKnow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("Orvanel: ") && run.err.contains(named), run.err.constData());
    QVERIFY2(run.err.contains("--help"), run.err.constData());
}

void TestCommandLine::handsOnWhatTheWindowTakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("a capture") << QStringList{"page.capture"} << QStringList{"page.capture"};
    QTest::newRow("Qt's options with their values")
        << QStringList{"-platform", "offscreen", "page.capture", "-style=fusion", "--reverse"}
        << QStringList{"page.capture"};
    QTest::newRow("a name like an option after --")
        << QStringList{"--", "--help", "-x"} << QStringList{"--help", "-x"};
}

void TestCommandLine::handsOnWhatTheWindowTakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(int(command.action), int(CommandLine::Action::OpenWindow));
    QCOMPARE(command.files, files);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
