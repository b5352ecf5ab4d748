// A map of a file cut underneath: a watched map reads zeros past the cut and
// says so, one beside it is not marked, and a fault in a map nobody watches
// still ends the process by SIGBUS.
#include "capture/MappingGuard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const size_t Page = size_t(sysconf(_SC_PAGESIZE));

// A file of three pages of 'x', mapped whole; null when it cannot be.
const char* mapThreePages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(qsizetype(3 * Page), 'x')) < 0)
        return nullptr;
    file.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* map = ::mmap(nullptr, 3 * Page, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<const char*>(map);
}

bool cutToOnePage(const QString& path)
{
    return ::truncate(QFile::encodeName(path).constData(), off_t(Page)) == 0;
}

} // namespace

class TestMappingGuard : public QObject
{
    Q_OBJECT

private slots:
    // First: the child must be the one to set the handler.
    void faultOutsideWatchedMapsStillEndsTheProcess();
    void watchedMapReadsZerosPastTheCut();

private:
    QTemporaryDir dir;
};

void TestMappingGuard::watchedMapReadsZerosPastTheCut()
{
    const QString cut = dir.filePath(QStringLiteral("cut"));
    const QString whole = dir.filePath(QStringLiteral("whole"));
    const char* map = mapThreePages(cut);
    const char* other = mapThreePages(whole);
    QVERIFY(map && other);
    {
        MappingGuard guard(map, 3 * Page);
        MappingGuard otherGuard(other, 3 * Page);
        QVERIFY(cutToOnePage(cut));
        QCOMPARE(map[0], 'x');
        QVERIFY(!guard.damaged());
        const volatile char* past = map + 2 * Page + 5;
        QCOMPARE(*past, '\0');
        QVERIFY(guard.damaged());
        QCOMPARE(map[Page - 1], 'x'); // before the cut, as it was
        QCOMPARE(other[2 * Page], 'x');
        QVERIFY(!otherGuard.damaged());
    }
    ::munmap(const_cast<char*>(map), 3 * Page);
    ::munmap(const_cast<char*>(other), 3 * Page);
}

// In a child with no handler but ours: a read past the cut of the watched
// map goes on (it says so through a pipe), the same read in a map nobody
// watches ends it by SIGBUS.
void TestMappingGuard::faultOutsideWatchedMapsStillEndsTheProcess()
{
    const QString watchedPath = dir.filePath(QStringLiteral("watched"));
    const QString unwatchedPath = dir.filePath(QStringLiteral("unwatched"));
    const char* watched = mapThreePages(watchedPath);
    const char* unwatched = mapThreePages(unwatchedPath);
    QVERIFY(watched && unwatched);
    QVERIFY(cutToOnePage(watchedPath) && cutToOnePage(unwatchedPath));
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::signal(SIGBUS, SIG_DFL); // not the test framework's report
        MappingGuard guard(watched, 3 * Page);
        const volatile char* past = watched + 2 * Page;
        const char survived = *past == 0 && guard.damaged() ? 'y' : 'n';
        if (::write(pipeEnds[1], &survived, 1) != 1) _exit(2);
        past = unwatched + 2 * Page;
        _exit(*past == 0 ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char survived = 0;
    const ssize_t got = ::read(pipeEnds[0], &survived, 1);
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(got, ssize_t(1));
    QCOMPARE(survived, 'y');
    QVERIFY2(WIFSIGNALED(status), "the process read on past a fault");
    QCOMPARE(WTERMSIG(status), SIGBUS);
    ::munmap(const_cast<char*>(watched), 3 * Page);
    ::munmap(const_cast<char*>(unwatched), 3 * Page);
}

QTEST_GUILESS_MAIN(TestMappingGuard)
#include "tst_mappingguard.moc"
