// The README's examples tried as a user would on the client page, against a
// real peer on 127.0.0.1: hex typed into the send box, a received NUL in
// what the string pane copies and saves, and the Windows-1251 text of the
// panes and the send box.
#include "panes/BPMemo.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

struct Page
{
    QWidget* sendBox;
    TBPMemo* stringPane;
};

Page clientPage(TForm1& w)
{
    return {w.findChild<QWidget*>(QStringLiteral("EditCliSend")),
            w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"))};
}

void type(QWidget* box, const QString& text)
{
    box->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void trigger(TForm1& w, const char* action)
{
    QAction* found = w.findChild<QAction*>(QLatin1String(action));
    QVERIFY2(found, action);
    found->trigger();
}

// What the string pane's Copy puts on the clipboard after Select All.
QString copiedStringPane(TForm1& w)
{
    trigger(w, "SelectAllStr");
    trigger(w, "CopyStr");
    return QApplication::clipboard()->text();
}

} // namespace

class TestReadmeExamples : public QObject
{
    Q_OBJECT
private slots:
    void hexTyped_data();
    void hexTyped();
    void receivedNulIsCopiedAndSavedAs01();
    void textIsWindows1251BothWays();
};

void TestReadmeExamples::hexTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("41 42") << "41 42" << QByteArray("\x41\x42");
    QTest::newRow("4142") << "4142" << QByteArray("\x41\x42");
    QTest::newRow("0x41,0x42") << "0x41,0x42" << QByteArray("\x04\x10\x42");
    QTest::newRow("0x41") << "0x41" << QByteArray("\x04\x10");
}

void TestReadmeExamples::hexTyped()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    const Page page = clientPage(w);
    type(page.sendBox, typed);
    QTest::keyClick(page.sendBox, Qt::Key_Return, Qt::AltModifier);
    // A marker after it shows that nothing else went before.
    type(page.sendBox, QStringLiteral("|"));
    QTest::keyClick(page.sendBox, Qt::Key_Return);
    QCOMPARE(ReadExactly(peer, int(sent.size()) + 1), sent + "|");
}

void TestReadmeExamples::receivedNulIsCopiedAndSavedAs01()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    const Page page = clientPage(w);
    peer->write(QByteArray("a\0b", 3));
    QTRY_VERIFY(page.stringPane->Text().contains("-> a"));

    const QString copied = copiedStringPane(w);
    QVERIFY2(copied.contains(QStringLiteral("-> a\u0001b\r\n")), qPrintable(copied));
    QVERIFY(!copied.contains(QChar(0)));

    const QString path = QDir(f.folder()).filePath(QStringLiteral("string.txt"));
    f.dialogs().saveNamesToGive << path;
    trigger(w, "SavetoFileStr");
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QVERIFY2(bytes.contains("-> a\x01"
                            "b\r\n"),
             bytes.constData());
    QVERIFY(!bytes.contains('\0'));
}

void TestReadmeExamples::textIsWindows1251BothWays()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    const Page page = clientPage(w);

    // A UTF-8 peer's "café": its "é" is two bytes, two Windows-1251 characters.
    peer->write("caf\xc3\xa9");
    QTRY_VERIFY(page.stringPane->Text().contains("caf"));
    const QString copied = copiedStringPane(w);
    QVERIFY2(copied.contains(QStringLiteral("-> caf\u0413\u00a9\r\n")), qPrintable(copied));

    // What is typed goes as Windows-1251, one byte a character; a text with
    // one that Windows-1251 lacks is refused whole, with the error box.
    type(page.sendBox, QStringLiteral("\u0416\u00e9"));
    QTest::keyClick(page.sendBox, Qt::Key_Return);
    QCOMPARE(f.dialogs().errors.size(), 1);
    QTest::keyClick(page.sendBox, Qt::Key_Backspace);
    QTest::keyClick(page.sendBox, Qt::Key_Return);
    QCOMPARE(ReadExactly(peer, 1), QByteArray("\xc6"));
}

QTEST_MAIN(TestReadmeExamples)
#include "tst_readmeexamples.moc"
