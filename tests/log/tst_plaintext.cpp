// A pane's text of its own as the log holds it, plain text pieces shown
// through a view: line and position mapping across CR LF, lone CR and LF,
// chunk boundaries and split appends, held against a plain rescan of the
// whole text.
#include "log/LogView.h"
#include "log/TrafficLog.h"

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
void checkAgainst(const PaneText& model, const QByteArray& text)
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

// A log of plain text and the one view a pane has of it.
struct PlainText
{
    explicit PlainText(qint64 chunkSize = TrafficLog::DefaultChunkSize)
        : log(chunkSize, LogContent::PlainText), view(log, LogRendering::String)
    {}
    void append(QByteArrayView bytes)
    {
        log.appendPlain(bytes);
        view.showLogEnd();
    }

    TrafficLog log;
    LogView view;
};

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void lineModel_data();
    void lineModel();
    void splitAppendsAcrossChunks();
    void pairsAcrossIndexBlocks();
    void readsOutsideTheTextAreClamped();
    void clearStartsOver();
    void utf8ReadsWholeAcrossPiecesAndChunks();
};

void TestPlainText::lineModel_data()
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

void TestPlainText::lineModel()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, lines);

    PlainText model;
    model.append(text);
    QCOMPARE(model.view.lineCount(), lines);
    checkAgainst(model.view, text);
}

// Appends in random pieces over tiny chunks: a CR ending one append and an
// LF starting the next must still make a line end, and every piece must
// land in the right chunk.
void TestPlainText::splitAppendsAcrossChunks()
{
    QRandomGenerator random(20261215);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', char(0xC0)};
    for (qint64 chunkSize : {1, 2, 3, 7, 64}) {
        for (int round = 0; round < 20; ++round) {
            PlainText model(chunkSize);
            QByteArray expected;
            for (int piece = 0; piece < 12; ++piece) {
                QByteArray bytes;
                const int length = random.bounded(0, 9);
                for (int i = 0; i < length; ++i)
                    bytes += alphabet[random.bounded(int(sizeof alphabet))];
                model.append(bytes);
                expected += bytes;
            }
            checkAgainst(model.view, expected);
            if (QTest::currentTestFailed()) {
                qWarning() << "chunk size" << chunkSize << "text" << expected.toHex(' ');
                return;
            }
            const qint64 from = random.bounded(qint64(expected.size()) + 1);
            const qint64 count = random.bounded(qint64(expected.size()) + 1);
            QCOMPARE(model.view.copy(from, count), expected.mid(from, count));
            QVERIFY(model.view.equals(expected));
            QVERIFY(!model.view.equals(expected + 'x'));
        }
    }
}

// Pieces are indexed in blocks of entries: CR LF pairs split between the
// last piece of one block and the first of the next, and inside pieces on
// both sides, must count as in one text.
void TestPlainText::pairsAcrossIndexBlocks()
{
    PlainText model(16);
    QByteArray expected;
    for (int piece = 0; piece < 200; ++piece) {
        QByteArray bytes = QByteArray::number(piece);
        if (piece % 64 == 63) bytes += '\r';
        if (piece % 64 == 0) bytes.prepend('\n');
        if (piece % 64 == 1) bytes += "\r\n";
        model.append(bytes);
        expected += bytes;
    }
    checkAgainst(model.view, expected);
}

void TestPlainText::readsOutsideTheTextAreClamped()
{
    PlainText text(4);
    text.append("0123456789");
    const LogView& model = text.view;
    QCOMPARE(model.copy(-5, 3), QByteArray("012"));
    QCOMPARE(model.copy(8, 100), QByteArray("89"));
    QCOMPARE(model.copy(20, 5), QByteArray());
    QCOMPARE(model.copy(3, -2), QByteArray());
    QCOMPARE(model.at(-1), '\0');
    QCOMPARE(model.at(10), '\0');
    QCOMPARE(model.lineFromChar(-3), 0);
    QCOMPARE(model.lineFromChar(1000), 0);
}

void TestPlainText::clearStartsOver()
{
    PlainText model(3);
    model.append("long line here\r\nx");
    model.view.clear();
    checkAgainst(model.view, QByteArray());
    model.append("\nab\r\n");
    checkAgainst(model.view, "\nab\r\n");
}

// A long text is decoded in pieces of 256 KiB over chunks of 1001 bytes: a
// character cut by either is still read whole, once, and in its cells.
void TestPlainText::utf8ReadsWholeAcrossPiecesAndChunks()
{
    PlainText model(1001);
    const qint64 piece = 256 << 10;
    const QString text = QString(piece - 2, u'a') + QStringLiteral("\U0001F600\u041f\u20ac") +
                         QString(piece - 3, u'b') + QStringLiteral("\U0001F600");
    const QByteArray bytes = text.toUtf8();
    model.append(bytes);
    const PaneText& pane = model.view;
    QCOMPARE(pane.decoded(0, pane.size(), TextEncoding::Utf8), text);
    const QString cells = pane.cellText(0, pane.size(), TextEncoding::Utf8);
    QCOMPARE(cells.size(), bytes.size());
    QCOMPARE(cells.mid(piece - 2, 9),
             QStringLiteral("\U0001F600\u2060\u2060\u041f\u2060\u20ac\u2060\u2060"));
    QCOMPARE(cells.right(4), QStringLiteral("\U0001F600\u2060\u2060"));
    // From any of its cells a character is the same cells.
    for (qint64 pos = piece - 2; pos < piece + 2; ++pos)
        QCOMPARE(pane.characterCells(pos, TextEncoding::Utf8),
                 std::make_pair(piece - 2, piece + 2));
    // Windows-1251 reads the same bytes one character each, as ever.
    QCOMPARE(pane.decoded(piece + 2, 2), QStringLiteral("\u0420\u045f"));
}

QTEST_GUILESS_MAIN(TestPlainText)
#include "tst_plaintext.moc"
