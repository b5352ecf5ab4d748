// The captures folder as the window uses it and as running copies of the
// program share it: a start over the budget keeps both new captures and
// removes just what the budget needs; a second copy never removes the first
// one's live captures; a folder the user chose is used as they left it
// ("~" is the home folder, a shared folder keeps its mode and is told once);
// a folder that cannot be written is told once, not once per page.
#include "app/CaptureSettingsDialog.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureFormat.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime LongAgo(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());

// An old closed capture of `size` bytes, sparse past its header.
void writeOldCapture(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(CaptureFormat::header("Client", 0));
    QVERIFY(file.resize(size));
}

QStringList oldCaptures(const QString& folder, int count, qint64 size)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << CaptureFolder::newCapturePath(
            folder, i % 2 ? QStringLiteral("Server") : QStringLiteral("Client"),
            LongAgo.addSecs(60 * i));
        writeOldCapture(paths.last(), size);
    }
    return paths;
}

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The built program, started as a user starts it, with its settings and
// captures under home; ended with SIGTERM, as a session's end does.
class Copy
{
public:
    explicit Copy(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ORVANEL_PROGRAM), {});
    }
    ~Copy()
    {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(20000)) process.kill();
        process.waitForFinished(5000);
    }
    bool running() const { return process.state() == QProcess::Running; }

    QProcess process;
};

} // namespace

class TestFolderSharing : public QObject
{
    Q_OBJECT
private slots:
    void startOverTheBudgetKeepsTheNewCapturesAndJustEnough();
    void secondCopyNeverRemovesTheFirstsLiveCaptures();
    void chosenFolderIsUsedAsTheUserLeftIt();
    void folderThatCannotBeWrittenIsToldOnce();
};

// After long sessions the folder is over its budget: each start removes the
// oldest captures, just as many as the budget needs, and never the pages'
// new ones (each page prunes as it starts, on a pool thread).
void TestFolderSharing::startOverTheBudgetKeepsTheNewCapturesAndJustEnough()
{
    QTemporaryDir folder;
    const QString captures = folder.path() + QStringLiteral("/data/Orvanel/captures");
    QVERIFY(QDir().mkpath(captures));
    // 120 of 100 MiB against the 10 GiB budget: 102 fit beside the new ones.
    for (int start = 0; start < 5; ++start) {
        for (const QString& path : CaptureFolder::captures(captures))
            QVERIFY(QFile::remove(path));
        const QStringList old = oldCaptures(captures, 120, qint64(100) << 20);
        WindowFixture f(folder.path());
        TForm1& w = f.form();
        QThreadPool::globalInstance()->waitForDone();
        const QString client = w.PartsForTests().clientPage.capture().path();
        const QString server = w.PartsForTests().serverPage.capture().path();
        QVERIFY(w.PartsForTests().clientPage.capture().isOn() &&
                w.PartsForTests().serverPage.capture().isOn());
        QCOMPARE(CaptureFolder::captures(captures), old.mid(18) << client << server);
        w.close();
    }
}

// A second Orvanel started on the same folder, over its budget even without
// the old captures: it removes those, and leaves the first one's live
// captures, however big, to the first.
void TestFolderSharing::secondCopyNeverRemovesTheFirstsLiveCaptures()
{
    QTemporaryDir home;
    const QString captures = home.path() + QStringLiteral("/.local/share/Orvanel/captures");
    Copy first(home.path());
    QTRY_COMPARE_WITH_TIMEOUT(CaptureFolder::captures(captures).size(), qsizetype(2), 20000);
    const QStringList live = CaptureFolder::captures(captures);
    // As a long session leaves it: 11 GiB (sparse), past the budget alone.
    QVERIFY(QFile::resize(live.first(), qint64(11) << 30));
    const QStringList old = oldCaptures(captures, 3, qint64(2) << 30);

    Copy second(home.path());
    const auto secondsOwn = [&] {
        qsizetype count = 0;
        for (const QString& path : CaptureFolder::captures(captures))
            count += !live.contains(path) && !old.contains(path);
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(secondsOwn() == 2 && !QFileInfo::exists(old.last()), 20000);
    QVERIFY(first.running() && second.running());
    for (const QString& path : old)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString& path : live)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(QFileInfo(live.first()).size(), qint64(11) << 30);
}

// The folder typed as "~/shared", a folder the user shares with others
// (sticky, open to all): the captures go there, its mode stays, and that
// others can read it is said once, not per page nor at each Clear.
void TestFolderSharing::chosenFolderIsUsedAsTheUserLeftIt()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString shared = home.path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);

    WindowFixture f;
    TForm1& w = f.form();
    control<QAction>(w, "CaptureSettingsStr")->trigger();
    CaptureSettingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.findChild<CaptureSettingsDialog*>()) && dialog->isVisible());
    dialog->findChild<QLineEdit*>(QStringLiteral("CaptureFolder"))
        ->setText(QStringLiteral("~/shared"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

    QTRY_VERIFY(
        w.PartsForTests().clientPage.capture().path().startsWith(shared + QLatin1Char('/')));
    QVERIFY(w.PartsForTests().serverPage.capture().path().startsWith(shared + QLatin1Char('/')));
    QCOMPARE(modeOf(shared), mode_t(01777));
    QVERIFY(!QFileInfo::exists(f.folder() + QStringLiteral("/~")));
    const QStringList once{
        QStringLiteral("The capture folder %1 can be read by other users.").arg(shared)};
    QCOMPARE(f.dialogs().notices, once);
    control<QAction>(w, "ClearStr")->trigger();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(CaptureFolder::captures(shared).size(), qsizetype(3));
    QCOMPARE(f.dialogs().notices, once);
}

// A read-only file system under the captures folder (a real one, mounted
// for the test): both pages fail for the same cause, told once.
void TestFolderSharing::folderThatCannotBeWrittenIsToldOnce()
{
    if (geteuid() != 0) QSKIP("mounting a read-only file system needs root");
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkdir(data));
    const QByteArray mountPoint = QFile::encodeName(data);
    if (mount("orvanel-test", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
    const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });
    const QString captures = data + QStringLiteral("/Orvanel/captures");
    QVERIFY(QDir().mkpath(captures));
    QVERIFY(mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);

    WindowFixture f(folder.path());
    TForm1& w = f.form();
    QVERIFY(!w.PartsForTests().clientPage.capture().isOn() &&
            !w.PartsForTests().serverPage.capture().isOn());
    QCOMPARE(f.dialogs().notices,
             QStringList{QStringLiteral("Capture not started: The capture folder %1 cannot be "
                                        "written: Read-only file system.")
                             .arg(captures)});
    w.close();
}

QTEST_MAIN(TestFolderSharing)
#include "tst_foldersharing.moc"
