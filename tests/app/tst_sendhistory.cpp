// Up and Down in a send box: the page's history of sends on its own, then
// in the real window after real sends over 127.0.0.1.
#include "app/UserDialogs.h"
#include "widgets/SendBox.h"
#include "widgets/SendHistory.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace {

// The box as a page shows it: "+text" sends text (the box is emptied),
// "=text" types text into the box, "^" is Up, "v" is Down. The box's text
// after each Up and Down is what the walk shows.
QStringList walk(SendHistory& history, const QStringList& steps)
{
    QString box;
    QStringList shown;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('+'))) {
            history.record(step.mid(1));
            box.clear();
        } else if (step.startsWith(QLatin1Char('='))) {
            box = step.mid(1);
        } else {
            const std::optional<QString> text =
                step == QLatin1String("^") ? history.older(box) : history.newer();
            if (text) box = *text;
            shown << box;
        }
    }
    return shown;
}

// Up pressed until the box stops changing: every text the history holds.
QStringList upToTheOldest(QWidget* box, const std::function<QString()>& text)
{
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(box, Qt::Key_Up);
        if (!seen.isEmpty() && seen.last() == text()) break;
        seen << text();
    }
    return seen;
}

} // namespace

class TestSendHistory : public QObject
{
    Q_OBJECT
private slots:
    void walks_data();
    void walks();
    void oldestTextsAreForgottenBeyondTheLimits();
    void upAndDownInTheWindowsSendBoxes();
};

void TestSendHistory::walks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing sent: Up and Down leave the line")
        << QStringList{"=draft", "^", "v"} << QStringList{"draft", "draft"};
    QTest::newRow("newest first, and back down to the empty line")
        << QStringList{"+a", "+b", "+c", "^", "^", "^", "v", "v", "v"}
        << QStringList{"c", "b", "a", "b", "c", ""};
    QTest::newRow("Up at the oldest and Down at the line do nothing")
        << QStringList{"+a", "+b", "^", "^", "^", "v", "v", "v"}
        << QStringList{"b", "a", "a", "b", "", ""};
    QTest::newRow("the line being typed comes back")
        << QStringList{"+a", "=typing", "^", "v", "=typing more", "^", "^", "v", "v"}
        << QStringList{"a", "typing", "a", "a", "typing more", "typing more"};
    QTest::newRow("no repeat in a row, repeats apart are kept")
        << QStringList{"+a", "+a", "+b", "+a", "^", "^", "^", "^"}
        << QStringList{"a", "b", "a", "a"};
    QTest::newRow("an empty send is not kept")
        << QStringList{"+a", "+", "^", "^"} << QStringList{"a", "a"};
    QTest::newRow("an edit of a recalled text is not kept")
        << QStringList{"+a", "+b", "^", "=b edited", "^", "v"} << QStringList{"b", "a", "b"};
    QTest::newRow("a send starts the walk again from the empty line")
        << QStringList{"+a", "+b", "=x", "^", "^", "+a", "^", "^", "^", "v", "v", "v", "v"}
        << QStringList{"b", "a", "a", "b", "a", "b", "a", "", ""};
}

void TestSendHistory::walks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    SendHistory history;
    QCOMPARE(walk(history, steps), shown);
}

void TestSendHistory::oldestTextsAreForgottenBeyondTheLimits()
{
    SendHistory byCount;
    for (int i = 0; i <= SendHistory::MaxTexts; ++i)
        byCount.record(QString::number(i));
    QCOMPARE(byCount.size(), SendHistory::MaxTexts);
    std::optional<QString> oldest;
    while (const std::optional<QString> text = byCount.older(QString()))
        oldest = text;
    QCOMPARE(*oldest, QStringLiteral("1"));

    // Eight boxes full of hex fill the characters; a ninth pushes out the first.
    SendHistory bySize;
    const qsizetype full = SendHistory::MaxCharacters / 8;
    for (char c : {'1', '2', '3', '4', '5', '6', '7', '8'})
        bySize.record(QString(full, QLatin1Char(c)));
    QCOMPARE(bySize.size(), 8);
    bySize.record(QStringLiteral("9"));
    QCOMPARE(bySize.size(), 8);
    for (int i = 0; i < 7; ++i)
        bySize.older(QString());
    QCOMPARE(bySize.older(QString())->front(), QLatin1Char('2'));
    QVERIFY(!bySize.older(QString()));
}

void TestSendHistory::upAndDownInTheWindowsSendBoxes()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(false);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(false);
    QTcpSocket* peer = ConnectClientPage(w, server);
    QVERIFY(peer);
    SendBox* box = control<SendBox>(w, "EditCliSend");
    const auto text = [box] { return box->text(); };

    // Sent with Enter, Alt+Enter and both buttons; "zz" as hex sends nothing.
    QTest::keyClicks(box, QStringLiteral("one"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("41 42"));
    QTest::keyClick(box, Qt::Key_Return, Qt::AltModifier);
    box->setText(QStringLiteral("41 42"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonCliHex"), Qt::LeftButton);
    box->setText(QStringLiteral("two"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonCliString"), Qt::LeftButton);
    box->setText(QStringLiteral("zz"));
    QTest::keyClick(box, Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(ReadExactly(peer, 10), QByteArray("oneABABtwo"));
    QVERIFY(text().isEmpty());

    // The line being typed is kept while Up and Down walk the sends.
    QTest::keyClicks(box, QStringLiteral("draft"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(text(), QStringLiteral("two"));
    QCOMPARE(box->cursorPosition(), 3);
    QCOMPARE(upToTheOldest(box, text), (QStringList{"41 42", "one"}));
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(text(), QStringLiteral("two"));
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(text(), QStringLiteral("draft"));
    QCOMPARE(box->cursorPosition(), 5);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(text(), QStringLiteral("draft"));

    // Enter and Alt+Enter send a recalled line as typed ones.
    box->clear();
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(text(), QStringLiteral("two"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(ReadExactly(peer, 5), QByteArray("ABtwo"));

    // A send that fails sends nothing and is not kept; the box keeps it.
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    box->setText(QStringLiteral("lost"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.dialogs().messages, QStringList{QStringLiteral("Please Connect to Server!")});
    QCOMPARE(upToTheOldest(box, text), (QStringList{"two", "41 42", "two", "41 42", "one"}));

    // The server page has a history of its own.
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    control<SendBox>(w, "EditSrvSend")->setText(QStringLiteral("typed"));
    QTest::keyClick(control<SendBox>(w, "EditSrvSend"), Qt::Key_Up);
    QCOMPARE(control<SendBox>(w, "EditSrvSend")->text(), QStringLiteral("typed"));
}

QTEST_MAIN(TestSendHistory)
#include "tst_sendhistory.moc"
