// The settings file: its exact bytes, reading any bytes back into fields,
// and real reads and writes with the reasons shown when they fail.
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace {

SettingsRecord sampleRecord()
{
    SettingsRecord r;
    r.client = {"10.0.0.7", "5000", "0", 0, true, true, true};
    r.server = {"0.0.0.0", "6000", 1, false, false, false};
    return r;
}

const QByteArray sampleFile = "10.0.0.7^5000^0^0^1^1^1^\r\n"
                              "0.0.0.0^6000^1^0^0^0^\r\n"
                              "\r\n\r\n\r\n\r\n";

// Every field of a record in file order, so a table can state a whole record.
QByteArrayList fieldsOf(const SettingsRecord& r)
{
    auto b = [](bool v) { return QByteArray(v ? "1" : "0"); };
    const ClientSettings& c = r.client;
    const ServerSettings& s = r.server;
    return {c.address,    c.port,
            c.fromPort,   QByteArray::number(c.protocol),
            b(c.locEcho), b(c.sendCR),
            b(c.sendLF),  s.address,
            s.port,       QByteArray::number(s.protocol),
            b(s.locEcho), b(s.sendCR),
            b(s.sendLF)};
}

QByteArrayList clientOnly(QByteArrayList client)
{
    return client << ""
                  << ""
                  << "0"
                  << "0"
                  << "0"
                  << "0";
}

const QByteArrayList emptyRecord = clientOnly({"", "", "", "0", "0", "0", "0"});

QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    return QStringLiteral("(no error)");
}

void writeRaw(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

QByteArray readRaw(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void formatSettings_data();
    void formatSettings();
    void parseSettings_data();
    void parseSettings();
    void parseProtocolIndex_data();
    void parseProtocolIndex();
    void parseSurvivesGarbage();
    void writeThenReadFile();
    void writeReplacesALongerFile();
    void readLargeFiles_data();
    void readLargeFiles();
    void fileFailures_data();
    void fileFailures();
    void writeToAFullDiskKeepsTheOldFile();
};

void TestSettings::formatSettings_data()
{
    QTest::addColumn<QByteArrayList>("fields");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("example") << fieldsOf(sampleRecord()) << sampleFile;
    QTest::newRow("defaults") << emptyRecord
                              << QByteArray("^^^0^0^0^0^\r\n^^0^0^0^0^\r\n\r\n\r\n\r\n\r\n");
    QTest::newRow("no protocol selected, 8-bit text")
        << QByteArrayList{"h\xe9st", "1^2", " 3 ", "-1", "0", "1", "0",
                          "::",      "",    "-1",  "1",  "0", "1"}
        << QByteArray("h\xe9st^1^2^ 3 ^-1^0^1^0^\r\n::^^-1^1^0^1^\r\n\r\n\r\n\r\n\r\n");
}

void TestSettings::formatSettings()
{
    QFETCH(QByteArrayList, fields);
    QFETCH(QByteArray, expected);
    SettingsRecord r;
    r.client = {fields[0],        fields[1],        fields[2],       fields[3].toInt(),
                fields[4] == "1", fields[5] == "1", fields[6] == "1"};
    r.server = {fields[7],         fields[8],         fields[9].toInt(),
                fields[10] == "1", fields[11] == "1", fields[12] == "1"};
    QCOMPARE(::formatSettings(r), expected);
}

void TestSettings::parseSettings_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArrayList sample = fieldsOf(sampleRecord());
    const QByteArrayList sampleClient = clientOnly(sample.mid(0, 7));

    QTest::newRow("as written") << sampleFile << sample;
    QTest::newRow("LF line ends") << QByteArray(sampleFile).replace("\r\n", "\n") << sample;
    QTest::newRow("no trailing empty lines")
        << sampleFile.left(sampleFile.indexOf("\r\n\r\n") + 2) << sample;
    QTest::newRow("line 2 without line end")
        << sampleFile.left(sampleFile.indexOf("\r\n\r\n")) << sample;
    QTest::newRow("only line 1") << QByteArray("10.0.0.7^5000^0^0^1^1^1^\r\n") << sampleClient;
    QTest::newRow("only line 1, no line end")
        << QByteArray("10.0.0.7^5000^0^0^1^1^1^") << sampleClient;
    QTest::newRow("empty file") << QByteArray() << emptyRecord;
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r\n") << emptyRecord;
    QTest::newRow("protocols x and 7")
        << QByteArray("a^1^2^x^0^0^0^\r\nb^3^7^0^0^0^\r\n")
        << QByteArrayList{"a", "1", "2", "0", "0", "0", "0", "b", "3", "1", "0", "0", "0"};
    QTest::newRow("no protocol selected")
        << QByteArray("a^1^2^-1^0^0^0^\nb^3^-9^0^0^0^\n")
        << QByteArrayList{"a", "1", "2", "-1", "0", "0", "0", "b", "3", "-1", "0", "0", "0"};
    // A '^' typed into a box is written as it stands and moves every later field.
    QTest::newRow("caret inside a field")
        << QByteArray("10.0^.0.7^5000^0^1^1^1^1^\r\n0.0.0.0^6000^1^0^0^0^\r\n")
        << QByteArrayList{"10.0",    ".0.7", "5000", "0", "1", "1", "1",
                          "0.0.0.0", "6000", "1",    "0", "0", "0"};
    QTest::newRow("box ticked only by exactly 1")
        << QByteArray("a^^^0^11^ 1^yes^\r\n^^0^2^1 ^on^\r\n")
        << QByteArrayList{"a", "", "", "0", "0", "0", "0", "", "", "0", "0", "0", "0"};
    QTest::newRow("unclosed last field loses its character")
        << QByteArray("a^b^c^1^1^1^1\r\n^^1^1^1^1")
        << QByteArrayList{"a", "b", "c", "1", "1", "1", "0", "", "", "1", "1", "1", "0"};
    QTest::newRow("extra fields ignored")
        << QByteArray("a^b^c^1^1^1^1^x^y^\r\nd^e^1^1^1^1^z^\r\n")
        << QByteArrayList{"a", "b", "c", "1", "1", "1", "1", "d", "e", "1", "1", "1", "1"};
    // Only CR LF or LF ends a line; any other CR is a character of the field.
    QTest::newRow("lone CR is text")
        << QByteArray("a\rb^5^^0^0^0^0^\r\r\nc^^0^0^0^0^\r\n")
        << QByteArrayList{"a\rb", "5", "", "0", "0", "0", "0", "c", "", "0", "0", "0", "0"};
    QTest::newRow("line 3 onwards ignored") << sampleFile + "junk^1^1^1^1^1^1^\r\n" << sample;
    QTest::newRow("NUL and 8-bit bytes") << QByteArray("\0\xff^\x80\0^^1^1^\0^1^\n\xc0^^^^^^\n", 24)
                                         << QByteArrayList{QByteArray("\0\xff", 2),
                                                           QByteArray("\x80\0", 2),
                                                           "",
                                                           "1",
                                                           "1",
                                                           "0",
                                                           "1",
                                                           "\xc0",
                                                           "",
                                                           "0",
                                                           "0",
                                                           "0",
                                                           "0"};
}

void TestSettings::parseSettings()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(fieldsOf(::parseSettings(contents)), expected);
}

void TestSettings::parseProtocolIndex_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("expected");

    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("2 or more") << QByteArray("2") << 1;
    QTest::newRow("7") << QByteArray("7") << 1;
    QTest::newRow("leading zeros") << QByteArray("0001") << 1;
    QTest::newRow("plus sign") << QByteArray("+1") << 1;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("-1") << QByteArray("-1") << -1;
    QTest::newRow("int min") << QByteArray("-2147483648") << -1;
    QTest::newRow("int max") << QByteArray("2147483647") << 1;
    QTest::newRow("overflow") << QByteArray("2147483648") << 0;
    QTest::newRow("negative overflow") << QByteArray("-2147483649") << 0;
    QTest::newRow("huge") << QByteArray(40, '9') << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("x") << QByteArray("x") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    QTest::newRow("two signs") << QByteArray("--1") << 0;
    QTest::newRow("leading space") << QByteArray(" 1") << 0;
    QTest::newRow("trailing space") << QByteArray("1 ") << 0;
    QTest::newRow("trailing letter") << QByteArray("1x") << 0;
    QTest::newRow("hex") << QByteArray("0x1") << 0;
    QTest::newRow("NUL inside") << QByteArray("1\0", 2) << 0;
}

void TestSettings::parseProtocolIndex()
{
    QFETCH(QByteArray, field);
    QFETCH(int, expected);
    QCOMPARE(::parseProtocolIndex(field), expected);
}

void TestSettings::parseSurvivesGarbage()
{
    // Bytes heavy in delimiters and line ends: parsing must stay in bounds
    // and ignore everything past line 2.
    QRandomGenerator random(5021);
    const char alphabet[] = {'^', '^', '\r', '\n', '\0', '1', '-', '\xff'};
    for (int round = 0; round < 2000; ++round) {
        QByteArray contents(random.bounded(200), Qt::Uninitialized);
        for (char& c : contents)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        const SettingsRecord record = ::parseSettings(contents);
        const int p = record.client.protocol;
        QVERIFY(p >= -1 && p <= 1);
        if (contents.count('\n') >= 2)
            QCOMPARE(fieldsOf(::parseSettings(contents + "x^y^1^1^1^1^1^\n")), fieldsOf(record));
    }
}

void TestSettings::writeThenReadFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Orvanel.ini");
    SettingsRecord record = sampleRecord();
    record.client.address = QByteArray("h\xe9\0st", 5);
    record.server.protocol = -1;

    writeSettingsFile(path, record);
    QCOMPARE(readRaw(path), ::formatSettings(record));
    QCOMPARE(fieldsOf(readSettingsFile(path)), fieldsOf(record));
}

void TestSettings::writeReplacesALongerFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Orvanel.ini");
    writeRaw(path, QByteArray(100000, 'z'));
    writeSettingsFile(path, sampleRecord());
    QCOMPARE(readRaw(path), sampleFile);
}

void TestSettings::readLargeFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArrayList>("expected");

    // Files are read in pieces; the line ends must be found across them.
    const QByteArray line2 = "0.0.0.0^6000^1^1^1^1^\r\n";
    for (int crAt : {65535, 65536, 131071, 131072}) {
        // Line 1 holds "<a...>^7" with its CR at byte crAt; "7" is an unclosed
        // field that keeps its character only if the CR before the LF stays.
        const QByteArray address(crAt - 2, 'a');
        QTest::addRow("CR LF at %d", crAt)
            << address + "^7\r\n" + line2
            << QByteArrayList{address,   "",     "",  "0", "0", "0", "0",
                              "0.0.0.0", "6000", "1", "1", "1", "1"};
    }
    const QByteArray longField(300000, 'b');
    QTest::newRow("long field") << longField + "^1^2^1^1^1^1^\r\n" + line2
                                << QByteArrayList{longField, "1",    "2", "1", "1", "1", "1",
                                                  "0.0.0.0", "6000", "1", "1", "1", "1"};
    QTest::newRow("long tail of line 1")
        << "a^1^2^1^1^1^1^" + QByteArray(300000, '^') + "\r\n" + line2
        << QByteArrayList{"a", "1", "2", "1", "1", "1", "1", "0.0.0.0", "6000", "1", "1", "1", "1"};
    QTest::newRow("long file after line 2")
        << sampleFile + QByteArray(4 << 20, '\n') << fieldsOf(sampleRecord());
}

void TestSettings::readLargeFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArrayList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Orvanel.ini");
    writeRaw(path, contents);
    QCOMPARE(fieldsOf(readSettingsFile(path)), expected);
    QCOMPARE(fieldsOf(::parseSettings(contents)), expected);
}

void TestSettings::fileFailures_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("relativePath"); // "" is the empty path itself
    QTest::addColumn<QString>("reason");

    // "file" is a regular file and "folder" a folder in the temporary folder.
    QTest::newRow("read missing file") << false << "missing.ini"
                                       << "File not found";
    QTest::newRow("read a folder") << false << "folder"
                                   << "File access denied";
    QTest::newRow("read under a file") << false << "file/x.ini"
                                       << "Invalid filename";
    QTest::newRow("read empty name") << false << ""
                                     << "Invalid filename";
    QTest::newRow("write into missing folder") << true << "missing/Orvanel.ini"
                                               << "File not found";
    QTest::newRow("write a folder") << true << "folder"
                                    << "File access denied";
    QTest::newRow("write under a file") << true << "file/x.ini"
                                        << "Invalid filename";
    QTest::newRow("write empty name") << true << ""
                                      << "Invalid filename";
    QTest::newRow("write name too long") << true << QString(5000, 'n') << "Invalid filename";
}

void TestSettings::fileFailures()
{
    QFETCH(bool, write);
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeRaw(dir.filePath("file"), sampleFile);
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = relativePath.isEmpty() ? QString() : dir.filePath(relativePath);

    if (write)
        QCOMPARE(failureOf([&] { writeSettingsFile(path, sampleRecord()); }), reason);
    else
        QCOMPARE(failureOf([&] { readSettingsFile(path); }), reason);
    QCOMPARE(readRaw(dir.filePath("file")), sampleFile);
}

// A real full file system: a small tmpfs mounted for the test and filled up.
void TestSettings::writeToAFullDiskKeepsTheOldFile()
{
    if (geteuid() != 0) QSKIP("mounting a small file system to fill up needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (mount("orvanel-test", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
    const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });

    const QString path = dir.filePath("Orvanel.ini");
    writeRaw(path, sampleFile);
    {
        QFile filler(dir.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    // More than the one page the old file holds: writing over the old file
    // in place would free that page, fill it and fail on the next.
    SettingsRecord changed = sampleRecord();
    changed.client.address = QByteArray(5000, 'a');

    QCOMPARE(failureOf([&] { writeSettingsFile(path, changed); }), "Disk full");
    QCOMPARE(readRaw(path), sampleFile);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
             (QStringList{"filler", "Orvanel.ini"}));
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
