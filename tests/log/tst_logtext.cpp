// The pane's text model on its own: line and position mapping across CR LF,
// lone CR and LF, chunk boundaries and split appends, held against a plain
// rescan of the whole text.
#include "LogText.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Line starts found the slow way: after every CR LF.
QList<qint64> naiveLineStarts(const QByteArray& text)
{
    QList<qint64> starts{0};
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i - 1] == '\r' && text[i] == '\n') starts.append(i + 1);
    return starts;
}

// Checks every query of the model against the text it should hold.
void checkAgainst(const LogText& model, const QByteArray& text)
{
    QCOMPARE(model.size(), text.size());
    QCOMPARE(model.text(), text);
    const QList<qint64> starts = naiveLineStarts(text);
    QCOMPARE(model.lineCount(), starts.size());

    qint64 longest = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qint64 end = i + 1 < starts.size() ? starts[i + 1] - 2 : text.size();
        const QByteArray line = text.mid(starts[i], end - starts[i]);
        QCOMPARE(model.lineIndex(i), starts[i]);
        QCOMPARE(model.line(i), line);
        QCOMPARE(model.lineLength(i), line.size());
        longest = std::max<qint64>(longest, line.size());
    }
    QCOMPARE(model.longestLine(), longest);
    QCOMPARE(model.lineIndex(starts.size()), -1);
    QCOMPARE(model.lineIndex(-1), -1);
    QCOMPARE(model.line(starts.size()), QByteArray());

    for (qint64 pos = 0; pos <= text.size(); ++pos) {
        const qint64 line =
            std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1;
        QCOMPARE(model.lineFromChar(pos), line);
        if (pos < text.size()) QCOMPARE(model.at(pos), text[pos]);
    }
}

} // namespace

class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void lineModel_data();
    void lineModel();
    void splitAppendsAcrossChunks();
    void cutAtFirstNul_data();
    void cutAtFirstNul();
    void readsOutsideTheTextAreClamped();
    void clearAndSetTextStartOver();
    void handoverJoinsLines_data();
    void handoverJoinsLines();
    void handoversMatchPlainAppends();
};

void TestLogText::lineModel_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("lines");

    QTest::newRow("empty") << QByteArray() << qint64(1);
    QTest::newRow("no line end") << QByteArray("abc") << qint64(1);
    QTest::newRow("two lines") << QByteArray("a\r\nb") << qint64(2);
    QTest::newRow("ends with CR LF") << QByteArray("a\r\n") << qint64(2);
    QTest::newRow("only CR LF") << QByteArray("\r\n") << qint64(2);
    QTest::newRow("lone CR") << QByteArray("a\rb") << qint64(1);
    QTest::newRow("lone LF") << QByteArray("a\nb") << qint64(1);
    QTest::newRow("LF CR is no line end") << QByteArray("a\n\rb") << qint64(1);
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << qint64(2);
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r\n") << qint64(4);
    QTest::newRow("trailing CR") << QByteArray("ab\r") << qint64(1);
}

void TestLogText::lineModel()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, lines);

    LogText model;
    model.append(text);
    QCOMPARE(model.lineCount(), lines);
    checkAgainst(model, text);
}

// Appends in random pieces over tiny chunks: a CR ending one append and an
// LF starting the next must still make a line end, and every piece must
// land in the right chunk.
void TestLogText::splitAppendsAcrossChunks()
{
    QRandomGenerator random(20261215);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', char(0xC0)};
    for (qint64 chunkSize : {1, 2, 3, 7, 64}) {
        for (int round = 0; round < 20; ++round) {
            LogText model(chunkSize);
            QByteArray expected;
            for (int piece = 0; piece < 12; ++piece) {
                QByteArray bytes;
                const int length = random.bounded(0, 9);
                for (int i = 0; i < length; ++i)
                    bytes += alphabet[random.bounded(int(sizeof alphabet))];
                model.append(bytes);
                expected += bytes;
            }
            checkAgainst(model, expected);
            if (QTest::currentTestFailed()) {
                qWarning() << "chunk size" << chunkSize << "text" << expected.toHex(' ');
                return;
            }
            const qint64 from = random.bounded(qint64(expected.size()) + 1);
            const qint64 count = random.bounded(qint64(expected.size()) + 1);
            QCOMPARE(model.copy(from, count), expected.mid(from, count));
            QVERIFY(model.equals(expected));
            QVERIFY(!model.equals(expected + 'x'));
        }
    }
}

void TestLogText::cutAtFirstNul_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("middle") << QByteArray("x") << QByteArray("ab\0cd", 5) << QByteArray("xab");
    QTest::newRow("first byte") << QByteArray("x") << QByteArray("\0cd", 3) << QByteArray("x");
    QTest::newRow("line end after the NUL is lost")
        << QByteArray("x\r") << QByteArray("\n\0\r\n", 4) << QByteArray("x\r\n");
}

void TestLogText::cutAtFirstNul()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, appended);
    QFETCH(QByteArray, after);

    LogText model(2);
    model.append(before);
    model.append(appended);
    checkAgainst(model, after);

    model.setText(appended);
    checkAgainst(model, appended.left(appended.indexOf('\0')));
}

void TestLogText::readsOutsideTheTextAreClamped()
{
    LogText model(4);
    model.append("0123456789");
    QCOMPARE(model.copy(-5, 3), QByteArray("012"));
    QCOMPARE(model.copy(8, 100), QByteArray("89"));
    QCOMPARE(model.copy(20, 5), QByteArray());
    QCOMPARE(model.copy(3, -2), QByteArray());
    QCOMPARE(model.at(-1), '\0');
    QCOMPARE(model.at(10), '\0');
    QCOMPARE(model.lineFromChar(-3), 0);
    QCOMPARE(model.lineFromChar(1000), 0);
}

void TestLogText::clearAndSetTextStartOver()
{
    LogText model(3);
    model.append("long line here\r\nx\r");
    model.clear();
    checkAgainst(model, QByteArray());
    // A CR from before the clear must not pair with this LF.
    model.append("\nab\r\n");
    checkAgainst(model, "\nab\r\n");
    model.setText("q\r\nrs");
    checkAgainst(model, "q\r\nrs");
}

// Appending one text to another: the first line of the handed text goes on
// from the last line of the receiver, and a CR LF may be split between them.
void TestLogText::handoverJoinsLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("handed");

    const QByteArray longLine(40, 'x');
    QTest::newRow("into an empty text") << QByteArray() << "ab\r\ncd\r\n" + longLine;
    QTest::newRow("CR LF split") << QByteArray("ab\r") << "\ncd\r\n" + longLine;
    QTest::newRow("split, then an empty line") << QByteArray("ab\r") << "\n\r\n" + longLine;
    QTest::newRow("longest line spans both") << "a\r\n" + longLine << longLine + "\r\nb\r\nc";
    QTest::newRow("LF after no CR") << QByteArray("ab") << "\ncd\r\n" + longLine;
    QTest::newRow("handed text without a line end") << QByteArray("ab\r\nc") << longLine;
    QTest::newRow("receiver ends on a full chunk") << QByteArray(24, 'y') << "\r\n" + longLine;
}

void TestLogText::handoverJoinsLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, handed);

    // Chunks of 8: every handed text here is larger than the room left,
    // so its chunks are taken, not copied.
    LogText model(8);
    model.append(before);
    LogText pending(8);
    pending.append(handed);
    model.append(std::move(pending));
    checkAgainst(model, before + handed);
    QVERIFY(pending.isEmpty());
    checkAgainst(pending, QByteArray());

    // The text goes on in the last taken chunk.
    model.append("\nz\r\n");
    checkAgainst(model, before + handed + "\nz\r\n");
}

// Handovers of random texts between random appends, with equal chunk sizes
// (chunks taken, some receivers' chunks sealed half full) and unequal ones
// (bytes copied).
void TestLogText::handoversMatchPlainAppends()
{
    QRandomGenerator random(20261216);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', char(0xC0)};
    const auto randomBytes = [&](int maxLength) {
        QByteArray bytes;
        const int length = random.bounded(0, maxLength + 1);
        for (int i = 0; i < length; ++i)
            bytes += alphabet[random.bounded(int(sizeof alphabet))];
        return bytes;
    };
    for (qint64 handedChunk : {1, 3, 7, 64, 5}) {
        for (int round = 0; round < 20; ++round) {
            const qint64 chunkSize = handedChunk == 5 ? 4 : handedChunk;
            LogText model(chunkSize);
            QByteArray expected;
            for (int step = 0; step < 8; ++step) {
                const QByteArray bytes = randomBytes(9);
                model.append(bytes);
                expected += bytes;
                LogText pending(handedChunk);
                for (int piece = random.bounded(0, 4); piece > 0; --piece) {
                    const QByteArray more = randomBytes(80);
                    pending.append(more);
                    expected += more;
                }
                model.append(std::move(pending));
                QVERIFY(pending.isEmpty());
            }
            checkAgainst(model, expected);
            if (QTest::currentTestFailed()) {
                qWarning() << "chunk size" << handedChunk << "text" << expected.toHex(' ');
                return;
            }
            QVERIFY(model.equals(expected));
            const qint64 from = random.bounded(qint64(expected.size()) + 1);
            const qint64 count = random.bounded(qint64(expected.size()) + 1);
            QCOMPARE(model.copy(from, count), expected.mid(from, count));
        }
    }
}

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
