// Where captures live: the folder from the environment, made private; new
// names that sort by time and never collide; the oldest captures removed
// past a budget, never one in use and never a file that is not a capture.
#include "CaptureFolder.h"
#include "capture_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <sys/stat.h>

class TestCaptureFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderComesFromTheEnvironment();
    void folderIsMadePrivate();
    void newNamesSortByTimeAndAreFree();
    void pruneRemovesOldestCapturesPastTheBudget();

private:
    QTemporaryDir dir;
};

void TestCaptureFolder::folderComesFromTheEnvironment()
{
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    qputenv("XDG_DATA_HOME", "/data/xdg");
    QCOMPARE(CaptureFolder::defaultPath(), QStringLiteral("/data/xdg/Orvanel/captures"));
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(CaptureFolder::defaultPath(),
             QStringLiteral("/home/someone/.local/share/Orvanel/captures"));
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    QCOMPARE(CaptureFolder::defaultPath(),
             QStringLiteral("/home/someone/.local/share/Orvanel/captures"));
    qputenv("HOME", home);
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

void TestCaptureFolder::folderIsMadePrivate()
{
    const QString folder = dir.filePath("share/Orvanel/captures");
    QString error;
    QVERIFY(CaptureFolder::prepare(folder, &error));
    struct stat st{};
    QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    // One that was there, open to all, is made private too.
    QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(CaptureFolder::prepare(folder, &error));
    QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));

    writeFile(dir.filePath("a-file"), "x");
    QVERIFY(!CaptureFolder::prepare(dir.filePath("a-file/captures"), &error));
    QCOMPARE(error, QStringLiteral("The capture folder %1 cannot be made.")
                        .arg(dir.filePath("a-file/captures")));
}

void TestCaptureFolder::newNamesSortByTimeAndAreFree()
{
    const QString folder = dir.filePath("names");
    QVERIFY(CaptureFolder::prepare(folder, nullptr));
    const QDateTime t(QDate(2026, 12, 15), QTime(23, 59, 1, 123), QTimeZone::utc());
    const QString first = CaptureFolder::newCapturePath(folder, "Client", t);
    QCOMPARE(first, folder + "/Client-2026-12-15T23-59-01.123Z.orvcap");
    writeFile(first, "");
    const QString second = CaptureFolder::newCapturePath(folder, "Client", t);
    QCOMPARE(second, folder + "/Client-2026-12-15T23-59-01.123Z-2.orvcap");
    // Local times are named in UTC.
    QCOMPARE(QFileInfo(CaptureFolder::newCapturePath(folder, "Server", t.toOffsetFromUtc(3600)))
                 .fileName(),
             QStringLiteral("Server-2026-12-15T23-59-01.123Z.orvcap"));
    writeFile(second, "");
    writeFile(CaptureFolder::newCapturePath(folder, "Server", t.addMSecs(-1)), "");
    writeFile(CaptureFolder::newCapturePath(folder, "Client", t.addDays(-400)), "");
    QCOMPARE(CaptureFolder::captures(folder),
             (QStringList{folder + "/Client-2025-11-10T23-59-01.123Z.orvcap",
                          folder + "/Server-2026-12-15T23-59-01.122Z.orvcap", first, second}));
}

void TestCaptureFolder::pruneRemovesOldestCapturesPastTheBudget()
{
    const QString folder = dir.filePath("prune");
    QVERIFY(CaptureFolder::prepare(folder, nullptr));
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    QStringList paths; // oldest first, 1000 bytes each
    for (int i = 0; i < 6; ++i) {
        paths << CaptureFolder::newCapturePath(folder, i % 2 ? "Server" : "Client",
                                               t0.addSecs(60 * i));
        writeFile(paths.last(), QByteArray(1000, 'c'));
    }
    writeFile(folder + "/notes.txt", QByteArray(100000, 'n'));
    writeFile(folder + "/Client-old.orvcap.bak", QByteArray(100000, 'n'));
    QVERIFY(QDir(folder).mkdir("sub.orvcap"));

    QCOMPARE(CaptureFolder::prune(folder, 6000, {}), QStringList());
    // The oldest is in use: the two after it go.
    QCOMPARE(CaptureFolder::prune(folder, 4000, {paths[0]}), (QStringList{paths[1], paths[2]}));
    QCOMPARE(CaptureFolder::captures(folder), (QStringList{paths[0], paths[3], paths[4], paths[5]}));
    QCOMPARE(CaptureFolder::prune(folder, 0, {paths[5]}), (QStringList{paths[0], paths[3], paths[4]}));
    QVERIFY(QFile::exists(folder + "/notes.txt"));
    QVERIFY(QFile::exists(folder + "/Client-old.orvcap.bak"));
    QVERIFY(QFileInfo(folder + "/sub.orvcap").isDir());
}

QTEST_GUILESS_MAIN(TestCaptureFolder)
#include "tst_capturefolder.moc"
