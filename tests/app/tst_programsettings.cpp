// The built program itself, copied where a user has it (an installed prefix
// or an unpacked folder) and started from another folder: where it keeps
// "Orvanel.ini", and that the next start reads it back. It is closed as a
// session's end (SIGTERM) or Ctrl+C in its terminal (SIGINT) closes it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QByteArray Seed = "10.9.9.9^5000^0^1^1^0^0^\n127.0.0.1^6000^1^1^0^1^\n";
const QByteArray SeedAsWritten =
    "10.9.9.9^5000^0^1^1^0^0^\r\n127.0.0.1^6000^1^1^0^1^\r\n\r\n\r\n\r\n\r\n";
const QByteArray Marker = "10.8.8.8^7^0^0^0^0^1^\n0.0.0.0^8^0^0^0^0^\n";
const QByteArray MarkerAsWritten =
    "10.8.8.8^7^0^0^0^0^1^\r\n0.0.0.0^8^0^0^0^0^\r\n\r\n\r\n\r\n\r\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Whether the process catches the signal yet: until it does, the signal
// would end it without a close.
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (signal - 1));
    return false;
}

// A temporary world: the user's home and configuration folder, the folder
// the program is started from, and where its copy sits.
class World
{
public:
    explicit World(bool installed)
    {
        const QDir root(temporary.path());
        home = root.filePath(QStringLiteral("home"));
        config = root.filePath(QStringLiteral("config"));
        start = root.filePath(QStringLiteral("start"));
        // As `cmake --install` and the package lay it out, or a plain folder.
        programFolder = installed ? root.filePath(QStringLiteral("prefix/bin"))
                                  : root.filePath(QStringLiteral("unpacked"));
        for (const QString& folder : {home, config, start, programFolder})
            root.mkpath(folder);
        if (installed) {
            const QString applications = root.filePath(QStringLiteral("prefix/share/applications"));
            root.mkpath(applications);
            QFile::copy(QStringLiteral(ORVANEL_DESKTOP_ENTRY),
                        QDir(applications).filePath(QStringLiteral("Orvanel.desktop")));
        }
        QFile::copy(QStringLiteral(ORVANEL_PROGRAM), program());
    }

    QString program() const { return QDir(programFolder).filePath(QStringLiteral("Orvanel")); }
    QString fileIn(const QString& place) const
    {
        const QString folder = place == QLatin1String("start")     ? start
                               : place == QLatin1String("program") ? programFolder
                                                                   : config + "/Orvanel";
        return QDir(folder).filePath(QStringLiteral("Orvanel.ini"));
    }

    // Starts the program from the start folder and, once it is up, ends it
    // with the signal a session's end (SIGTERM) or Ctrl+C (SIGINT) sends.
    bool runAndClose(int signal = SIGTERM, const QStringList& arguments = {}) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(start);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), arguments);
        if (!process.waitForStarted(10000)) return false;
        const qint64 pid = process.processId();
        if (!QTest::qWaitFor([&] { return catches(pid, signal); }, 20000)) return false;
        ::kill(pid_t(pid), signal);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir temporary;
    QString home, config, start, programFolder;
};

} // namespace

class TestProgramSettings : public QObject
{
    Q_OBJECT
private slots:
    void keptWhereTheyBelongAndReadBack_data();
    void keptWhereTheyBelongAndReadBack();
    void aStartFolderThatCannotBeWrittenLeavesThemInTheProgramsPlace();
    void aSignalEndsTheProgramWhileABoxIsOpen();
};

void TestProgramSettings::keptWhereTheyBelongAndReadBack_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("startFolderHoldsAFile");
    QTest::addColumn<QString>("place"); // where the file is written

    QTest::newRow("unpacked, started elsewhere") << false << false << "program";
    QTest::newRow("unpacked, started from a folder with its file") << false << true << "start";
    QTest::newRow("installed, started elsewhere") << true << false << "config";
    QTest::newRow("installed, started from a folder with a file") << true << true << "config";
}

void TestProgramSettings::keptWhereTheyBelongAndReadBack()
{
    QFETCH(bool, installed);
    QFETCH(bool, startFolderHoldsAFile);
    QFETCH(QString, place);
    const World world(installed);
    QVERIFY(world.temporary.isValid());
    if (startFolderHoldsAFile) writeFile(world.fileIn(QStringLiteral("start")), Seed);

    QVERIFY(world.runAndClose());
    const QString written = world.fileIn(place);
    // An unpacked copy reads the start folder's file and writes it back; an
    // installed one keeps to the user's folder.
    if (startFolderHoldsAFile)
        QCOMPARE(readFile(written) == SeedAsWritten, !installed);
    else
        QVERIFY(QFile::exists(written));
    for (const QString& other : {"start", "program", "config"}) {
        if (other == place) continue;
        const bool seeded = other == QLatin1String("start") && startFolderHoldsAFile;
        QCOMPARE(readFile(world.fileIn(other)), seeded ? Seed : QByteArray("(none)"));
    }
    if (installed)
        QCOMPARE(QDir(world.programFolder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Orvanel"});

    // The next start from the same folder reads that file and writes it back there.
    writeFile(written, Marker);
    QVERIFY(world.runAndClose(SIGINT));
    QCOMPARE(readFile(written), MarkerAsWritten);
}

// A start folder whose file can be read but not replaced (a read-only mount):
// what was read goes to the program's own place, and the folder stays as it was.
void TestProgramSettings::aStartFolderThatCannotBeWrittenLeavesThemInTheProgramsPlace()
{
    if (geteuid() != 0) QSKIP("a read-only mount for the start folder needs root");
    const World world(false);
    QVERIFY(world.temporary.isValid());
    const QByteArray start = QFile::encodeName(world.start);
    if (mount("orvanel-test", start.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
    const auto unmount = qScopeGuard([&] { umount2(start.constData(), MNT_DETACH); });
    writeFile(world.fileIn(QStringLiteral("start")), Seed);
    QCOMPARE(mount("orvanel-test", start.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);

    QVERIFY(world.runAndClose());
    QCOMPARE(readFile(world.fileIn(QStringLiteral("program"))), SeedAsWritten);
    QCOMPARE(readFile(world.fileIn(QStringLiteral("start"))), Seed);
    QCOMPARE(QDir(world.start).entryList(QDir::Files | QDir::Hidden), QStringList{"Orvanel.ini"});
    QVERIFY(!QFile::exists(world.fileIn(QStringLiteral("config"))));
}

// A capture that cannot be opened holds the error box open from the start;
// the signal still ends the program, its settings written as at any close.
void TestProgramSettings::aSignalEndsTheProgramWhileABoxIsOpen()
{
    const World world(false);
    QVERIFY(world.temporary.isValid());
    const QString missing = QDir(world.start).filePath(QStringLiteral("missing.orvcap"));
    QVERIFY(world.runAndClose(SIGTERM, {missing}));
    QVERIFY(QFile::exists(world.fileIn(QStringLiteral("program"))));
}

QTEST_GUILESS_MAIN(TestProgramSettings)
#include "tst_programsettings.moc"
