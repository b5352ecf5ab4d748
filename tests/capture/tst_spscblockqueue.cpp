// The capture's queue from the page's thread to the writer's: everything
// pushed comes out once, in order, while both threads run at once, across
// many block boundaries and block reuses; what is left at the end is freed.
#include "capture/SpscBlockQueue.h"

#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

class TestSpscBlockQueue : public QObject
{
    Q_OBJECT
private slots:
    void itemsArriveOnceInOrderWhileBothRun_data();
    void itemsArriveOnceInOrderWhileBothRun();
    void itemsLeftAreFreedWithTheQueue();
};

void TestSpscBlockQueue::itemsArriveOnceInOrderWhileBothRun_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("within one block") << 3;
    QTest::newRow("one block exactly") << 4;
    QTest::newRow("many blocks, reused") << 400000;
}

void TestSpscBlockQueue::itemsArriveOnceInOrderWhileBothRun()
{
    QFETCH(int, count);
    // Small blocks, so that the producer moves on and takes spare ones
    // back often while the consumer reads.
    SpscBlockQueue<std::unique_ptr<int>, 4> queue;
    std::atomic<bool> done{false};
    int next = 0;
    bool inOrder = true;
    std::thread consumer([&] {
        const auto take = [&](std::unique_ptr<int>& item) {
            inOrder = inOrder && item && *item == next;
            item.reset();
            ++next;
        };
        while (!done.load(std::memory_order_acquire))
            queue.drain(take);
        queue.drain(take);
    });
    for (int i = 0; i < count; ++i)
        queue.push(std::make_unique<int>(i));
    done.store(true, std::memory_order_release);
    consumer.join();
    QVERIFY(inOrder);
    QCOMPARE(next, count);
}

void TestSpscBlockQueue::itemsLeftAreFreedWithTheQueue()
{
    auto alive = std::make_shared<int>(0);
    {
        SpscBlockQueue<std::shared_ptr<int>, 4> queue;
        for (int i = 0; i < 10; ++i)
            queue.push(std::shared_ptr<int>(alive));
        queue.drain([](std::shared_ptr<int>& item) { item.reset(); });
        for (int i = 0; i < 7; ++i)
            queue.push(std::shared_ptr<int>(alive));
        QCOMPARE(alive.use_count(), 8L);
    }
    QCOMPARE(alive.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TestSpscBlockQueue)
#include "tst_spscblockqueue.moc"
