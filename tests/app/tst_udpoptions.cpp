// The UDP choices as a user makes them, in a network of the test's own:
// "UDP Options..." joins a group that the server page then hears, the
// choice kept in OrvanelMore.ini and joined again after a restart; one the
// open socket refuses goes to the error box and stays chosen; the client
// page's local address is picked beside From Port, used and kept.
#include "app/UdpOptionsDialog.h"
#include "ownnetwork_fixture.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QToolButton>

namespace {

// Triggers the named action and waits for the dialog to be a visible child of the form. A wait
// that runs out gives nullptr, so callers check the result before they use it.
UdpOptionsDialog* openOptions(TForm1& w, const char* action)
{
    control<QAction>(w, action)->trigger();
    UdpOptionsDialog* dialog = nullptr;
    // The condition stores what it finds, so dialog can be set and still hidden when the wait
    // ends; the explicit nullptr keeps such a dialog from the caller.
    if (!QTest::qWaitFor(
            [&] { return (dialog = w.findChild<UdpOptionsDialog*>()) && dialog->isVisible(); }))
        return nullptr;
    return dialog;
}

// Finds a child by type and object name. A miss ends the whole program through qFatal, so callers
// use the result without a check.
template <class T> T* in(QDialog* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QLatin1String(name));
    if (!found) qFatal("the dialog has no %s", name);
    return found;
}

// Presses Join but does not look at the outcome, so it serves for groups the dialog takes and for
// text it refuses.
void joinOnVa(UdpOptionsDialog* dialog, const QString& group)
{
    auto* interfaces = in<QComboBox>(dialog, "CBoxSrvMcastIf");
    // findText gives -1 when no entry reads "va", which would leave the box with no choice; the
    // network must therefore have an interface of that name.
    interfaces->setCurrentIndex(interfaces->findText(QStringLiteral("va")));
    in<QLineEdit>(dialog, "EditSrvMcastGroup")->setText(group);
    QTest::mouseClick(in<QPushButton>(dialog, "ButtonSrvMcastJoin"), Qt::LeftButton);
}

void pressOk(UdpOptionsDialog* dialog)
{
    in<QDialogButtonBox>(dialog, "UdpOptionsSrvButtons")->button(QDialogButtonBox::Ok)->click();
}

void listenUdpOnAll(TForm1& w, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(1);
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentIndex(0); // 0.0.0.0
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
}

// The bytes travel as hex, so they pass through a command line unchanged. True means only that the
// peer reported "sent"; the caller still has to wait for the page to show the data.
bool sendToGroup(const QString& group, quint16 port, const QByteArray& data)
{
    PythonPeer sender({QStringLiteral("send"), QStringLiteral("10.9.0.2"), group,
                       QString::number(port), QString::fromLatin1(data.toHex()),
                       QStringLiteral("va")});
    return sender.nextLine().startsWith("sent");
}

// A file that cannot be opened reads as empty, so a contains() check on it fails instead of
// stopping the test.
QByteArray moreSettingsText(const QString& folder)
{
    QFile file(folder + QStringLiteral("/OrvanelMore.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own WindowFixture. Where a restart is tested, two fixtures follow one
// another over the same QTemporaryDir, and only what was written to that folder passes between
// them.
class TestUdpOptions : public QObject
{
    Q_OBJECT
private slots:
    void joinedGroupIsHeardAndKeptOverARestart();
    void groupTheSocketRefusesGoesToTheErrorBox();
    void localAddressIsPickedUsedAndKept();
};

void TestUdpOptions::joinedGroupIsHeardAndKeptOverARestart()
{
    // Declared outside the inner block so that the folder outlives the first fixture and the
    // second can read it.
    QTemporaryDir folder;
    {
        WindowFixture fixture(folder.path());
        TForm1& w = fixture.form();
        UdpOptionsDialog* dialog = openOptions(w, "UdpOptionsSrv");
        QVERIFY(dialog);
        joinOnVa(dialog, QStringLiteral("239.7.7.7"));
        QCOMPARE(in<QListWidget>(dialog, "ListSrvMcastGroups")->count(), 1);
        pressOk(dialog);
        // Checked before any socket is open: pressing OK alone must write the choice. The closing
        // line end in the searched text means that no second group may follow the first.
        QVERIFY(moreSettingsText(folder.path()).contains("Server/MulticastGroups=239.7.7.7\n"));
        // The socket opens after the group was chosen, so the join has to happen as listening
        // starts.
        listenUdpOnAll(w, 41100);
        QVERIFY(fixture.dialogs().errors.isEmpty());
        QVERIFY(sendToGroup(QStringLiteral("239.7.7.7"), 41100, "first run"));
        QTRY_VERIFY(
            WindowFixture::text(w.PartsForTests().serverPage.stringPane()).contains("first run"));
        fixture.endProgram();
    }
    WindowFixture fixture(folder.path());
    TForm1& w = fixture.form();
    // No dialog is opened in this run before the datagram arrives, so the group can only have come
    // from the kept settings.
    listenUdpOnAll(w, 41100);
    QVERIFY(sendToGroup(QStringLiteral("239.7.7.7"), 41100, "after restart"));
    QTRY_VERIFY(
        WindowFixture::text(w.PartsForTests().serverPage.stringPane()).contains("after restart"));
    UdpOptionsDialog* dialog = openOptions(w, "UdpOptionsSrv");
    QVERIFY(dialog);
    auto* groups = in<QListWidget>(dialog, "ListSrvMcastGroups");
    QCOMPARE(groups->count(), 1);
    QCOMPARE(groups->item(0)->text(), QStringLiteral("239.7.7.7"));
    QCOMPARE(in<QComboBox>(dialog, "CBoxSrvMcastIf")->currentText(), QStringLiteral("va"));
}

// An IPv6 group cannot be joined by the IPv4 socket open now.
void TestUdpOptions::groupTheSocketRefusesGoesToTheErrorBox()
{
    WindowFixture fixture;
    TForm1& w = fixture.form();
    // Listening starts before the dialog opens, so that OK has an open IPv4 socket to join the
    // group on.
    listenUdpOnAll(w, 41101);
    UdpOptionsDialog* dialog = openOptions(w, "UdpOptionsSrv");
    QVERIFY(dialog);
    // Text that is no address is stopped in the dialog itself: the list stays empty and the
    // problem label speaks.
    joinOnVa(dialog, QStringLiteral("not a group"));
    QCOMPARE(in<QListWidget>(dialog, "ListSrvMcastGroups")->count(), 0);
    QVERIFY(!in<QLabel>(dialog, "LabelSrvMcastProblem")->text().isEmpty());
    // A well-formed IPv6 group gets past the dialog; its refusal shows only once OK has been
    // pressed.
    joinOnVa(dialog, QStringLiteral("ff15::99"));
    pressOk(dialog);
    QTRY_COMPARE(fixture.dialogs().errors.size(), 1);
    QVERIFY2(fixture.dialogs().errors[0].contains(QStringLiteral("JoinGroup ff15::99")),
             qPrintable(fixture.dialogs().errors[0]));
    QVERIFY(moreSettingsText(fixture.folder()).contains("Server/MulticastGroups=ff15::99\n"));
}

// The local address ticked in the drop-down beside From Port ("": any).
QString checkedAddress(TForm1& w)
{
    for (QAction* action : control<QToolButton>(w, "ButtonCliFromAdr")->menu()->actions())
        if (action->isChecked()) return action->data().toString();
    // A distinct answer, because an empty string already means the wildcard; a menu with nothing
    // ticked must not pass for it.
    return QStringLiteral("none ticked");
}

void TestUdpOptions::localAddressIsPickedUsedAndKept()
{
    QTemporaryDir folder;
    {
        WindowFixture fixture(folder.path());
        TForm1& w = fixture.form();
        auto* button = control<QToolButton>(w, "ButtonCliFromAdr");
        QCOMPARE(checkedAddress(w), QString()); // the wildcard by default
        QAction* choice = nullptr;
        for (QAction* action : button->menu()->actions())
            if (action->text() == u"10.9.0.2") choice = action;
        QVERIFY(choice);
        choice->trigger();
        QCOMPARE(checkedAddress(w), QStringLiteral("10.9.0.2"));
        QVERIFY(button->toolTip().contains(QStringLiteral("10.9.0.2")));

        // The peer has to say "ready" before anything is sent, since a datagram to a port not yet
        // bound is lost.
        PythonPeer peer({QStringLiteral("recv"), QStringLiteral("41102")});
        QCOMPARE(peer.nextLine(), QByteArray("ready"));
        control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("10.9.0.1"));
        control<QLineEdit>(w, "EditCliPort")->setText(QStringLiteral("41102"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_COMPARE(control<QPushButton>(w, "ButtonConn")->text(), QStringLiteral("Disconnect"));
        w.PartsForTests().clientPage.sendBox()->setFocus();
        QTest::keyClicks(w.PartsForTests().clientPage.sendBox(), QStringLiteral("from"));
        QTest::mouseClick(w.PartsForTests().clientPage.stringButton(), Qt::LeftButton);
        // The third word of the peer's line is the sender's address. value() gives an empty array
        // for a shorter line, which fails the comparison instead of reading past the end.
        QCOMPARE(peer.nextLine().split(' ').value(2), QByteArray("10.9.0.2"));
        fixture.endProgram();
    }
    WindowFixture fixture(folder.path());
    QCOMPARE(checkedAddress(fixture.form()), QStringLiteral("10.9.0.2"));
}

int main(int argc, char** argv)
{
    enterOwnNetwork(argc, argv);
    QApplication app(argc, argv);
    TestUdpOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_udpoptions.moc"
