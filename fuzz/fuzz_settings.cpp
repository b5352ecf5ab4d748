// Any bytes as "Orvanel.ini": read from a real file and from memory alike,
// held against a plain reading of the first two lines, and written back to
// a file that reads the same.
#include "FuzzInput.h"
#include "settings/SettingsFile.h"
#include "traffic/HexText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// A field added to ClientSettings has to be compared here too, or the checks pass over a
// difference in it.
bool operator==(const ClientSettings& a, const ClientSettings& b)
{
    return a.address == b.address && a.port == b.port && a.fromPort == b.fromPort &&
           a.protocol == b.protocol && a.locEcho == b.locEcho && a.sendCR == b.sendCR &&
           a.sendLF == b.sendLF;
}

bool operator==(const ServerSettings& a, const ServerSettings& b)
{
    return a.address == b.address && a.port == b.port && a.protocol == b.protocol &&
           a.locEcho == b.locEcho && a.sendCR == b.sendCR && a.sendLF == b.sendLF;
}

bool operator==(const SettingsRecord& a, const SettingsRecord& b)
{
    return a.client == b.client && a.server == b.server;
}

// The whole file split at LF, a CR before the LF dropped.
SettingsRecord plainReading(const QByteArray& contents)
{
    QList<QByteArray> lines = contents.split('\n');
    // Noted before the padding, which would make a lone first line look closed. "A\r\nB\r" splits
    // into "A\r" and "B\r": only the first is followed by an LF, so it loses its CR and the second
    // keeps its own.
    const bool closedByLf[2] = {lines.size() > 1, lines.size() > 2};
    while (lines.size() < 2)
        lines.append(QByteArray());
    for (int i = 0; i < 2; ++i)
        if (closedByLf[i] && lines[i].endsWith('\r')) lines[i].chop(1);
    // n counts from 1. The extraction, as fuzz_fields.cpp holds it, drops the run's last character
    // whether or not it is a delimiter, so "1^" gives "1" but an unclosed "1" ending the line
    // gives nothing.
    auto field = [&](int line, int n) { return ExtractDelimitedFields(lines[line], n, 1, '^'); };

    SettingsRecord r;
    r.client.address = field(0, 1);
    r.client.port = field(0, 2);
    r.client.fromPort = field(0, 3);
    r.client.protocol = parseProtocolIndex(field(0, 4));
    r.client.locEcho = field(0, 5) == "1";
    r.client.sendCR = field(0, 6) == "1";
    r.client.sendLF = field(0, 7) == "1";
    r.server.address = field(1, 1);
    r.server.port = field(1, 2);
    // With no fromPort on this line, the protocol is the third field, not the fourth.
    r.server.protocol = parseProtocolIndex(field(1, 3));
    r.server.locEcho = field(1, 4) == "1";
    r.server.sendCR = field(1, 5) == "1";
    r.server.sendLF = field(1, 6) == "1";
    return r;
}

QString scratchFile()
{
    static QTemporaryDir folder;
    return QDir(folder.path()).filePath(QStringLiteral("Orvanel.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const SettingsRecord parsed = parseSettings(contents);
    FUZZ_CHECK(parsed == plainReading(contents));
    // plainReading calls the same parseProtocolIndex, so comparing the records cannot catch an
    // index out of range.
    FUZZ_CHECK(parsed.client.protocol >= -1 && parsed.client.protocol <= 1);

    const QString path = scratchFile();
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(contents) == contents.size());
    // Closing flushes the buffered bytes, which readSettingsFile needs as it goes by the path.
    file.close();
    FUZZ_CHECK(readSettingsFile(path) == parsed);

    // Only the record has to survive, not the bytes: a flag "2" reads as false and must read as
    // false again.
    writeSettingsFile(path, parsed);
    FUZZ_CHECK(readSettingsFile(path) == parsed);
    return 0;
}
