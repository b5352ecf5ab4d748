// Matches and reply rules: which messages each kind of match takes (bytes
// exactly, a regex over bytes read as Latin-1 with its groups), the texts
// refused and why, and what the rules answer a message with.
#include "automation/Match.h"
#include "automation/ReplyRules.h"

#include <QTest>

namespace {

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(spaced);
}

ReplyRule rule(const QString& match, const QString& reply, int delayMs = 0, bool enabled = true)
{
    ReplyRule r;
    r.matchText = match;
    r.replyText = reply;
    r.delayMs = delayMs;
    r.enabled = enabled;
    return r;
}

} // namespace

using Groups = QList<QByteArray>;

class TestReplyRules : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void refused_data();
    void refused();
    void rulesAnswer();
    void aRuleThatDoesNotParseNeverFires();
};

void TestReplyRules::matches_data()
{
    QTest::addColumn<QString>("match");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<Groups>("groups"); // after [0], the message
    const int cp = int(TextEncoding::Windows1251);
    const int utf8 = int(TextEncoding::Utf8);
    QTest::newRow("exact") << "exact:PING" << cp << QByteArray("PING") << true << Groups{};
    QTest::newRow("exact is whole")
        << "exact:PING" << cp << QByteArray("PING ") << false << Groups{};
    QTest::newRow("exact with escapes") << "exact:a\\r\\n"
                                        << cp << QByteArray("a\r\n") << true << Groups{};
    QTest::newRow("exact empty") << "exact:" << cp << QByteArray() << true << Groups{};
    QTest::newRow("starts") << "starts:{hex 20 02}" << cp << hex("20 02 00 00") << true << Groups{};
    QTest::newRow("starts no") << "starts:{hex 20 02}" << cp << hex("20") << false << Groups{};
    QTest::newRow("ends") << "ends:OK" << cp << QByteArray("all OK") << true << Groups{};
    QTest::newRow("contains bytes")
        << "contains:{hex 00 01}" << cp << hex("ff 00 01 ff") << true << Groups{};
    QTest::newRow("contains no") << "contains:{hex 00 01}" << cp << hex("ff 00 ff 01") << false
                                 << Groups{};
    QTest::newRow("contains in the page's encoding")
        << "contains:Привет" << utf8 << QByteArray("- Привет -") << true << Groups{};
    QTest::newRow("regex group") << "regex:^GET (\\S+)" << cp
                                 << QByteArray("GET /index.html HTTP/1.0") << true
                                 << Groups{"/index.html"};
    QTest::newRow("regex \\xHH and . take high bytes")
        << "regex:^\\x81(.)(.)$" << cp << hex("81 ff 00") << true << Groups{hex("ff"), hex("00")};
    QTest::newRow("regex class over bytes")
        << "regex:^[\\x80-\\xff]+$" << cp << hex("80 c3 ff") << true << Groups{};
    QTest::newRow("regex group that took no part is empty")
        << "regex:^(a)|(b)$" << cp << QByteArray("b") << true << Groups{"", "b"};
    QTest::newRow("regex dot and newline")
        << "regex:a.b" << cp << QByteArray("a\nb") << false << Groups{};
    QTest::newRow("regex (?s)") << "regex:(?s)a.b" << cp << QByteArray("a\nb") << true << Groups{};
    QTest::newRow("regex text in the page's encoding")
        << "regex:^Привет (\\w+)" << utf8 << QByteArray("Привет world") << true << Groups{"world"};
    QTest::newRow("regex Windows-1251 letter")
        << "regex:^Я$" << cp << hex("df") << true << Groups{};
    // A DNS query's id: its first two bytes, copied into an answer.
    QTest::newRow("regex two binary bytes")
        << "regex:(?s)^(..)\\x01\\x00" << cp << hex("ab 0a 01 00 00 01") << true
        << Groups{hex("ab 0a")};
}

void TestReplyRules::matches()
{
    QFETCH(QString, match);
    QFETCH(int, encoding);
    QFETCH(QByteArray, message);
    QFETCH(bool, hit);
    QFETCH(Groups, groups);
    const std::optional<Groups> got = Match::parse(match, TextEncoding(encoding)).test(message);
    QCOMPARE(got.has_value(), hit);
    if (hit) QCOMPARE(*got, Groups{message} + groups);
}

void TestReplyRules::refused_data()
{
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no prefix") << "PING"
                               << "A match starts with exact:";
    QTest::newRow("prefix in capitals") << "EXACT:PING"
                                        << "A match starts with exact:";
    QTest::newRow("bad template, its column") << "exact:ab{nope}"
                                              << "column 9";
    QTest::newRow("a counter changes") << "contains:{counter}"
                                       << "fixed bytes";
    QTest::newRow("groups only in replies") << "exact:{1}"
                                            << "Template error";
    QTest::newRow("regex that does not compile") << "regex:(ab"
                                                 << "does not compile";
    QTest::newRow("character without a byte") << "regex:€"
                                              << "has no";
}

void TestReplyRules::refused()
{
    QFETCH(QString, match);
    QFETCH(QString, reason);
    try {
        Match::parse(match, TextEncoding::Latin1);
        QFAIL("parsed");
    } catch (const MatchError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(reason), e.what());
    }
}

void TestReplyRules::rulesAnswer()
{
    ReplyRules rules;
    rules.set({rule("exact:PING", "+PONG\\r\\n", 5), rule("regex:^GET (\\S+)", "you asked for {1}"),
               rule("contains:P", "#{counter} {0}"), rule("exact:PING", "never", 0, false)},
              TextEncoding::Windows1251);
    QVERIFY(rules.active());

    // Stopping at the first rule that fires: one reply, its delay kept.
    std::vector<ReplyToSend> got = rules.answer("PING");
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].rule, 0);
    QCOMPARE(got[0].delayMs, 5);
    QCOMPARE(got[0].data, QByteArray("+PONG\r\n"));

    got = rules.answer("GET /a HTTP/1.0");
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].data, QByteArray("you asked for /a"));

    // Every rule that matches, in order, each counting its own hits.
    rules.stopAtFirst = false;
    got = rules.answer("PING");
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got[1].rule, 2);
    QCOMPARE(got[1].data, QByteArray("#1 PING"));
    QCOMPARE(rules.answer("xPx")[0].data, QByteArray("#2 xPx"));
    QVERIFY(rules.answer("nothing").empty());
    const std::vector<ReplyRule>& list = rules.rules();
    QCOMPARE(list[0].hits, quint64(2));
    QCOMPARE(list[1].hits, quint64(1));
    QCOMPARE(list[2].hits, quint64(2));
    QCOMPARE(list[3].hits, quint64(0));
    rules.resetHits();
    QCOMPARE(rules.rules()[0].hits, quint64(0));
}

void TestReplyRules::aRuleThatDoesNotParseNeverFires()
{
    ReplyRules rules;
    rules.set({rule("regex:(", "x"), rule("exact:A", "{nope}")}, TextEncoding::Latin1);
    QVERIFY(!rules.active());
    QVERIFY(rules.rules()[0].error.contains("does not compile"));
    QVERIFY(rules.rules()[1].error.startsWith("Reply: Template error"));
    QVERIFY(rules.answer("A").empty());
    rules.set({rule("exact:A", "x", 0, false)}, TextEncoding::Latin1);
    QVERIFY(!rules.active());
}

QTEST_APPLESS_MAIN(TestReplyRules)
#include "tst_replyrules.moc"
