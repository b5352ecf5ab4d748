/*
 * Runs the tshark and capinfos found on the PATH as child processes over a capture file and
 * returns what they print. A missing program, or one still running after two minutes, ends the
 * whole test run through qFatal. FollowTcpStream builds on Tshark and turns its text back into
 * bytes.
 */
#include "tshark_fixture.h"

#include <QProcess>
#include <QStandardPaths>

QByteArray Tshark(const QString& path, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (program.isEmpty()) qFatal("tshark is needed (scripts/setup.sh installs it)");
    QProcess process;
    process.start(program,
                  QStringList{"-r", path, "-o", "ip.check_checksum:TRUE", "-o",
                              "tcp.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE", "-d",
                              "tcp.port==1-65535,data", "-d", "udp.port==1-65535,data"} +
                      arguments);
    if (!process.waitForFinished(120000)) qFatal("tshark did not finish");
    // A failing exit is only warned about: whatever was printed is still returned, so the caller
    // has to compare the output.
    if (process.exitCode() != 0) qWarning("tshark: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

QByteArray Capinfos(const QString& path)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("capinfos"));
    if (program.isEmpty()) qFatal("capinfos is needed (it comes with tshark)");
    QProcess process;
    process.start(program, {path});
    if (!process.waitForFinished(120000)) qFatal("capinfos did not finish");
    return process.readAllStandardOutput();
}

FollowedStream FollowTcpStream(const QString& path, int stream)
{
    // Node 0's data lines start at the margin, node 1's after a tab.
    const QByteArray out =
        Tshark(path, {"-q", "-z", QStringLiteral("follow,tcp,raw,%1").arg(stream)});
    FollowedStream followed;
    for (const QByteArray& line : out.split('\n')) {
        // line[5] is the digit after "Node ", so it picks the end, and mid(8) drops the label:
        // "Node 1: [::1]:9" puts "::1:9" into ends[1]. Heading lines have a ':' or start with '=',
        // which hex digits never do.
        if (line.startsWith("Node 0: ") || line.startsWith("Node 1: "))
            followed.ends[line[5] - '0'] =
                QString::fromLatin1(line.mid(8)).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        else if (line.startsWith('\t'))
            followed.sent[1].append(QByteArray::fromHex(line.mid(1)));
        else if (!line.isEmpty() && !line.contains(':') && !line.startsWith('='))
            followed.sent[0].append(QByteArray::fromHex(line));
    }
    return followed;
}
