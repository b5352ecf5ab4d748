// Saving a pane or its selection: the bytes on disk, and the error for a
// file that cannot be created.
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "panes/PaneFiles.h"
#include "support/LogAppends.h"
#include "support/PlainLines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {

// A file that cannot be opened reads as "<missing>", so the tests that expect an empty result also
// prove that the file was created.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// The last three digits are a part of a millisecond: timeOfDay divides by 1000 and drops them, so
// Base shows as .123 and Base + 1000 as .124.
constexpr qint64 Base = 1'600'000'000'123'456; // microseconds since the epoch

// Formats in the machine's local time zone, so the expected times follow the zone the tests run
// in. The result is 12 characters; the callers add the separating space.
QByteArray timeOfDay(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000)
        .toString(QStringLiteral("HH:mm:ss.zzz"))
        .toLatin1();
}

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data fills the rows for the slot
// named without that ending, which then runs once per row.
class TestPaneFiles : public QObject
{
    Q_OBJECT
private slots:
    void wholeTextByteForByte_data();
    void wholeTextByteForByte();
    void wholeTextFromChunks();
    void selectionAsCrLfLines_data();
    void selectionAsCrLfLines();
    void selectionReadInPieces_data();
    void selectionReadInPieces();
    void textWithTimes_data();
    void textWithTimes();
    void trafficWithTheEntriesTimes();
    void overwritesWithoutAsking();
    void uncreatableFileThrowsWithFullPath();
};

void TestPaneFiles::wholeTextByteForByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty pane") << QByteArray();
    QTest::newRow("one entry") << QByteArray("recv from 10.0.0.5:1234-> hello\r\n\r\n");
    // Saving the whole text adds no line end and, in the next row, converts none; saving a
    // selection does both.
    QTest::newRow("no final line end") << QByteArray("x\r\nabc");
    QTest::newRow("lone CR and LF, high bytes") << QByteArray("a\rb\nc\x01\xC0\xFF");
}

void TestPaneFiles::wholeTextByteForByte()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pane.txt"));
    saveWholeText(path, text);
    QCOMPARE(readAll(path), text);
}

// A pane's text is written as its view renders it, entry by entry from the
// log's chunks.
void TestPaneFiles::wholeTextFromChunks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pane.txt"));
    TrafficLog log(16);
    LogView text(log, LogRendering::String);
    QByteArray expected;
    for (int i = 0; i < 5; ++i) {
        // Each block has its own number, fill letter and length (51 bytes for i = 0, 55 for i =
        // 4), so an entry that is lost, repeated or out of order changes the file.
        const QByteArray block =
            "line " + QByteArray::number(i) + " \xC0\xFF\r\n" + QByteArray(40 + i, char('a' + i));
        appendReceive(log, QStringLiteral("10.0.0.5"), 1234, block);
        expected += "recv from 10.0.0.5:1234-> " + block + "\r\n";
    }
    // The view was made while the log was empty; it has to be moved to the log's end before it
    // covers the entries appended since.
    text.showLogEnd();
    saveWholeText(path, text);
    QCOMPARE(readAll(path), expected);

    // Only the view is cleared, not the log. Saving to the same path must then leave an empty
    // file, with nothing of the earlier save.
    text.clear();
    saveWholeText(path, text);
    QCOMPARE(readAll(path), QByteArray());
}

// CR LF, a lone CR and a lone LF each end a line, and each is written as CR LF. A last line
// without an end gets one.
void TestPaneFiles::selectionAsCrLfLines_data()
{
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("one line without end") << QByteArray("41 42") << QByteArray("41 42\r\n");
    QTest::newRow("final CR LF adds no line") << QByteArray("41 42\r\n") << QByteArray("41 42\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb\r\n");
    // The first CR is not followed by LF, so it ends "a" by itself; the CR LF after it ends an
    // empty line.
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nz") << QByteArray("\r\n\r\nz\r\n");
    // No bytes means no line, so not even a CR LF is written.
    QTest::newRow("empty selection") << QByteArray() << QByteArray();
}

void TestPaneFiles::selectionAsCrLfLines()
{
    QFETCH(QByteArray, selection);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("selection.txt"));
    saveSelectedLines(path, selection);
    QCOMPARE(readAll(path), written);
}

// A pane's selection is read piece by piece (256 KiB): line ends split
// between two pieces still end one line.
void TestPaneFiles::selectionReadInPieces_data()
{
    QTest::addColumn<QByteArray>("atTheSeam");
    QTest::newRow("CR LF split") << QByteArray("\r\n");
    QTest::newRow("LF CR") << QByteArray("\n\r");
}

void TestPaneFiles::selectionReadInPieces()
{
    QFETCH(QByteArray, atTheSeam);
    const qint64 seam = 256 << 10;
    // With seam - 1 bytes before it, the first byte of atTheSeam is the last of the first 256 KiB
    // and the second opens the next piece. CR LF must give two lines, LF CR three, the middle one
    // empty.
    QByteArray bytes = QByteArray(seam - 1, 'a') + atTheSeam + QByteArray(seam, 'b') + "\r\n";
    const PlainLines text("head\r\n" + bytes);
    QTemporaryDir dir;
    const QString pieces = dir.filePath(QStringLiteral("pieces.txt"));
    const QString whole = dir.filePath(QStringLiteral("whole.txt"));
    // The selection starts after the 6 bytes of "head\r\n", so a save that ignored the start would
    // write an extra first line.
    saveSelectedLines(pieces, text, 6, text.size() - 6);
    // The overload taking bytes serves as the reference; selectionAsCrLfLines checks its results
    // against literal text.
    saveSelectedLines(whole, bytes);
    QCOMPARE(readAll(pieces), readAll(whole));
}

void TestPaneFiles::textWithTimes_data()
{
    // Line n, when timed, is at Base + n ms.
    const auto t = [](qint64 line) { return timeOfDay(Base + line * 1000) + ' '; };
    // As wide as a time and its space (12 + 1), so lines without a time stay aligned with the
    // timed ones.
    const QByteArray none(13, ' ');
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qint64>>("timedLines");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QList<qint64>{0} << QByteArray();
    QTest::newRow("a line goes on without a time")
        << QByteArray("a\r\nb\r\nc") << QList<qint64>{0, 2}
        << t(0) + "a\r\n" + none + "b\r\n" + t(2) + "c";
    QTest::newRow("lone CR and LF stay in their line")
        << QByteArray("a\rb\nc\r\nd\r\n") << QList<qint64>{1}
        << none + "a\rb\nc\r\n" + t(1) + "d\r\n";
    // One byte short of 256 KiB, which makes the CR the last byte of the first read and the LF the
    // first of the second.
    const QByteArray longLine((256 << 10) - 1, 'x');
    QTest::newRow("CR LF across two reads")
        << longLine + "\r\ny\r\n"
        << QList<qint64>{0, 1} << t(0) + longLine + "\r\n" + t(1) + "y\r\n";
}

void TestPaneFiles::textWithTimes()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, timedLines);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("times.txt"));
    // Must use the same formula as t in the data function. A line for which nullopt is returned
    // gets 13 spaces.
    saveTextWithTimes(path, PlainLines(text), [&](qint64 line) -> std::optional<qint64> {
        if (!timedLines.contains(line)) return std::nullopt;
        return Base + line * 1000;
    });
    QCOMPARE(readAll(path), expected);
}

// The times of a log's entries, each on its entry's first line, in a view
// that no longer starts at the log's first entry.
void TestPaneFiles::trafficWithTheEntriesTimes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("times.txt"));
    TrafficLog log(16);
    LogView view(log, LogRendering::String);
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "gone", Base);
    view.showLogEnd();
    view.clear();
    appendReceive(log, QStringLiteral("10.0.0.5"), 1234, "one\r\ntwo", Base + 1000);
    appendSend(log, "10.0.0.5:1234", "three", true, Base + 2000);
    view.showLogEnd();
    saveTextWithTimes(path, view, [&](qint64 line) -> std::optional<qint64> {
        const std::optional<qint64> entry = view.entryBeginning(line);
        if (!entry) return std::nullopt;
        return log.timeMicros(*entry);
    });
    QCOMPARE(readAll(path), timeOfDay(Base + 1000) + " recv from 10.0.0.5:1234-> one\r\n" +
                                QByteArray(13, ' ') + "two\r\n" + timeOfDay(Base + 2000) +
                                " send to 10.0.0.5:1234-> three\r\n");
}

void TestPaneFiles::overwritesWithoutAsking()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    saveWholeText(path, "a much longer text than the next one");
    // Shorter than the first text on purpose: without truncation the file would read "shorth
    // longer text than the next one".
    saveWholeText(path, "short");
    QCOMPARE(readAll(path), QByteArray("short"));
    saveSelectedLines(path, "");
    QCOMPARE(readAll(path), QByteArray());
}

void TestPaneFiles::uncreatableFileThrowsWithFullPath()
{
    // Tests may run as root, so a read-only folder would not stop them: a
    // path under a regular file cannot be created by anyone.
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString previous = QDir::currentPath();
    // The saves get a relative path, so the full path in the message can only come from resolving
    // it against this folder.
    QDir::setCurrent(dir.path());
    const QString relative = QStringLiteral("plain/out.txt");
    const QString expected =
        QStringLiteral("Cannot create file ") + QDir(dir.path()).absoluteFilePath(relative);

    const PlainLines model("x");
    // Runs the three ways of saving in turn: whole text from bytes, whole text from a model, and
    // selected lines from bytes.
    for (int how = 0; how < 3; ++how) {
        // Starts empty on each pass, so a save that does not throw fails the comparison below.
        QString message;
        try {
            if (how == 0)
                saveWholeText(relative, "x");
            else if (how == 1)
                saveWholeText(relative, model);
            else
                saveSelectedLines(relative, "x");
        } catch (const std::runtime_error& error) {
            message = QString::fromLocal8Bit(error.what());
        }
        QCOMPARE(message, expected);
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(TestPaneFiles)
#include "tst_panefiles.moc"
