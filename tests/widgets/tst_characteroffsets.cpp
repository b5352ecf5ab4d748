// Character offsets kept up to date edit by edit must equal offsets worked
// out afresh, wherever the edits land and however they jump about.
#include "widgets/CharacterOffsets.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>

class TestCharacterOffsets : public QObject
{
    Q_OBJECT
private slots:
    void editsAgreeWithAFreshLayout_data();
    void editsAgreeWithAFreshLayout();
    void positionsFromX();
};

namespace {

QString sameAsFresh(const CharacterOffsets& kept, const QString& text, const QFont& font)
{
    CharacterOffsets fresh(font);
    fresh.reset(text);
    if (kept.count() != fresh.count())
        return QStringLiteral("%1 offsets, not %2").arg(kept.count()).arg(fresh.count());
    for (int i = 0; i <= fresh.count(); ++i) {
        if (std::abs(kept.x(i) - fresh.x(i)) > 1e-6)
            return QStringLiteral("x(%1) is %2, not %3").arg(i).arg(kept.x(i)).arg(fresh.x(i));
    }
    return {};
}

} // namespace

void TestCharacterOffsets::editsAgreeWithAFreshLayout_data()
{
    // How far the next edit lands from the last one: typing in one place,
    // a little way off, or anywhere.
    QTest::addColumn<int>("reach");
    QTest::newRow("one place") << 1;
    QTest::newRow("nearby") << 8;
    QTest::newRow("anywhere") << 1000;
}

void TestCharacterOffsets::editsAgreeWithAFreshLayout()
{
    QFETCH(int, reach);
    QFont font;
    font.setPixelSize(11);
    CharacterOffsets kept(font);
    // Wide and narrow letters, Cyrillic, a tab, a surrogate pair and a combining mark.
    const QStringList pieces{"W", "i", " ", "41 ", "\u0416", "\t", "\U0001F600", "e\u0301", "mm"};
    QString text = QStringLiteral("start");
    kept.reset(text);
    QRandomGenerator random(reach);
    int at = 0;
    for (int step = 0; step < 3000; ++step) {
        at = std::clamp(at + random.bounded(-reach, reach + 1), 0, int(text.size()));
        const int removed =
            random.bounded(4) == 0 ? std::min(random.bounded(1, 4), int(text.size()) - at) : 0;
        const QString inserted = text.size() > 300 && random.bounded(2)
                                     ? QString()
                                     : pieces[random.bounded(pieces.size())];
        text.replace(at, removed, inserted);
        kept.update(text, at, removed, int(inserted.size()));
        const QString fault = sameAsFresh(kept, text, font);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: ").arg(step) + fault));
    }
}

void TestCharacterOffsets::positionsFromX()
{
    QFont font;
    font.setPixelSize(11);
    CharacterOffsets offsets(font);
    offsets.reset(QStringLiteral("x"));
    offsets.update(QStringLiteral("Wix"), 0, 0, 2); // leaves a shift pending after the edit
    const double w = offsets.x(1), wi = offsets.x(2), end = offsets.width();
    QCOMPARE(offsets.nearestBoundary(-5), 0);
    QCOMPARE(offsets.nearestBoundary(w / 2 - 0.25), 0);
    QCOMPARE(offsets.nearestBoundary(w / 2 + 0.25), 1);
    QCOMPARE(offsets.nearestBoundary((wi + end) / 2 + 0.25), 3);
    QCOMPARE(offsets.nearestBoundary(end + 50), 3);
    QCOMPARE(offsets.characterAt(-5), 0);
    QCOMPARE(offsets.characterAt(wi + 0.25), 2);
    QCOMPARE(offsets.characterAt(end + 50), 2);
}

QTEST_MAIN(TestCharacterOffsets)
#include "tst_characteroffsets.moc"
