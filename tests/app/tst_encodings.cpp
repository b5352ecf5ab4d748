// A page's encoding, chosen in its panes' menus, against a real peer on
// 127.0.0.1: the string pane draws, copies, saves and tells assistive
// tools a UTF-8 peer's text as its characters, each in the cells of its
// bytes; a string send goes out in the encoding, or is refused whole; the
// choice comes back after a new start.
#include "panes/BPMemo.h"
#include "traffic/Cp1251.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

constexpr QChar Joiner(char16_t(0x2060));

QMenu* menuOf(TForm1& w, bool hex)
{
    return control<QMenu>(w, hex ? "PMMemoHex" : "PMMemoStr");
}

// Opens the pane's menu as a right click does and picks the encoding
// ("Windows1251", "UTF8", "Latin1").
void chooseEncoding(TForm1& w, const QString& encoding, bool fromHexMenu = false)
{
    QMenu* menu = menuOf(w, fromHexMenu);
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    const QString name = (fromHexMenu ? "EncodingHex" : "EncodingStr") + encoding;
    control<QAction>(w, name.toLatin1().constData())->trigger();
    menu->hide();
}

void type(QWidget* box, const QString& text)
{
    box->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The cells a valid UTF-8 text takes, as assistive tools read them: each
// character's UTF-16 units, then a word joiner for each byte left.
QString cellsOf(const QString& text)
{
    QString cells;
    for (const char32_t c : text.toUcs4()) {
        const QString units = QString::fromUcs4(&c, 1);
        cells += units + QString(units.toUtf8().size() - units.size(), Joiner);
    }
    return cells;
}

// The pane's viewport with the cell of every position.
struct Drawn
{
    QImage image;
    QAccessibleTextInterface* text;
    TBPMemo* pane;

    explicit Drawn(TBPMemo* pane)
        : image(pane->viewport()->grab().toImage()),
          text(QAccessible::queryAccessibleInterface(pane)->textInterface()), pane(pane)
    {}
    QRect cell(qint64 pos) const
    {
        const QRect global = text->characterRect(int(pos));
        return {pane->viewport()->mapFromGlobal(global.topLeft()), global.size()};
    }
    QImage cells(qint64 from, qint64 to) const { return image.copy(cell(from) | cell(to - 1)); }
};

// The middle of the ink in the image, across; -1 for none.
qreal inkMiddle(const QImage& image, QRgb background)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? -1 : (left + right + 1) / 2.0;
}

} // namespace

class TestEncodings : public QObject
{
    Q_OBJECT
private slots:
    void peerTextShowsAsItsCharacters_data();
    void peerTextShowsAsItsCharacters();
    void stringSendGoesOutInThePageEncoding_data();
    void stringSendGoesOutInThePageEncoding();
    void choiceComesBackAfterANewStart();
};

void TestEncodings::peerTextShowsAsItsCharacters_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArrayList>("reads"); // what the peer writes, one read each
    QTest::addColumn<QString>("cells");        // one character a cell of the bytes read
    QTest::addColumn<QStringList>("copied");   // each read's part of what Copy gives

    const QString greeting = QStringLiteral("Привет, мир €");
    QTest::newRow("Cyrillic and euro") << "UTF8" << QByteArrayList{greeting.toUtf8()}
                                       << cellsOf(greeting) << QStringList{greeting};
    const QString cjk = QStringLiteral("中文 ok");
    QTest::newRow("CJK") << "UTF8" << QByteArrayList{cjk.toUtf8()} << cellsOf(cjk)
                         << QStringList{cjk};
    const QString emoji = QStringLiteral("a\U0001F600b");
    QTest::newRow("emoji of 4 bytes")
        << "UTF8" << QByteArrayList{emoji.toUtf8()} << cellsOf(emoji) << QStringList{emoji};
    // Bytes that start no character show as the Windows-1251 pane shows them.
    QTest::newRow("invalid byte") << "UTF8" << QByteArrayList{"a\xff\xc3\xa9\x80z"}
                                  << QStringLiteral("a\u044f\u00e9\u2060\u0402z")
                                  << QStringList{QStringLiteral("a\u044f\u00e9\u0402z")};
    QTest::newRow("character cut across two reads")
        << "UTF8" << QByteArrayList{"x\xd0", "\x9fy"} << QStringLiteral("x\u0420\u045fy")
        << QStringList{QStringLiteral("x\u0420"), QStringLiteral("\u045fy")};
    QTest::newRow("Latin-1") << "Latin1" << QByteArrayList{"caf\xe9 \x80"}
                             << QStringLiteral("caf\u00e9 \u0402")
                             << QStringList{QStringLiteral("caf\u00e9 \u0402")};
}

void TestEncodings::peerTextShowsAsItsCharacters()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArrayList, reads);
    QFETCH(QString, cells);
    QFETCH(QStringList, copied);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    auto* pane = control<TBPMemo>(w, "MemoCliString");
    const TrafficLog& log = w.PartsForTests().clientPage.log();
    // Where each byte read stands in the pane: after its entry's "-> ".
    QList<qint64> positions;
    for (const QByteArray& read : reads) {
        const qint64 entries = log.endEntry();
        peer->write(read);
        QTRY_COMPARE(log.endEntry(), entries + 1);
        QTRY_VERIFY(pane->Text().endsWith(read + "\r\n"));
        const qint64 start = pane->TextLength() - 2 - read.size();
        for (qint64 i = 0; i < read.size(); ++i)
            positions << start + i;
    }
    QCOMPARE(positions.size(), cells.size());
    const QByteArray textBefore = pane->Text();
    const Drawn before(pane);

    chooseEncoding(w, encoding);
    QCOMPARE(pane->Text(), textBefore); // the cells and their bytes stay
    const Drawn after(pane);

    // Every cell as assistive tools read it, each entry's bytes in one piece.
    QString read;
    for (qsizetype i = 0; i < positions.size();) {
        qsizetype end = i + 1;
        while (end < positions.size() && positions[end] == positions[end - 1] + 1)
            ++end;
        read += after.text->text(int(positions[i]), int(positions[end - 1]) + 1);
        i = end;
    }
    QCOMPARE(read, cells);

    // Drawn: a byte shown by itself as before; a character of several bytes
    // once, across its cells, centred on them.
    const QRgb background = pane->Color().rgb();
    const QByteArray bytes = reads.join();
    for (qsizetype i = 0; i < positions.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        qsizetype end = i + 1;
        while (end < cells.size() && (cells[end] == Joiner || cells[end].isLowSurrogate()))
            ++end;
        const qint64 from = positions[i], to = positions[end - 1] + 1;
        if (end == i + 1 && cells[i] == Cp1251::toUnicode(byte)) {
            QVERIFY2(after.cells(from, to) == before.cells(from, to),
                     qPrintable(QString::number(i)));
        } else {
            QVERIFY2(after.cells(from, to) != before.cells(from, to),
                     qPrintable(QString::number(i)));
            const qreal middle = inkMiddle(after.cells(from, to), background);
            const int width = after.cell(from).width();
            QVERIFY2(std::abs(middle - (to - from) * width / 2.0) <= width / 4.0,
                     qPrintable(QStringLiteral("%1: ink at %2").arg(i).arg(middle)));
            // The character is one unit for assistive tools, from any of its cells.
            int start = -1, stop = -1;
            after.text->textAtOffset(int(to - 1), QAccessible::CharBoundary, &start, &stop);
            QCOMPARE(start, int(from));
            QCOMPARE(stop, int(to));
        }
        i = end;
    }

    // Copy gives each character once; Save writes the bytes as they came.
    control<QAction>(w, "SelectAllStr")->trigger();
    control<QAction>(w, "CopyStr")->trigger();
    const QString clipboard = QApplication::clipboard()->text();
    for (const QString& part : copied)
        QVERIFY2(clipboard.contains("-> " + part + "\r\n"), qPrintable(clipboard));
    const QString path = QDir(f.folder()).filePath(QStringLiteral("string.txt"));
    f.dialogs().saveNamesToGive << path;
    control<QAction>(w, "SavetoFileStr")->trigger();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), textBefore);
}

// A refused send ("error" given) sends and logs nothing and leaves the text
// in the box to be mended; "|" sent next arrives alone either way.
void TestEncodings::stringSendGoesOutInThePageEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("error");
    const QString greeting = QStringLiteral("Привет €\U0001F600");
    QTest::newRow("UTF-8") << "UTF8" << greeting << greeting.toUtf8() << QString();
    QTest::newRow("Latin-1") << "Latin1" << QStringLiteral("café ÿ") << QByteArray("caf\xe9 \xff")
                             << QString();
    QTest::newRow("Windows-1251") << "Windows1251" << QStringLiteral("Жж") << QByteArray("\xc6\xe6")
                                  << QString();
    const QString refused =
        QStringLiteral("The character \"%1\" (U+%2) has no %3 byte and cannot be sent.");
    QTest::newRow("Cyrillic in Latin-1")
        << "Latin1" << QStringLiteral("caf\u00e9 \u0416") << QByteArray()
        << refused.arg("\u0416", "0416", "Latin-1");
    QTest::newRow("accent in Windows-1251")
        << "Windows1251" << QStringLiteral("\u0416\u00e9") << QByteArray()
        << refused.arg("\u00e9", "00E9", "Windows-1251");
    QTest::newRow("emoji in Latin-1") << "Latin1" << QStringLiteral("a\U0001F600") << QByteArray()
                                      << refused.arg("\U0001F600", "1F600", "Latin-1");
}

void TestEncodings::stringSendGoesOutInThePageEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, error);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    chooseEncoding(w, "UTF8");
    chooseEncoding(w, encoding, true); // the hex pane's menu chooses for the page too
    auto* box = control<SendBox>(w, "EditCliSend");
    type(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.dialogs().errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(w.PartsForTests().clientPage.log().endEntry(), error.isEmpty() ? 1 : 0);
    QCOMPARE(box->text(), error.isEmpty() ? QString() : typed);
    box->clear();
    type(box, QStringLiteral("|"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(ReadExactly(peer, int(sent.size()) + 1), sent + "|");
    QCOMPARE(peer->bytesAvailable(), 0);
}

void TestEncodings::choiceComesBackAfterANewStart()
{
    QTemporaryDir dir;
    {
        WindowFixture f(dir.path());
        TForm1& w = f.form();
        chooseEncoding(w, "UTF8");
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        chooseEncoding(w, "Latin1", true);
        QVERIFY(w.close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    QFile more(QDir(dir.path()).filePath(QStringLiteral("OrvanelMore.ini")));
    QVERIFY(more.open(QIODevice::ReadOnly));
    const QByteArray kept = more.readAll();
    QVERIFY2(kept.contains("Client/Encoding=UTF-8\r\n") || kept.contains("Client/Encoding=UTF-8\n"),
             kept.constData());
    QVERIFY2(kept.contains("Server/Encoding=Latin-1"), kept.constData());

    WindowFixture f(dir.path());
    TForm1& w = f.form();
    QCOMPARE(control<TBPMemo>(w, "MemoCliString")->Encoding(), TextEncoding::Utf8);
    QCOMPARE(control<TBPMemo>(w, "MemoSrvString")->Encoding(), TextEncoding::Latin1);
    // The menu shows the shown page's choice.
    menuOf(w, false)->popup(QPoint(0, 0));
    QVERIFY(control<QAction>(w, "EncodingStrUTF8")->isChecked());
    QVERIFY(!control<QAction>(w, "EncodingStrLatin1")->isChecked());
    menuOf(w, false)->hide();
}

QTEST_MAIN(TestEncodings)
#include "tst_encodings.moc"
