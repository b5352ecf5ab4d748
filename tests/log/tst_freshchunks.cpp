// The reserve of backed chunks: what it hands out is whole and never handed
// out twice, whether it was prepared ahead or made on the spot, and
// it goes away cleanly while its thread is at work.
#include "log/FreshChunks.h"

#include <QSet>
#include <QTest>
#include <cstring>

class TestFreshChunks : public QObject
{
    Q_OBJECT

private slots:
    void chunksAreWholeAndOwned_data();
    void chunksAreWholeAndOwned();
    void preparesAheadAfterFirstTake();
    void givenBackChunksAreUsedAgain();
    void destroyedWhilePreparing();
};

void TestFreshChunks::chunksAreWholeAndOwned_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("ahead");
    QTest::newRow("small, made on the spot") << qint64(64 << 10) << 0;
    QTest::newRow("small, prepared ahead") << qint64(64 << 10) << 2;
    QTest::newRow("mapped, prepared ahead") << qint64(2 << 20) << 2;
}

void TestFreshChunks::chunksAreWholeAndOwned()
{
    QFETCH(qint64, size);
    QFETCH(int, ahead);
    FreshChunks reserve(size, ahead);
    QCOMPARE(reserve.chunkSize(), size);
    std::vector<ChunkMemory::Chunk> taken;
    QSet<const char*> seen;
    for (int i = 0; i < 12; ++i) {
        ChunkMemory::Chunk chunk = reserve.take();
        QVERIFY(chunk);
        QCOMPARE(chunk.get_deleter().bytes, size);
        QVERIFY(!seen.contains(chunk.get()));
        seen.insert(chunk.get());
        // Written to its last byte: a chunk handed out twice would show it.
        std::memset(chunk.get(), 'a' + i, size_t(size));
        taken.push_back(std::move(chunk));
    }
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(taken[size_t(i)].get()[0], char('a' + i));
        QCOMPARE(taken[size_t(i)].get()[size - 1], char('a' + i));
    }
}

void TestFreshChunks::preparesAheadAfterFirstTake()
{
    FreshChunks reserve(256 << 10, 3);
    QCOMPARE(reserve.ready(), 0); // nothing is kept before the first use
    ChunkMemory::Chunk first = reserve.take();
    QTRY_COMPARE(reserve.ready(), 3);
    ChunkMemory::Chunk second = reserve.take();
    QVERIFY(second);
    QTRY_COMPARE(reserve.ready(), 3); // refilled, never past its count
}

void TestFreshChunks::givenBackChunksAreUsedAgain()
{
    FreshChunks reserve(256 << 10, 1);
    ChunkMemory::Chunk a = reserve.take();
    QTRY_COMPARE(reserve.ready(), 1);
    ChunkMemory::Chunk b = reserve.take();
    ChunkMemory::Chunk c = reserve.take();
    QTRY_COMPARE(reserve.ready(), 1);
    const char* kept = b.get();
    reserve.giveBack(std::move(b));
    QCOMPARE(reserve.ready(), 2);
    reserve.giveBack(std::move(c)); // past twice its count: freed
    QCOMPARE(reserve.ready(), 2);
    reserve.giveBack(ChunkMemory::allocate(64 << 10)); // another size is never kept
    QCOMPARE(reserve.ready(), 2);
    ChunkMemory::Chunk again = reserve.take();
    QCOMPARE(again.get(), kept); // the backed one comes first
    std::memset(again.get(), 'x', 256 << 10);
}

void TestFreshChunks::destroyedWhilePreparing()
{
    for (int round = 0; round < 20; ++round) {
        FreshChunks reserve(4 << 20, 4);
        QVERIFY(reserve.take());
    } // the thread is stopped and joined, and the prepared chunks given back
}

QTEST_GUILESS_MAIN(TestFreshChunks)
#include "tst_freshchunks.moc"
