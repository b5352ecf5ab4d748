// The built program on the command line: --help and --version answer on
// stdout with no display at all, an unknown option is refused with status 2,
// arguments that are not options are handed on to the window, and
// --export-pcapng writes a capture's traffic for tshark to read, or says in
// one line why not and leaves no output behind; it never waits on a FIFO,
// never writes over the capture or what is not a plain file, and its output
// is as private as the capture.
#include "app/CommandLine.h"
#include "capture/CaptureEntry.h"
#include "capture/CaptureWriter.h"
#include "log/EntryTimes.h"
#include "log/TrafficLog.h"
#include "tshark_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A run that does not end by itself in time, does not start or ends by a signal comes back exactly
// as made here. Its status of -1 equals none of 0, 1 and 2 that the tests compare with, so such a
// run fails the first status check instead of passing for an answer.
struct Run
{
    int status = -1;
    QByteArray out, err;
};

// The program with no display: neither an X server, nor Wayland, nor a
// platform chosen by the environment.
Run runProgram(const QStringList& arguments, int deadlineMs = 60000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taken out of a copy of the test's own environment: the rest, such as PATH and the time zone,
    // reaches the program unchanged, and the test process keeps its own variables.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVANEL_PROGRAM), arguments);
    Run run;
    // False from waitForFinished covers both a deadline passed and a program that could not be
    // started; the exit status adds the case of one that crashed.
    if (!process.waitForFinished(deadlineMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waited for again after the kill, so that the process is gone before the QProcess object
        // is destroyed on return.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Any family but 4 is taken as IPv6. There just the last of the sixteen bytes is set, as ::1 is
// fifteen zero bytes and a one, which relies on a new LinkAddress having zero bytes.
LinkAddress loopback(int family, quint16 port)
{
    LinkAddress address;
    address.family = quint8(family);
    if (family == 4)
        address.bytes = {127, 0, 0, 1};
    else
        address.bytes[15] = 1;
    address.port = port;
    return address;
}

// Each value from 0 to 255 once, in order. NUL, CR, LF and the bytes above 127 are among them, so
// a step that treated traffic as text or stopped at a NUL would change the result and fail the
// comparison.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// A client page's capture as the program writes it: a TCP link over IPv4
// that it opened, both ways, and a UDP exchange over IPv6, the last entry
// (from "last:") received.
void writeCapture(const QString& path)
{
    CaptureWriter writer(path, "Client", 1700000000000000);
    // Counts the entries to space them 1 ms apart: the first has the capture's start time, the
    // fifth start + 4000 microseconds.
    int count = 0;
    // The bytes come as a view that owns nothing. The temporaries passed below live until the call
    // returns, by which time append has been given them.
    const auto entry = [&](EntryKind kind, LinkTransport transport, int family,
                           QByteArrayView bytes) {
        CaptureEntry e{};
        e.kind = kind;
        e.timeMicros = 1700000000000000 + 1000 * count++;
        e.transport = transport;
        e.local = loopback(family, 40000);
        e.remote = loopback(family, 5000);
        e.localOpened = true;
        e.peerText = family == 4 ? "127.0.0.1:5000" : "[::1]:5000";
        e.bytes = bytes;
        writer.append(e);
    };
    const QByteArray large = everyByte().repeated(400); // 102,400 bytes: two segments
    entry(EntryKind::SendEcho, LinkTransport::Tcp, 4, "request\r\n");
    entry(EntryKind::Receive, LinkTransport::Tcp, 4, large);
    // The second piece sent on the TCP link. Exported, it has to follow "request\r\n" directly,
    // with no line ending added: 9 + 256 = 265 bytes from this end.
    entry(EntryKind::SendLine, LinkTransport::Tcp, 4, everyByte());
    // An empty datagram is traffic too: it has to come out as a packet with a UDP length of 8, the
    // header alone.
    entry(EntryKind::SendEcho, LinkTransport::Udp, 6, "");
    // 5 + 65,000 = 65,005 bytes, and it has to stay the last entry and stay large: two tests count
    // back from the end of the file, 100 and 1000 bytes, and mean to land inside it.
    entry(EntryKind::Receive, LinkTransport::Udp, 6, "last:" + large.left(65000));
    // Closed before the message is read, so that a failure while finishing the file is seen as
    // well.
    writer.close();
    // A QVERIFY here would merely return from this helper and let the test go on with a bad
    // capture; qFatal ends the whole test program.
    if (!writer.stopMessage().isEmpty())
        qFatal("capture not written: %s", qPrintable(writer.stopMessage()));
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of the
// slot with its name and "_data". The tests that write files make a temporary folder of their own,
// so none depends on what an earlier one left.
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
    void exportsCapture();
    void exportsTheEntriesBeforeACutEnd();
    void namesThePageAndTellsOfAGap();
    void saysWhyItCannotExport_data();
    void saysWhyItCannotExport();
    void refusesAnOutputNotItsOwn_data();
    void refusesAnOutputNotItsOwn();
    void exportReplacesAFileWithTheCapturesMode();
    void captureCutWhileReadSaysSoAndWritesNothing();
};

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("lines"); // each somewhere on stdout
    // The newline in an expected line pins where that line ends: text added after "[CAPTURE]"
    // would fail the row.
    QTest::newRow("--help") << QStringList{"--help"}
                            << QByteArrayList{"Usage: Orvanel [CAPTURE]\n",
                                              "Orvanel --export-pcapng CAPTURE OUT.pcapng\n",
                                              "--help", "--version"};
    // The option counts wherever it stands: a file named before it does not turn the call into one
    // that opens a window.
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
    // For the version, containing the line is not enough: it has to be the whole output, so that a
    // script can read it as it is.
    if (arguments.contains(QLatin1String("--version"))) QCOMPARE(run.out, lines.first());
}

void TestCommandLine::refusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named"); // in the message
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate"} << QByteArray("--frobnicate");
    // The file after it does not save the call: one unknown option refuses the whole command line.
    QTest::newRow("unknown short option") << QStringList{"-q", "file"} << QByteArray("-q");
    // The export takes exactly two names. This row gives one and the next three, and both times
    // the message has to name the option.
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
    // Three things are asked of the message: it starts with the program's name, it names the
    // argument at fault, and (next line) it points to --help.
    QVERIFY2(run.err.startsWith("Orvanel: ") && run.err.contains(named), run.err.constData());
    QVERIFY2(run.err.contains("--help"), run.err.constData());
}

void TestCommandLine::handsOnWhatTheWindowTakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    QTest::newRow("a capture") << QStringList{"page.capture()"} << QStringList{"page.capture()"};
    // "offscreen" is the value of -platform and must not be taken for a file, while -style carries
    // its value after "=" and --reverse has none. What is left is the one file between them.
    QTest::newRow("Qt's options with their values")
        << QStringList{"-platform", "offscreen", "page.capture()", "-style=fusion", "--reverse"}
        << QStringList{"page.capture()"};
    // After "--" even --help is a file name, so the window opens and no help is printed; the "--"
    // itself is not handed on.
    QTest::newRow("a name like an option after --")
        << QStringList{"--", "--help", "-x"} << QStringList{"--help", "-x"};
}

void TestCommandLine::handsOnWhatTheWindowTakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    // Parsed in this process rather than by running the program, which would open a window for
    // these arguments.
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(int(command.action), int(CommandLine::Action::OpenWindow));
    QCOMPARE(command.files, files);
}

void TestCommandLine::exportsCapture()
{
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    const QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    writeCapture(capture);

    const Run run = runProgram({"--export-pcapng", capture, pcapng});
    // Compared before the status, so that when an export fails the test log shows the program's
    // own reason and not just a number.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());

    // Stream 0 is the one TCP link of the capture. Index 0 is the end that opened it, here the
    // local one, and index 1 the remote end on port 5000.
    const FollowedStream tcp = FollowTcpStream(pcapng, 0);
    QCOMPARE(tcp.ends[0], QStringLiteral("127.0.0.1:40000"));
    QCOMPARE(tcp.sent[0], "request\r\n" + everyByte());
    QCOMPARE(tcp.sent[1].size(), 102400);
    // QVERIFY instead of QCOMPARE, after the size has been compared by itself: a mismatch in
    // 102,400 bytes is not worth printing.
    QVERIFY(tcp.sent[1] == everyByte().repeated(400));
    const QByteArray udp =
        Tshark(pcapng, {"-Y", "udp", "-T", "fields", "-e", "frame.packet_flags_direction", "-e",
                        "ipv6.src", "-e", "udp.srcport", "-e", "udp.length"});
    // One line for each datagram: direction 2 is outbound and 1 inbound, so the empty one was sent
    // and the large one received. The length includes the 8 header bytes: 0 + 8 = 8 and 65,005 + 8
    // = 65,013.
    QCOMPARE(udp, QByteArray("0x00000002\t::1\t40000\t8\n"
                             "0x00000001\t::1\t5000\t65013\n"));
}

void TestCommandLine::exportsTheEntriesBeforeACutEnd()
{
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    const QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    writeCapture(capture);
    QFile file(capture);
    QVERIFY(file.resize(file.size() - 100)); // into the last entry

    const Run run = runProgram({"--export-pcapng", capture, pcapng});
    // A cut end is a warning and not a failure: the status stays 0, with one line on stderr that
    // names the capture.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("Orvanel: " + capture.toLocal8Bit()) && run.err.contains("cut"),
             run.err.constData());
    const QByteArray udp = Tshark(pcapng, {"-Y", "udp", "-T", "fields", "-e", "udp.length"});
    // Just the empty datagram is left. The 65,013 of the cut entry must be missing altogether, not
    // exported with the bytes that were still there.
    QCOMPARE(udp, QByteArray("8\n"));
}

// Capturing was off a while: the export says the panes held more; the file
// names the page and the capture it came from.
void TestCommandLine::namesThePageAndTellsOfAGap()
{
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("Client-gap.orvcap"));
    const QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    // In microseconds: capturing pauses 1.5 ms after the start and resumes at 4.002 s. The first
    // entry, at 1 ms, lies before the gap and the second, 1 ms after the resumption, behind it.
    const qint64 start = 1700000000000000, paused = start + 1500, resumed = start + 4002000;
    {
        // The block is there to end the writer's life: close() is not called here, and the program
        // has to find the finished file when it runs below.
        CaptureWriter writer(capture, "Client", start);
        CaptureEntry e{};
        e.kind = EntryKind::Receive;
        e.timeMicros = start + 1000;
        e.transport = LinkTransport::Udp;
        e.local = loopback(4, 40000);
        e.remote = loopback(4, 5000);
        e.peerText = "127.0.0.1:5000";
        e.bytes = "before";
        writer.append(e);
        writer.appendEvent({1, paused, LinkEventKind::CapturePaused, QString()});
        writer.appendEvent({1, resumed, LinkEventKind::CaptureResumed, QString()});
        // The same entry is used again with a new time and new bytes; its addresses and kind stay
        // as set above.
        e.timeMicros = resumed + 1000;
        e.bytes = "after";
        writer.append(e);
    }

    const Run run = runProgram({"--export-pcapng", capture, pcapng});
    QCOMPARE(run.status, 0);
    // The whole of stderr is compared, so the gap is told once and nothing else is said. The times
    // are formed by timeOfDayText here too, so the test does not depend on the time zone it runs
    // in.
    QCOMPARE(run.err, "Orvanel: " + capture.toUtf8() +
                          ": The panes held more than this capture: capturing was off from " +
                          timeOfDayText(paused).toUtf8() + " to " +
                          timeOfDayText(resumed).toUtf8() + ".\n");
    // These fields belong to the interface but are printed for each packet, so the two datagrams
    // give the same line twice.
    QCOMPARE(Tshark(pcapng, {"-T", "fields", "-e", "frame.interface_name", "-e",
                             "frame.interface_description"}),
             QByteArray("Client\tOrvanel's Client page\n"
                        "Client\tOrvanel's Client page\n"));
    const QByteArray info = Capinfos(pcapng);
    // The start time 1700000000000000 is 1,700,000,000 seconds, which is 22:13:20 UTC on that day.
    // The capture is named without its folder.
    QVERIFY2(info.contains("The Client page's capture Client-gap.orvcap, started 2023-11-14 "
                           "22:13:20.000 UTC"),
             info.constData());
    QVERIFY2(info.contains("Orvanel " ORVANEL_VERSION), info.constData());
}

void TestCommandLine::saysWhyItCannotExport_data()
{
    // The word picks the branch in the test that spoils the capture or the output path; the reason
    // is a part of the message then expected.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing") << "missing" << QByteArray("does not exist");
    QTest::newRow("garbage") << "garbage" << QByteArray("not an Orvanel capture");
    QTest::newRow("empty") << "empty" << QByteArray("empty");
    QTest::newRow("a byte changed in an entry") << "flip" << QByteArray("damaged");
    QTest::newRow("output in a missing folder") << "no output folder" << QByteArray("cannot write");
    QTest::newRow("a FIFO") << "fifo" << QByteArray("not a capture (not a file)");
}

void TestCommandLine::saysWhyItCannotExport()
{
    QFETCH(QString, damage);
    QFETCH(QByteArray, reason);
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    QFile file(capture);
    if (damage == QLatin1String("garbage")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 100 × 18 + 256 = 2056 bytes, so the refusal has to come from what the file holds and not
        // from its being empty.
        file.write(QByteArray("GET / HTTP/1.0\r\n\r\n").repeated(100) + everyByte());
        file.close();
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
    } else if (damage == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(capture).constData(), 0600), 0);
    } else if (damage != QLatin1String("missing")) {
        writeCapture(capture);
        if (damage == QLatin1String("flip")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The last entry carries 65,005 bytes, so 1000 before the end is well inside them: the
            // file keeps its size and just its content is wrong.
            const qint64 at = file.size() - 1000; // in the last entry's bytes
            file.seek(at);
            const char byte = file.read(1)[0];
            // Reading the byte moved the position on by one; without going back, the changed byte
            // would overwrite its neighbour.
            file.seek(at);
            // Flipping one bit gives a different byte whatever was there, for example 0x41 becomes
            // 0x61; writing a fixed value could happen to change nothing.
            file.write(QByteArray(1, char(byte ^ 0x20)));
            file.close();
        } else {
            // The capture is good in this row; the folder "missing" is not made, so the output
            // cannot be created.
            pcapng = folder.filePath(QStringLiteral("missing/client.pcapng"));
        }
    }

    // A FIFO with no writer is waited on forever unless refused at once.
    const Run run = runProgram({"--export-pcapng", capture, pcapng}, 20000);
    // A program still waiting after the 20 seconds is killed and gives -1, so a hang fails here as
    // well.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    // The message has to name the file that is at fault: the output path in the one row where the
    // capture is good, otherwise the capture.
    const QString named = damage == QLatin1String("no output folder") ? pcapng : capture;
    QVERIFY2(run.err.startsWith("Orvanel: ") && run.err.contains(named.toLocal8Bit()) &&
                 run.err.contains(reason),
             run.err.constData());
    // Nothing left behind: no output, no temporary file beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             damage == QLatin1String("missing") || damage == QLatin1String("fifo")
                 ? QStringList{}
                 : QStringList{"client.capture()"});
}

void TestCommandLine::refusesAnOutputNotItsOwn_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("the capture itself") << "same" << QByteArray("the capture being exported");
    // A hard link is a second name for the same file, so comparing the two paths would not notice
    // it; the files themselves have to be compared.
    QTest::newRow("the capture by another path")
        << "hard link" << QByteArray("the capture being exported");
    QTest::newRow("a device node") << "device" << QByteArray("not a regular file");
    QTest::newRow("a FIFO") << "fifo" << QByteArray("not a regular file");
    QTest::newRow("a symbolic link to a file") << "symlink" << QByteArray("symbolic link");
}

// What is at the output path and is not a plain file of the user's stays
// as it was: the capture, a device node made here, a FIFO (never opened,
// so nothing waits on it), a link and the file it points to.
void TestCommandLine::refusesAnOutputNotItsOwn()
{
    QFETCH(QString, output);
    QFETCH(QByteArray, reason);
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    QString pcapng = folder.filePath(QStringLiteral("out.pcapng"));
    // Encoded from the path beside the capture, before the "same" row points pcapng at the
    // capture; the system calls below make their node there.
    const QByteArray out = QFile::encodeName(pcapng);
    writeCapture(capture);
    const QByteArray before = [&] {
        QFile file(capture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString target = folder.filePath(QStringLiteral("target.pcapng"));
    if (output == QLatin1String("same")) {
        pcapng = capture;
    } else if (output == QLatin1String("hard link")) {
        QCOMPARE(::link(QFile::encodeName(capture).constData(), out.constData()), 0);
    } else if (output == QLatin1String("device")) {
        // Making a device node takes a privilege on Linux. Without it mknod returns -1 and the row
        // fails here, before the program is run.
        QCOMPARE(::mknod(out.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else if (output == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(out.constData(), 0600), 0);
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        // The link is made at the output path and points to target.pcapng, which already holds
        // "kept".
        QVERIFY(QFile::link(target, pcapng));
    }
    struct stat was
    {
    };
    // lstat looks at the link itself where stat would follow it, so a link replaced by a file
    // shows as another inode and type.
    QCOMPARE(::lstat(QFile::encodeName(pcapng).constData(), &was), 0);
    // System is needed for FIFOs and device nodes to be listed, Hidden for names that begin with a
    // dot, as the export's temporary file does.
    const QStringList entries =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const Run run = runProgram({"--export-pcapng", capture, pcapng}, 20000);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("Orvanel: " + QFile::encodeName(pcapng) + ": cannot write") &&
                 run.err.contains(reason),
             run.err.constData());
    struct stat is
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(pcapng).constData(), &is), 0);
    QCOMPARE(is.st_mode, was.st_mode);
    // An unchanged inode says that the node was not replaced: a new file renamed over the path
    // would have another one, even with the same mode.
    QCOMPARE(is.st_ino, was.st_ino);
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // In the first two rows the output is the capture, so this also shows that nothing was written
    // through the other name.
    QVERIFY(file.readAll() == before);
    if (output == QLatin1String("symlink")) {
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }
    // No new file left beside it either.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             entries);
}

// An export of a private capture is private too, also over a file that
// others could read.
void TestCommandLine::exportReplacesAFileWithTheCapturesMode()
{
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    const QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    writeCapture(capture);
    QVERIFY(QFile::setPermissions(capture, QFile::ReadOwner | QFile::WriteOwner));
    QFile old(pcapng);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export");
    old.close();
    // Set by chmod because the mode a new file gets depends on the umask; the test needs the old
    // export to be readable by others.
    QCOMPARE(::chmod(QFile::encodeName(pcapng).constData(), 0644), 0);

    const Run run = runProgram({"--export-pcapng", capture, pcapng});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    struct stat is
    {
    };
    QCOMPARE(::stat(QFile::encodeName(pcapng).constData(), &is), 0);
    // The mask drops the file type and keeps the permission bits. 0600 is the capture's mode; 0644
    // would mean the old file's had been kept.
    QCOMPARE(is.st_mode & 07777, mode_t(0600));
    QVERIFY(S_ISREG(is.st_mode));
    // Shows that the new export is in place, as "an older export" has no stream to follow.
    QCOMPARE(FollowTcpStream(pcapng, 0).ends[0], QStringLiteral("127.0.0.1:40000"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"client.capture()", "client.pcapng"}));
}

// The capture cut to nothing by another program once the export has it
// open (its new output file is there): a clear line, status 1, nothing
// written, rather than the end by SIGBUS.
void TestCommandLine::captureCutWhileReadSaysSoAndWritesNothing()
{
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("client.capture()"));
    const QString pcapng = folder.filePath(QStringLiteral("client.pcapng"));
    {
        CaptureWriter writer(capture, "Client", 1700000000000000);
        const QByteArray block = everyByte().repeated(256); // 64 KiB
        // 1600 × 65,536 bytes is 100 MiB, enough for the export to be still reading when the
        // capture is cut.
        for (int i = 0; i < 1600; ++i) {
            CaptureEntry e{};
            e.kind = EntryKind::Receive;
            e.timeMicros = 1700000000000000 + i;
            e.transport = LinkTransport::Tcp;
            e.local = loopback(4, 40000);
            e.remote = loopback(4, 5000);
            e.peerText = "127.0.0.1:5000";
            e.bytes = block;
            writer.append(e);
        }
        writer.close();
        QVERIFY(writer.stopMessage().isEmpty());
    }

    // Not started through runProgram, which returns after the program has ended: this test has to
    // act while it runs.
    QProcess process;
    process.start(QStringLiteral(ORVANEL_PROGRAM), {"--export-pcapng", capture, pcapng});
    QVERIFY(process.waitForStarted());
    QDeadlineTimer deadline(20000);
    // The pattern matches the hidden temporary name beside the output and not client.pcapng
    // itself, so it tells that writing has begun and not that it is done.
    const auto outputBegun = [&] {
        return QDir(folder.path())
                   .entryList({QStringLiteral(".client.pcapng.*")}, QDir::Files | QDir::Hidden)
                   .size() == 1;
    };
    // Looks again without a pause, so that the cut comes as early in the reading as it can; the
    // deadline ends the wait after 20 seconds.
    while (!outputBegun() && process.state() == QProcess::Running && !deadline.hasExpired()) {
    }
    QVERIFY(outputBegun());
    // Shortens the file in place, so the program's open capture is the one that shrinks; removing
    // or replacing it would leave the program its old content.
    QCOMPARE(::truncate(QFile::encodeName(capture).constData(), 0), 0);
    QVERIFY(process.waitForFinished(20000));
    // Ending by a signal such as SIGBUS would give CrashExit here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("Orvanel: " + QFile::encodeName(capture)) &&
                 err.contains("cut by another program"),
             err.constData());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"client.capture()"});
}

// Makes a QCoreApplication and no GUI one, so the tests can themselves run without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
