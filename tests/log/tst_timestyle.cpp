// The times beside a log's entries in each form: absolute, relative to the
// first entry and since the previous one, to the millisecond and the
// microsecond; a time typed back in the same form finds the first entry
// shown at or after it, across midnight too.
#include "log/TimeStyle.h"
#include "log/TrafficLog.h"
#include "support/LogAppends.h"

#include <QDateTime>
#include <QTest>

namespace {

// 23:59:59.998123 local time, then 1877 us later (midnight exactly), then
// 2.5 s later, then 500 us back (a clock set back).
struct FourEntries
{
    TrafficLog log;
    // Held in microseconds: the local date and time gives milliseconds, scaled by 1000, and the
    // 123 adds the digits QTime cannot hold. It is set before the constructor body runs, which
    // builds the entries from it.
    qint64 first =
        QDateTime(QDate(2027, 1, 4), QTime(23, 59, 59, 998)).toMSecsSinceEpoch() * 1000 + 123;
    FourEntries()
    {
        // In microseconds after the first: 0, 1877, 2501877 and 2501377. The last is below the
        // third, so the log's times are not in ascending order.
        for (qint64 at : {first, first + 1877, first + 1877 + 2500000, first + 1877 + 2499500})
            appendReceive(log, QStringLiteral("127.0.0.1"), 5000, "x", at);
    }
};

// Turns a row's style name into a TimeStyle. A misspelt name ends the run here, before the empty
// optional could be dereferenced. The tests call it as ::style because QFETCH declares a local of
// the same name.
TimeStyle style(const QString& name)
{
    const std::optional<TimeStyle> named = timeStyleNamed(name);
    if (!named) qFatal("no time style %s", qPrintable(name));
    return *named;
}

} // namespace

class TestTimeStyle : public QObject
{
    Q_OBJECT
private slots:
    void entriesReadInEachForm_data();
    void entriesReadInEachForm();
    void typedTimeFindsTheFirstEntryAtOrAfterIt_data();
    void typedTimeFindsTheFirstEntryAtOrAfterIt();
    void textsThatAreNoTime_data();
    void textsThatAreNoTime();
};

void TestTimeStyle::entriesReadInEachForm_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("absolute-ms") << "absolute-ms"
                                 << QStringList{"23:59:59.998", "00:00:00.000", "00:00:02.500",
                                                "00:00:02.499"};
    QTest::newRow("absolute-us") << "absolute-us"
                                 << QStringList{"23:59:59.998123", "00:00:00.000000",
                                                "00:00:02.500000", "00:00:02.499500"};
    // Times are cut, not rounded: 1877 us reads 0.001, and the last two entries, at 2.501877 and
    // 2.501377, read the same.
    QTest::newRow("relative-ms") << "relative-ms"
                                 << QStringList{"       0.000", "       0.001", "       2.501",
                                                "       2.501"};
    QTest::newRow("relative-us") << "relative-us"
                                 << QStringList{"       0.000000", "       0.001877",
                                                "       2.501877", "       2.501377"};
    // A step back shows as a negative span, cut down as every time is.
    QTest::newRow("delta-ms") << "delta-ms"
                              << QStringList{"      +0.000", "      +0.001", "      +2.500",
                                             "      -0.001"};
    // The step back is exactly -500 us here. In milliseconds the same span goes down to -0.001,
    // not towards zero to -0.000.
    QTest::newRow("delta-us") << "delta-us"
                              << QStringList{"      +0.000000", "      +0.001877",
                                             "      +2.500000", "      -0.000500"};
}

void TestTimeStyle::entriesReadInEachForm()
{
    QFETCH(QString, style);
    QFETCH(QStringList, texts);
    FourEntries four;
    QStringList shown;
    for (qint64 entry = 0; entry < four.log.endEntry(); ++entry) {
        shown << entryTimeText(four.log, entry, ::style(style));
        // Every text of a style has the one length timeTextLength gives, which is why the spans
        // are padded on the left.
        QCOMPARE(shown.last().size(), timeTextLength(::style(style)));
    }
    QCOMPARE(shown, texts);
    QCOMPARE(timeStyleName(::style(style)), style);
}

// The entry numbers are written 0LL because the columns are qint64, and QTest refuses a value of
// another type such as a plain int.
void TestTimeStyle::typedTimeFindsTheFirstEntryAtOrAfterIt_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("from");  // the first entry looked at
    QTest::addColumn<qint64>("entry"); // -1: none
    QTest::newRow("absolute, the first entry's own time") << "absolute-ms"
                                                          << "23:59:59.998" << 0LL << 0LL;
    // Entry 1 reads 00:00:00.000, a smaller clock time than the one typed, yet it counts as later
    // because it lies past midnight.
    QTest::newRow("absolute, a millisecond later") << "absolute-ms"
                                                   << "23:59:59.999" << 0LL << 1LL;
    QTest::newRow("absolute, after midnight") << "absolute-ms"
                                              << "00:00:01" << 0LL << 2LL;
    QTest::newRow("absolute, a microsecond later") << "absolute-us"
                                                   << "23:59:59.998124" << 0LL << 1LL;
    // Noon is earlier on the clock than the first entry's 23:59:59, so with entries running past
    // midnight it means noon of the next day, after all of them.
    QTest::newRow("absolute, before the first, the entries into the next day")
        << "absolute-ms"
        << "12:00" << 0LL << -1LL;
    // Starting at entry 2 leaves no midnight between the entries, so 00:00:01 lies before them and
    // the first one looked at is the answer.
    QTest::newRow("absolute, before the first, all on one day") << "absolute-ms"
                                                                << "00:00:01" << 2LL << 2LL;
    QTest::newRow("absolute, past the last") << "absolute-ms"
                                             << "00:00:03" << 0LL << -1LL;
    QTest::newRow("relative, as shown") << "relative-ms"
                                        << "2.501" << 0LL << 2LL;
    // 0.0019 is cut to 0.001, which entry 1 shows. Compared as 1900 us it would miss that entry's
    // 1877 us and go on to entry 2.
    QTest::newRow("relative, cut to the millisecond") << "relative-ms"
                                                      << "0.0019" << 0LL << 1LL;
    QTest::newRow("relative, to the microsecond") << "relative-us"
                                                  << "0.001878" << 0LL << 2LL;
    QTest::newRow("relative, past the last") << "relative-ms"
                                             << "2.502" << 0LL << -1LL;
    QTest::newRow("delta, the long gap") << "delta-ms"
                                         << "+1.5" << 0LL << 2LL;
    QTest::newRow("delta, no gap that long") << "delta-us"
                                             << "2.500001" << 0LL << -1LL;
    // The first entry's span is 0, already at or above -0.0005, so the search stops there and does
    // not reach the step back itself.
    QTest::newRow("delta, a step back") << "delta-us"
                                        << "-0.0005" << 0LL << 0LL;
}

void TestTimeStyle::typedTimeFindsTheFirstEntryAtOrAfterIt()
{
    QFETCH(QString, style);
    QFETCH(QString, typed);
    QFETCH(qint64, from);
    QFETCH(qint64, entry);
    FourEntries four;
    const std::optional<qint64> time = parseTimeText(typed, ::style(style));
    // Must come before the dereference below: a text that cannot be read gives an empty optional.
    QVERIFY(time);
    QCOMPARE(entryAtTime(four.log, *time, ::style(style), from, four.log.endEntry()).value_or(-1),
             entry);
}

void TestTimeStyle::textsThatAreNoTime_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("typed");
    QTest::newRow("an hour too many") << "absolute-ms"
                                      << "24:00:00";
    QTest::newRow("minutes too many") << "absolute-ms"
                                      << "12:60";
    // The colon decides between the forms: 12.5 is a valid span in seconds but no time of day, and
    // the next row is the reverse.
    QTest::newRow("seconds for a time of day") << "absolute-ms"
                                               << "12.5";
    QTest::newRow("a time of day for seconds") << "relative-ms"
                                               << "00:00:01";
    QTest::newRow("words") << "delta-ms"
                           << "soon";
    // Seven decimals are refused outright, while digits finer than the style but within a
    // microsecond, as in 0.0019 for relative-ms, are accepted and cut.
    QTest::newRow("finer than a microsecond") << "relative-us"
                                              << "0.0000001";
}

void TestTimeStyle::textsThatAreNoTime()
{
    QFETCH(QString, style);
    QFETCH(QString, typed);
    // Failure has to be the empty optional, since 0 is itself a valid time.
    QCOMPARE(parseTimeText(typed, ::style(style)), std::nullopt);
}

QTEST_GUILESS_MAIN(TestTimeStyle)
#include "tst_timestyle.moc"
