// Framing: reads cut into messages however the bytes were split across
// reads, many messages in one read, length fields at offsets, idle pauses;
// and the texts a framing is refused for.
#include "automation/Framing.h"

#include <QTest>

namespace {

using Messages = QList<QByteArray>;

// Every message framing cuts from reads fed one after another, each read
// at its time in ms; then, with flushAtEnd, what is kept.
Messages cut(const QString& framing, const QList<QByteArray>& reads, const QList<int>& times = {},
             bool flushAtEnd = false)
{
    Framer framer(Framing::parse(framing));
    Messages messages;
    std::vector<QByteArray> out;
    // A message lasts until the framer is fed again: each copied at once.
    const auto take = [&] {
        for (const QByteArray& m : out)
            messages.append(QByteArray(m.constData(), m.size()));
        out.clear();
    };
    for (int i = 0; i < reads.size(); ++i) {
        framer.feed(reads[i], i < times.size() ? times[i] : 0, out);
        take();
    }
    if (flushAtEnd) framer.flush(out);
    take();
    return messages;
}

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(spaced);
}

} // namespace

class TestFraming : public QObject
{
    Q_OBJECT
private slots:
    void cuts_data();
    void cuts();
    void everySplitOfTheReadsGivesTheSameMessages_data();
    void everySplitOfTheReadsGivesTheSameMessages();
    void idlePauseEndsAMessage();
    void aMessageThatNeverEndsIsCutAtTheCap();
    void refused_data();
    void refused();
    void textRoundTrips_data();
    void textRoundTrips();
};

void TestFraming::cuts_data()
{
    QTest::addColumn<QString>("framing");
    QTest::addColumn<Messages>("reads");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<bool>("pending");
    QTest::newRow("raw: each read")
        << "raw" << Messages{"PI", "NG\r\n"} << Messages{"PI", "NG\r\n"} << false;
    QTest::newRow("raw: an empty datagram too") << "raw" << Messages{""} << Messages{""} << false;
    QTest::newRow("line: split across reads")
        << "line" << Messages{"PI", "NG\r", "\n"} << Messages{"PING"} << false;
    QTest::newRow("line: three in one read")
        << "line" << Messages{"A\r\nBB\r\n\r\nrest"} << Messages{"A", "BB", ""} << true;
    QTest::newRow("line: a lone LF is not a line end")
        << "line" << Messages{"A\nB\r\n"} << Messages{"A\nB"} << false;
    QTest::newRow("lf: CR kept") << "lf" << Messages{"A\r\nB\n"} << Messages{"A\r", "B"} << false;
    QTest::newRow("delimiter: two bytes split")
        << "delimiter:00 ff" << Messages{QByteArray("a\0", 2), hex("ff 62 00"), hex("ff")}
        << Messages{"a", "b"} << false;
    QTest::newRow("fixed: three and a part")
        << "fixed:3" << Messages{"abcdefghi", "jk"} << Messages{"abc", "def", "ghi"} << true;
    QTest::newRow("length:1, field counts what follows")
        << "length:1" << Messages{hex("02 41 42 00 01"), hex("43")}
        << Messages{hex("02 41 42"), hex("00"), hex("01 43")} << false;
    QTest::newRow("length:2be split inside the field")
        << "length:2be" << Messages{hex("00"), hex("03 61 62"), hex("63 00 01 7a")}
        << Messages{hex("00 03 61 62 63"), hex("00 01 7a")} << false;
    QTest::newRow("length:2le") << "length:2le" << Messages{hex("02 00 61 62 01 00 63")}
                                << Messages{hex("02 00 61 62"), hex("01 00 63")} << false;
    QTest::newRow("length:4be, field of 256")
        << "length:4be" << Messages{hex("00 00 01 00") + QByteArray(256, 'x')}
        << Messages{hex("00 00 01 00") + QByteArray(256, 'x')} << false;
    QTest::newRow("length:4le waits for the rest")
        << "length:4le" << Messages{hex("05 00 00 00 61 62")} << Messages{} << true;
    // A Modbus TCP header: transaction, protocol, then the length of the rest.
    QTest::newRow("length:2be+4, field after a header")
        << "length:2be+4"
        << Messages{hex("00 01 00 00 00 06 11 03 00 6b 00 03 00 02 00 00"), hex("00 02 11 83")}
        << Messages{hex("00 01 00 00 00 06 11 03 00 6b 00 03"), hex("00 02 00 00 00 02 11 83")}
        << false;
}

void TestFraming::cuts()
{
    QFETCH(QString, framing);
    QFETCH(Messages, reads);
    QFETCH(Messages, messages);
    QFETCH(bool, pending);
    QCOMPARE(cut(framing, reads), messages);
    Framer framer(Framing::parse(framing));
    std::vector<QByteArray> out;
    for (const QByteArray& read : reads)
        framer.feed(read, 0, out);
    QCOMPARE(framer.pending(), pending);
}

// Whatever the reads' sizes, the messages are the same: each stream fed
// whole, then one byte a read.
void TestFraming::everySplitOfTheReadsGivesTheSameMessages_data()
{
    QTest::addColumn<QString>("framing");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("count");
    QTest::newRow("line") << "line" << QByteArray("one\r\ntwo\r\n\r\nthree\r\n") << 4;
    QTest::newRow("delimiter") << "delimiter:0d0a0d0a" << QByteArray("a\r\n\r\nb\r\n\r\n") << 2;
    QTest::newRow("fixed") << "fixed:4" << QByteArray("aaaabbbbcccc") << 3;
    QTest::newRow("length+2") << "length:1+2" << hex("aa bb 01 01 cc dd 00 ee ff 02 61 62") << 3;
}

void TestFraming::everySplitOfTheReadsGivesTheSameMessages()
{
    QFETCH(QString, framing);
    QFETCH(QByteArray, stream);
    QFETCH(int, count);
    const Messages whole = cut(framing, {stream});
    QCOMPARE(whole.size(), count);
    Messages bytes;
    for (const char c : stream)
        bytes.append(QByteArray(1, c));
    QCOMPARE(cut(framing, bytes), whole);
    QCOMPARE(cut(framing, {stream.left(stream.size() / 2 + 1), stream.mid(stream.size() / 2 + 1)}),
             whole);
}

void TestFraming::idlePauseEndsAMessage()
{
    // Reads close together make one message; a read after the pause starts
    // the next; flushing (the pause's timer) hands the last one over.
    QCOMPARE(cut("idle:50", {"a", "b", "c", "d"}, {0, 30, 79, 129}), Messages({"abc"}));
    QCOMPARE(cut("idle:50", {"a", "b", "c", "d"}, {0, 30, 79, 129}, true), Messages({"abc", "d"}));
    Framer framer(Framing::parse("idle:10"));
    std::vector<QByteArray> out;
    framer.flush(out);
    QVERIFY(out.empty());
}

void TestFraming::aMessageThatNeverEndsIsCutAtTheCap()
{
    const QByteArray chunk(Framer::MaxMessage / 2 + 1, 'x');
    const Messages messages = cut("line", {chunk, chunk, "\r\n"});
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].size(), Framer::MaxMessage);
    QCOMPARE(messages[1].size(), 2 * chunk.size() - Framer::MaxMessage);
    // A length field past the cap gives messages of the cap, not a wait
    // for bytes that cannot be kept.
    const Messages big =
        cut("length:4be", {hex("7f ff ff ff") + QByteArray(Framer::MaxMessage, 'y')});
    QCOMPARE(big.size(), 1);
    QCOMPARE(big[0].size(), Framer::MaxMessage);
}

void TestFraming::refused_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text :
         {"lines", "delimiter:", "delimiter:0", "delimiter:zz", "fixed:0", "fixed:-1", "fixed:x",
          "length:3", "length:2", "length:2be+", "length:2be-1", "idle:", "idle:0", "crlf:"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestFraming::refused()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(FramingError, Framing::parse(text));
}

void TestFraming::textRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty is raw") << ""
                                  << "raw";
    QTest::newRow("line") << "LINE"
                          << "line";
    QTest::newRow("CR LF as a delimiter is line") << "delimiter:0D 0A"
                                                  << "line";
    QTest::newRow("delimiter") << "delimiter:00"
                               << "delimiter:00";
    QTest::newRow("length") << "length:4le+12"
                            << "length:4le+12";
    QTest::newRow("length:1") << "length:1"
                              << "length:1";
    QTest::newRow("idle") << " idle:250 "
                          << "idle:250";
}

void TestFraming::textRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(Framing::parse(text).text(), plain);
    QCOMPARE(Framing::parse(plain).text(), plain);
}

QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
