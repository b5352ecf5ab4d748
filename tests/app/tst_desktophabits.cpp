// The desktop habits of the real window: its icon wherever it starts from,
// the keys for find, find next, save and closing find, the tips on controls
// whose caption says little, and the send group drawn clear of its boxes.
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// Presses a key on whatever has the focus, as the keyboard does.
void press(QKeyCombination key)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key.key(), key.keyboardModifiers());
}

} // namespace

class TestDesktopHabits : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsItsIconFromAnyFolder();
    void keysFindAndSaveThePaneWithTheFocus();
    void controlsCarryTips_data();
    void controlsCarryTips();
    void groupFrameKeepsClearOfItsOptions_data();
    void groupFrameKeepsClearOfItsOptions();
};

// The fixture starts the window in an empty temporary folder.
void TestDesktopHabits::windowShowsItsIconFromAnyFolder()
{
    WindowFixture f;
    TForm1& w = f.form();
    const QIcon icon = w.windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 256}) {
        const QImage shipped(
            QStringLiteral(ORVANEL_SOURCE_DIR "/packaging/icons/orvanel-%1.png").arg(size));
        QVERIFY(!shipped.isNull());
        QCOMPARE(icon.pixmap(QSize(size, size))
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 shipped.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // The find dialog is one of the window's own.
    const QIcon dialogIcon = w.findChild<TFindDialog*>(QStringLiteral("FindDialog"))->windowIcon();
    QCOMPARE(dialogIcon.pixmap(QSize(32, 32)).toImage(), icon.pixmap(QSize(32, 32)).toImage());
}

void TestDesktopHabits::keysFindAndSaveThePaneWithTheFocus()
{
    WindowFixture f;
    TForm1& w = f.form();
    QTcpServer server;
    QTcpSocket* link = ConnectClientPage(w, server);
    QVERIFY(link);
    link->write("hello hello");
    auto* stringPane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliString"));
    auto* hexPane = w.findChild<TBPMemo*>(QStringLiteral("MemoCliHex"));
    QTRY_VERIFY(stringPane->Text().contains("hello hello") && hexPane->Text().contains("6c 6c"));
    auto* dialog = w.findChild<TFindDialog*>(QStringLiteral("FindDialog"));
    auto* findText = dialog->findChild<QLineEdit*>(QStringLiteral("FindTextEdit"));

    // Ctrl+F in the hex pane searches the hex pane; Enter finds the first match.
    hexPane->setFocus();
    QTRY_VERIFY(hexPane->hasFocus());
    press(Qt::CTRL | Qt::Key_F);
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    QTRY_VERIFY(findText->hasFocus());
    QTest::keyClicks(findText, QStringLiteral("6c 6c"));
    press(QKeyCombination(Qt::Key_Return));
    const qint64 first = hexPane->Text().indexOf("6c 6c");
    QCOMPARE(hexPane->SelStart(), first);
    QTRY_VERIFY(hexPane->hasFocus());
    QTRY_COMPARE(QApplication::activeWindow(), &w);

    // F3 in the pane finds the next one; past the last it says so.
    press(QKeyCombination(Qt::Key_F3));
    QCOMPARE(hexPane->SelStart(), hexPane->Text().indexOf("6c 6c", first + 1));
    QTRY_VERIFY(SelectionPainted(hexPane));
    QVERIFY(f.dialogs().findErrors.isEmpty());
    press(QKeyCombination(Qt::Key_F3));
    QCOMPARE(f.dialogs().findErrors,
             QStringList{"There are no further occurences of \"6c 6c\" in Memo."});

    // Escape in the pane closes the dialog left open.
    QVERIFY(dialog->isVisible());
    press(QKeyCombination(Qt::Key_Escape));
    QTRY_VERIFY(!dialog->isVisible());

    // From the send box Ctrl+F searches the string pane; F3 works in the dialog too.
    auto* sendBox = w.findChild<QWidget*>(QStringLiteral("EditCliSend"));
    sendBox->setFocus();
    QTRY_VERIFY(sendBox->hasFocus());
    press(Qt::CTRL | Qt::Key_F);
    QTRY_VERIFY(findText->hasFocus());
    findText->selectAll();
    QTest::keyClicks(findText, QStringLiteral("hello"));
    press(QKeyCombination(Qt::Key_F3));
    QCOMPARE(stringPane->SelStart(), stringPane->Text().indexOf("hello"));
    QTRY_VERIFY(SelectionPainted(stringPane));

    // Ctrl+S saves the pane with the focus, whole.
    const QString path = f.folder() + QStringLiteral("/hex.txt");
    f.dialogs().saveNamesToGive << path;
    hexPane->setFocus();
    QTRY_VERIFY(hexPane->hasFocus());
    press(Qt::CTRL | Qt::Key_S);
    QCOMPARE(readAll(path), hexPane->Text());
    QVERIFY(f.dialogs().errors.isEmpty());
}

void TestDesktopHabits::controlsCarryTips_data()
{
    QTest::addColumn<QString>("control");
    for (const char* name : {"ChBoxCliLocEcho", "ChBoxSrvCR", "ChBoxCliLF", "ButtonSrvHex",
                             "ButtonCliString", "EditCliFromPort", "CBoxSrvConn", "CBoxSrvAdr"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDesktopHabits::controlsCarryTips()
{
    QFETCH(QString, control);
    WindowFixture f;
    auto* widget = f.form().findChild<QWidget*>(control);
    QVERIFY(widget);
    QVERIFY(!widget->toolTip().isEmpty());
}

void TestDesktopHabits::groupFrameKeepsClearOfItsOptions_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("options");
    QTest::newRow("client send") << "GroupBoxCliSend" << QSize(144, 63) << 3;
    QTest::newRow("server send") << "GroupBoxSrvSend" << QSize(144, 63) << 3;
    QTest::newRow("client protocol") << "RadioGroupCliProto" << QSize(105, 32) << 3;
    QTest::newRow("server protocol") << "RadioGroupSrvProto" << QSize(105, 32) << 3;
}

// At the window's fixed places and the default font, each check box of a
// send group and each radio button of a protocol group is drawn as it is on
// a plain background: no line of the group's frame shows through it.
void TestDesktopHabits::groupFrameKeepsClearOfItsOptions()
{
    QFETCH(QString, group);
    QFETCH(QSize, size);
    QFETCH(int, options);
    WindowFixture f;
    auto* box = f.form().findChild<QGroupBox*>(group);
    QVERIFY(box);
    QCOMPARE(box->geometry().size(), size);
    const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<QAbstractButton*> found;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            found << button;
    QCOMPARE(found.size(), options);
    for (QAbstractButton* option : found) {
        QVERIFY2(box->rect().contains(option->geometry()), qPrintable(option->text()));
        const QImage alone = option->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(drawn.copy(option->geometry()) == alone, qPrintable(option->text()));
    }
}

QTEST_MAIN(TestDesktopHabits)
#include "tst_desktophabits.moc"
