// Where captures live: the folder from the environment or the user's
// choice (a folder made here is private, one chosen keeps its mode, one of
// another user's is refused, links and "~" resolved); new names that sort by
// time and never collide; the budget, which removes the oldest of the user's
// idle captures and only as many as it needs, never a live capture (one a
// writer holds), never a file that is not a capture, one pruning at a time.
#include "capture/CaptureFolder.h"
#include "capture/CaptureFormat.h"
#include "capture/CaptureWriter.h"
#include "capture_fixture.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <fcntl.h>
#include <latch>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Another user, as the system has it for files nobody owns.
constexpr uid_t Nobody = 65534;

// lstat looks at a link itself and not at what it leads to. The mask keeps the sticky bit along
// with the permissions, so a shared folder gives 01777, and a path that cannot be read gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Changes a link itself and not its target, and sets the group to the same number. Giving a file
// away needs root's rights, so the tests that call this need them too.
void chownTo(const QString& path, uid_t uid)
{
    QVERIFY(::lchown(QFile::encodeName(path).constData(), uid, uid) == 0);
}

// A closed capture of `size` bytes (its end sparse): a header, then zeros.
void writeCapture(const QString& path, qint64 size)
{
    const QByteArray head = CaptureFormat::header("Client", 0);
    writeFile(path, head);
    // The size must cover the header, as truncate would otherwise cut into it and the file would
    // no longer pass for a capture.
    QVERIFY(size >= head.size());
    QVERIFY(::truncate(QFile::encodeName(path).constData(), off_t(size)) == 0);
}

// A fixed moment in UTC, so that the names made from it are the same on every machine and in every
// run.
const QDateTime T0(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());

// The minute may be negative: -10 gives a name from 23:50 on the day before. Only a name is chosen
// here, so it stays free until the caller makes the file.
QString nameAt(const QString& folder, int minute, const char* page = "Client")
{
    return CaptureFolder::newCapturePath(folder, QLatin1String(page), T0.addSecs(60 * minute));
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

class TestCaptureFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderComesFromTheEnvironment();
    void homeIsExpandedAtTheStart_data();
    void homeIsExpandedAtTheStart();
    void chosenFolderIsRespected_data();
    void chosenFolderIsRespected();
    void newNamesSortByTimeAndAreFree();
    void pruneRemovesOldestCapturesPastTheBudget();
    void pruneLeavesEverythingButTheUsersIdleCaptures();
    void prunesAtOnceRemoveOnlyWhatTheBudgetNeeds();
    void pruneKeepsItsPromisesOnRandomFolders();

private:
    // Shared by the tests, so each one makes a folder with its own name inside it.
    QTemporaryDir dir;
};

void TestCaptureFolder::folderComesFromTheEnvironment()
{
    // Saved first and put back at the end, because the environment belongs to the whole process
    // and other tests look up the home folder.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    qputenv("XDG_DATA_HOME", "/data/xdg");
    QCOMPARE(CaptureFolder::defaultPath(), QStringLiteral("/data/xdg/Orvanel/captures"));
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(CaptureFolder::defaultPath(),
             QStringLiteral("/home/someone/.local/share/Orvanel/captures"));
    // The XDG rules want an absolute path here and have a relative one ignored, so the result is
    // the same as with the variable unset.
    qputenv("XDG_DATA_HOME", "relative/is/ignored");
    QCOMPARE(CaptureFolder::defaultPath(),
             QStringLiteral("/home/someone/.local/share/Orvanel/captures"));
    qputenv("HOME", home);
    // qgetenv gives a null array for a variable that was not set, which differs from one set to
    // nothing. Each is put back as it was.
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

void TestCaptureFolder::homeIsExpandedAtTheStart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expanded"); // "HOME" stands for the home folder
    QTest::newRow("home alone") << "~"
                                << "HOME";
    QTest::newRow("in home") << "~/x/captures"
                             << "HOME/x/captures";
    QTest::newRow("another user's home, not ours") << "~bob/x"
                                                   << "~bob/x";
    QTest::newRow("not at the start") << "/data/~/x"
                                      << "/data/~/x";
    QTest::newRow("a name that starts so") << "~x"
                                           << "~x";
}

void TestCaptureFolder::homeIsExpandedAtTheStart()
{
    QFETCH(QString, typed);
    QFETCH(QString, expanded);
    // "HOME" in the expected text becomes the real home folder of whoever runs the test. The tilde
    // counts only when it stands alone or right before a slash, so the last three rows come back
    // unchanged.
    QCOMPARE(CaptureFolder::expandHome(typed),
             expanded.replace(QLatin1String("HOME"), QDir::homePath()));
}

void TestCaptureFolder::chosenFolderIsRespected_data()
{
    // The words are read by the test: the first says what to build, "own" or "other" whose it is,
    // and the last one is the mode in octal.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<mode_t>("modeAfter"); // of the folder the path leads to
    QTest::addColumn<QString>("error");    // empty: used; %1 the folder
    QTest::addColumn<bool>("notice");
    QTest::newRow("made here: private") << "missing" << mode_t(0700) << "" << false;
    QTest::newRow("own, private") << "own 0700" << mode_t(0700) << "" << false;
    QTest::newRow("own, open to all: kept, and told") << "own 0755" << mode_t(0755) << "" << true;
    QTest::newRow("own, shared and sticky: kept, and told")
        << "own 1777" << mode_t(01777) << "" << true;
    // Access for the group alone (0750) is already enough for the notice. The mode checked is that
    // of the folder behind the link.
    QTest::newRow("a link to an own folder") << "link own 0750" << mode_t(0750) << "" << true;
    QTest::newRow("another user's") << "other 1777" << mode_t(01777)
                                    << "The capture folder %1 belongs to another user." << false;
    QTest::newRow("a link to another user's")
        << "link other 0777" << mode_t(0777) << "The capture folder %1 belongs to another user."
        << false;
    // The folder does not exist yet, so the owner that counts is that of the folder it would be
    // made in. The message still names the folder that was asked for.
    QTest::newRow("missing, in another user's folder")
        << "missing in other 0755" << mode_t(0755)
        << "The capture folder %1 belongs to another user." << false;
    // The mode here is that of the outer folder, which must stay as it was although something was
    // made inside it.
    QTest::newRow("missing, in a folder all may write to")
        << "missing in other 1777" << mode_t(01777) << "" << false;
    QTest::newRow("a file in the way")
        << "file" << mode_t(0644) << "The capture folder %1 cannot be made." << false;
}

// The folder is used as the user left it: made private only when made here,
// and another user's folder, reached directly or through a link, is neither
// changed nor written to (not even by a pruning).
void TestCaptureFolder::chosenFolderIsRespected()
{
    QFETCH(QString, setup);
    QFETCH(mode_t, modeAfter);
    QFETCH(QString, error);
    QFETCH(bool, notice);
    // Each row has a root of its own, since the rows change owners and modes.
    QTemporaryDir root;
    const QString target = root.filePath("target");
    QString folder = target;
    const QStringList words = setup.split(QLatin1Char(' '));
    if (words[0] == QLatin1String("file")) {
        writeFile(target, "x");
        // Set outright, so that the mode compared later does not depend on the umask of the
        // process.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
        // A path that runs through a plain file, where no folder can be made.
        folder = target + QStringLiteral("/captures");
    } else if (words[0] != QLatin1String("missing")) {
        // mkdir is subject to the umask, so the mode is set in a second step. The last word is
        // read in octal: "1777" becomes 01777, sticky bit included.
        QVERIFY(QDir().mkdir(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), words.last().toUInt(nullptr, 8)) ==
                0);
        if (words.contains(QLatin1String("other"))) chownTo(target, Nobody);
        if (words[0] == QLatin1String("link")) {
            folder = root.filePath("chosen");
            QVERIFY(QFile::link(target, folder));
        }
    } else if (words.size() > 1) { // missing, in a folder of another user's
        QVERIFY(QDir().mkdir(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), words.last().toUInt(nullptr, 8)) ==
                0);
        chownTo(target, Nobody);
        folder = target + QStringLiteral("/deeper/captures");
    } else {
        // The parent is missing as well, so prepare() has to make both levels.
        folder = root.filePath("deeper/captures");
    }

    const CaptureFolder::Prepared prepared = CaptureFolder::prepare(folder);
    // The message names the folder as it was chosen, also when that is a link.
    QCOMPARE(prepared.error, error.isEmpty() ? QString() : error.arg(folder));
    QCOMPARE(prepared.ok, error.isEmpty());
    QCOMPARE(!prepared.notice.isEmpty(), notice);
    if (notice)
        QCOMPARE(prepared.notice,
                 QStringLiteral("The capture folder %1 can be read by other users.").arg(folder));
    // Only in the plain "missing" case is the new folder itself looked at. In the others it is the
    // target, because modeOf() on the link would give the link's own mode.
    const QString reached = setup == QLatin1String("missing") ? folder : target;
    QCOMPARE(modeOf(reached), modeAfter);
    // A folder that can be used is returned with its links resolved.
    if (prepared.ok) QCOMPARE(prepared.path, QFileInfo(folder).canonicalFilePath());
    // With a budget of nothing a pruning takes all it may, so this is the hardest test of a
    // refused folder. Hidden names are listed too, so that not even a small helper file may be
    // left behind.
    if (words.contains(QLatin1String("other")) && !prepared.ok) {
        CaptureFolder::prune(folder, 0);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(modeOf(target), modeAfter);
    }
}

void TestCaptureFolder::newNamesSortByTimeAndAreFree()
{
    const QString folder = dir.filePath("names");
    QVERIFY(CaptureFolder::prepare(folder).ok);
    const QDateTime t(QDate(2026, 12, 15), QTime(23, 59, 1, 123), QTimeZone::utc());
    const QString first = CaptureFolder::newCapturePath(folder, "Client", t);
    QCOMPARE(first, folder + "/Client-2026-12-15T23-59-01.123Z.orvcap");
    QVERIFY(CaptureFolder::isCaptureName(QFileInfo(first).fileName()));
    // A name is taken only once its file exists. Without this the next call would return the same
    // name again.
    writeCapture(first, 100);
    const QString second = CaptureFolder::newCapturePath(folder, "Client", t);
    QCOMPARE(second, folder + "/Client-2026-12-15T23-59-01.123Z-2.orvcap");
    QVERIFY(CaptureFolder::isCaptureName(QFileInfo(second).fileName()));
    // Local times are named in UTC.
    QCOMPARE(QFileInfo(CaptureFolder::newCapturePath(folder, "Server", t.toOffsetFromUtc(3600)))
                 .fileName(),
             QStringLiteral("Server-2026-12-15T23-59-01.123Z.orvcap"));
    writeCapture(second, 100);
    // One millisecond earlier, and of the other page: it must come before the first Client capture
    // although "Server" sorts after "Client" in the alphabet.
    writeCapture(CaptureFolder::newCapturePath(folder, "Server", t.addMSecs(-1)), 100);
    writeCapture(CaptureFolder::newCapturePath(folder, "Client", t.addDays(-400)), 100);
    // The order is by time and then by number. Comparing the plain names would put "-2.orvcap"
    // before ".orvcap", since '-' comes before '.', and second would wrongly come ahead of first.
    QCOMPARE(CaptureFolder::captures(folder),
             (QStringList{folder + "/Client-2025-11-10T23-59-01.123Z.orvcap",
                          folder + "/Server-2026-12-15T23-59-01.122Z.orvcap", first, second}));
}

void TestCaptureFolder::pruneRemovesOldestCapturesPastTheBudget()
{
    const QString folder = dir.filePath("prune");
    QVERIFY(CaptureFolder::prepare(folder).ok);
    QStringList paths; // oldest first, 1000 bytes each
    for (int i = 0; i < 6; ++i) {
        // The pages alternate, so "oldest" must hold across both and not for each page alone.
        paths << nameAt(folder, i, i % 2 ? "Server" : "Client");
        writeCapture(paths.last(), 1000);
    }
    // Six files of 1000 bytes are exactly the budget, and a folder that just fits loses nothing.
    QCOMPARE(CaptureFolder::prune(folder, 6000), QStringList());
    // From 6000 bytes, one removal leaves 5000, still above 4500, and the second leaves 4000. The
    // pruning stops there.
    QCOMPARE(CaptureFolder::prune(folder, 4500), (QStringList{paths[0], paths[1]}));
    QCOMPARE(CaptureFolder::captures(folder), paths.mid(2));
    // 4000 bytes are left, and three removals bring the folder to exactly 1000, which is within
    // the budget.
    QCOMPARE(CaptureFolder::prune(folder, 1000), (QStringList{paths[2], paths[3], paths[4]}));
    QCOMPARE(CaptureFolder::captures(folder), QStringList{paths[5]});
}

// A folder the user shares with other files and other people: with a budget
// of nothing, only the user's own idle captures go.
void TestCaptureFolder::pruneLeavesEverythingButTheUsersIdleCaptures()
{
    const QString folder = dir.filePath("shared");
    QVERIFY(CaptureFolder::prepare(folder).ok);
    // Minutes 0 and 9 lie on either side of the files made below with minutes 1 to 8 in their
    // names, so the pruning must pass over all of those to reach the second.
    const QString idle = nameAt(folder, 0), idleToo = nameAt(folder, 9, "Server");
    writeCapture(idle, 4096);
    writeCapture(idleToo, 4096);
    // Live: this copy's writer at an old name, so the budget would take it first.
    const QString live = nameAt(folder, -10, "Server");
    // The writer stays open during the first pruning, and that alone is what keeps this file.
    CaptureWriter writer(live, "Server", 0);
    QVERIFY2(!writer.stopped(), qPrintable(writer.stopMessage()));
    QStringList kept{live};
    // Notes the path for the check after the pruning and returns it, so that making a file and
    // expecting it to stay are one step.
    const auto keep = [&](const QString& name) {
        kept << QDir(folder).filePath(name);
        return kept.last();
    };
    writeFile(keep("report.orvcap"), "a report that is not a capture!!!"); // 33 bytes
    // This file and the next two have a proper header and differ from a capture only in their
    // names: a leading dot, an ending after ".orvcap", and a page other than Client or Server.
    writeCapture(keep(".Client-2026-01-01T00-01-00.000Z.orvcap"), 2048);   // hidden
    writeCapture(keep("Client-2026-01-01T00-02-00.000Z.orvcap.bak"), 2048);
    writeCapture(keep("notes-2026-01-01T00-03-00.000Z.orvcap"), 2048);
    // The reverse case: the name is right but the content has no header.
    writeFile(keep("Client-2026-01-01T00-04-00.000Z.orvcap"), "no header, only a capture's name");
    const QString others = keep("Server-2026-01-01T00-05-00.000Z.orvcap");
    writeCapture(others, qint64(2) << 30); // another user's, 2 GB (sparse)
    chownTo(others, Nobody);
    const QString outside = dir.filePath("outside-capture.orvcap");
    writeCapture(outside, 2048);
    // Neither the link nor the capture it leads to may go, though the link's name is that of a
    // capture.
    QVERIFY(QFile::link(outside, keep("Client-2026-01-01T00-06-00.000Z.orvcap")));
    QVERIFY(QDir().mkdir(keep("Client-2026-01-01T00-07-00.000Z.orvcap")));
    // Opening a fifo for reading normally waits until somebody writes to it, so a pruning that
    // opened this one that way to look for a header would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(keep("Client-2026-01-01T00-08-00.000Z.orvcap")).constData(),
                     0600) == 0);

    QCOMPARE(CaptureFolder::prune(folder, 0), (QStringList{idle, idleToo}));
    // exists() follows a link to its target, so isSymLink() is asked as well, to find the link
    // whatever became of the target.
    for (const QString& path : kept)
        QVERIFY2(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), qPrintable(path));
    QVERIFY(QFileInfo::exists(outside));
    QCOMPARE(sizeOf(others), qint64(2) << 30);
    // The live capture is listed although it may not be pruned. The files that only look like
    // captures, and the other user's, are not.
    QCOMPARE(CaptureFolder::captures(folder), QStringList{live});

    // Closed, it is idle like any other.
    writer.close();
    QCOMPARE(CaptureFolder::prune(folder, 0), QStringList{live});
}

// Each page prunes as its capture starts, on a pool thread: prunings at the
// same moment take together what one alone would, oldest first.
void TestCaptureFolder::prunesAtOnceRemoveOnlyWhatTheBudgetNeeds()
{
    // Whether prunings get in each other's way depends on timing, so it is tried several times,
    // each round in a fresh folder.
    for (int round = 0; round < 5; ++round) {
        const QString folder = dir.filePath(QStringLiteral("together%1").arg(round));
        QVERIFY(CaptureFolder::prepare(folder).ok);
        QStringList paths;
        // 600 files of 10000 bytes are 6000000 bytes. The budget of 1020000 has room for 102 of
        // them, so exactly the 498 oldest must go, however the three prunings share the work.
        for (int i = 0; i < 600; ++i) {
            paths << nameAt(folder, i);
            writeCapture(paths.last(), 10000);
        }
        // Holds the three threads until all have started, so that the prunings really overlap.
        std::latch ready(3);
        std::vector<std::thread> pages;
        for (int page = 0; page < 3; ++page)
            pages.emplace_back([&] {
                ready.arrive_and_wait();
                CaptureFolder::prune(folder, 1020000);
            });
        // The threads use the latch and the folder by reference, so they must be finished before
        // the round ends.
        for (std::thread& page : pages)
            page.join();
        QCOMPARE(CaptureFolder::captures(folder), paths.mid(498));
    }
}

// Random folders: whatever they hold and whichever captures are live, the
// pruning removes only the user's idle captures, the oldest of them, and
// stops once the folder is within the budget (or nothing more may go).
void TestCaptureFolder::pruneKeepsItsPromisesOnRandomFolders()
{
    // A fixed seed gives the same folders in every run, so that a failure can be repeated.
    QRandomGenerator random(20270104);
    // KindCount is no kind of file but the bound for drawing one.
    enum Kind { Idle, Live, Foreign, NoHeader, OtherName, Link, Fifo, Folder, KindCount };
    for (int round = 0; round < 150; ++round) {
        const QString folder = dir.filePath(QStringLiteral("random%1").arg(round));
        QVERIFY(CaptureFolder::prepare(folder).ok);
        struct File
        {
            QString path;
            Kind kind;
            qint64 size;
        };
        std::vector<File> files;
        // Keeps the writers open until the round ends. Destroyed earlier, they would leave their
        // captures idle.
        std::vector<std::unique_ptr<CaptureWriter>> writers;
        // Between 0 and 13 files, so an empty folder comes up too.
        const int count = random.bounded(14);
        for (int i = 0; i < count; ++i) {
            const Kind kind = Kind(random.bounded(int(KindCount)));
            // Random times, some shared (then "-2", "-3" names).
            QString path =
                nameAt(folder, random.bounded(6), random.bounded(2) ? "Client" : "Server");
            // Never smaller than a header, as writeCapture() requires. Up to 4999 bytes are added
            // to it.
            const qint64 size = CaptureFormat::header("Client", 0).size() + random.bounded(5000);
            switch (kind) {
            case Idle:
                writeCapture(path, size);
                break;
            case Live:
                writers.push_back(std::make_unique<CaptureWriter>(path, "Client", 0));
                QVERIFY(!writers.back()->stopped());
                break;
            case Foreign:
                writeCapture(path, size);
                chownTo(path, Nobody);
                break;
            case NoHeader:
                // Fewer than 100 bytes, perhaps none, under a capture's proper name.
                writeFile(path, QByteArray(int(random.bounded(100)), 'x'));
                break;
            case OtherName:
                // Three fixed names, and one that spoils a proper name with an "x" in front.
                path = QDir(folder).filePath(
                    QStringList{"report.orvcap", ".hidden.orvcap", "Client-old.orvcap",
                                "x" + QFileInfo(path).fileName()}[random.bounded(4)]);
                // The fixed names can be drawn twice. The second is skipped and not noted, or one
                // file would be counted as two.
                if (QFileInfo::exists(path)) continue;
                writeCapture(path, size);
                break;
            case Link:
                // The target lies outside the pruned folder, and round and number give each one a
                // name of its own.
                writeCapture(dir.filePath(QStringLiteral("target%1-%2").arg(round).arg(i)), size);
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("target%1-%2").arg(round).arg(i)),
                                    path));
                break;
            case Fifo:
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
                break;
            case Folder:
                QVERIFY(QDir().mkdir(path));
                break;
            case KindCount:
                break;
            }
            // The size drawn above does not apply to a live capture, so the file is measured as
            // the writer made it.
            files.push_back({path, kind, kind == Live ? sizeOf(path) : size});
        }
        qint64 ours = 0;
        // Only the user's own captures count towards the budget, the live ones included, although
        // those cannot be removed to meet it.
        for (const File& f : files)
            if (f.kind == Idle || f.kind == Live) ours += f.size;
        // Anything from 0 to the full size, both included: from a folder that must give up all it
        // can to one that just fits.
        const qint64 budget = random.bounded(ours + 1);
        // Taken before the pruning, in the order captures() gives, which is oldest first.
        const QStringList idleBefore = [&] {
            QStringList idle;
            for (const QString& path : CaptureFolder::captures(folder))
                for (const File& f : files)
                    if (f.path == path && f.kind == Idle) idle << path;
            return idle;
        }();

        const QStringList removed = CaptureFolder::prune(folder, budget);

        qint64 left = 0;
        for (const File& f : files) {
            const bool there = QFileInfo(f.path).exists() || QFileInfo(f.path).isSymLink();
            if (f.kind != Idle)
                QVERIFY2(there, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(f.path)));
            // The returned list must match the disk both ways: what it names is gone, and what it
            // does not name is still there.
            QCOMPARE(there, !removed.contains(f.path));
            if (there && (f.kind == Idle || f.kind == Live)) left += f.size;
        }
        // The oldest idle captures, and only as many as the budget needs.
        QCOMPARE(removed, idleBefore.mid(0, removed.size()));
        // While idle captures remain the budget must be met. Once all are gone, the live ones
        // alone may still be above it.
        if (removed.size() < idleBefore.size()) QVERIFY(left <= budget);
        if (!removed.isEmpty()) {
            qint64 lastSize = 0;
            for (const File& f : files)
                if (f.path == removed.last()) lastSize = f.size;
            // Putting the last removed file back must go over the budget, or it was removed for
            // nothing. With 3000 bytes left, a last file of 1500 and a budget of 4000, the sum of
            // 4500 shows that it had to go.
            QVERIFY2(left + lastSize > budget, qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }
}

QTEST_GUILESS_MAIN(TestCaptureFolder)
#include "tst_capturefolder.moc"
