// TLS on both pages against peers we did not write (openssl s_server and
// s_client), with certificates openssl made for the test: the trust dialog
// as the user meets it, the failures named, the server's clients handled
// each on its own, and the link's details where the user looks.
#include "log/TrafficLog.h"
#include "settings/MoreSettings.h"
#include "settings/SettingsFile.h"
#include "tls_fixture.h"
#include "window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

void connectTls(TForm1& w, const QString& host, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(2);
    control<QLineEdit>(w, "EditCliAdr")->setText(host);
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

bool connected(TForm1& w)
{
    return control<QPushButton>(w, "ButtonConn")->text() == QLatin1String("Disconnect");
}

QDialog* trustDialog(TForm1& w)
{
    auto* dialog = w.findChild<QDialog*>(QStringLiteral("TlsTrustDialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void answer(TForm1& w, const char* button)
{
    QDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = trustDialog(w)) != nullptr, 10000);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    QTRY_VERIFY(!trustDialog(w));
}

void send(TForm1& w, const char* box, const QString& text)
{
    control<SendBox>(w, box)->setText(text);
    QTest::keyClick(control<SendBox>(w, box), Qt::Key_Return);
}

// The certificate's SHA-256 fingerprint as openssl tells it ("AB:CD:...").
QByteArray fingerprintOf(const QString& certificate)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"x509", "-in", certificate, "-noout", "-fingerprint", "-sha256"});
    if (!openssl.waitForFinished(10000)) return {};
    const QByteArray line = openssl.readAllStandardOutput().trimmed();
    return line.mid(line.indexOf('=') + 1);
}

// What the user does to end a TLS link.
enum class UserClose {
    Disconnect,
    CloseConnection,
    CloseAllConnections,
    CloseListener,
    CloseWindow
};

} // namespace

class TestTls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void trustedChainExchangesBytesBothWays();
    void failedCheckAsksTheUser_data();
    void failedCheckAsksTheUser();
    void aChangedCertificateCanReplaceTheTrustedOne();
    void aTrustThatCannotBeKeptSaysSo();
    void nonTlsPeerIsNamed();
    void serverExchangesWithOpenSslClient();
    void serverTipsItsIpv6Client();
    void badClientsAreNotListedNorBoxed();
    void tlsIsWrittenAsTcpForOlderCopies();
    void userClosesSendCloseNotify_data();
    void userClosesSendCloseNotify();
    void serverTellsTheClientsAlert_data();
    void serverTellsTheClientsAlert();

private:
    std::unique_ptr<TlsCertificates> certificates;
};

void TestTls::initTestCase()
{
    certificates = std::make_unique<TlsCertificates>();
    QVERIFY2(certificates->ok(), "openssl did not make the test certificates");
    certificates->trustTestCa();
}

void TestTls::trustedChainExchangesBytesBothWays()
{
    OpenSslServer server(*certificates, QStringLiteral("trusted"));
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    connectTls(w, QStringLiteral("localhost"), server.port());
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    QVERIFY(!trustDialog(w));
    QCOMPARE(f.dialogs().errors, QStringList());

    send(w, "EditCliSend", QStringLiteral("hello over tls"));
    QCOMPARE(server.receive(14), QByteArray("hello over tls"));
    server.send(QByteArray("back\x01\xff", 6));
    const QByteArray entry = "recv from 127.0.0.1:" + QByteArray::number(server.port()) + "-> back";
    QTRY_VERIFY(f.text(control<TBPMemo>(w, "MemoCliString")).contains(entry));
    QTRY_VERIFY(f.text(control<TBPMemo>(w, "MemoCliHex")).contains("62 61 63 6b 01 ff"));

    const QString tip = control<QPushButton>(w, "ButtonConn")->toolTip();
    QVERIFY2(tip.contains(QLatin1String("TLS 1.")) && tip.contains(QLatin1String("localhost")),
             qPrintable(tip));
}

// A certificate that fails the check is shown with its errors in words; the
// user's answer decides, and Cancel ends there: the dialog named the reason.
void TestTls::failedCheckAsksTheUser_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("shown");
    QTest::newRow("self-signed, cancel") << "self"
                                         << "ButtonTlsCancel" << false << "self-signed";
    QTest::newRow("self-signed, trust once") << "self"
                                             << "ButtonTlsTrustOnce" << true << "self-signed";
    QTest::newRow("expired, cancel") << "expired"
                                     << "ButtonTlsCancel" << false << "has expired";
    QTest::newRow("wrong name, cancel") << "wrongname"
                                        << "ButtonTlsCancel" << false << "host name did not match";
    QTest::newRow("common name only, cancel")
        << "namemix"
        << "ButtonTlsCancel" << false << "host name did not match";
    QTest::newRow("common name only, trust once")
        << "namemix"
        << "ButtonTlsTrustOnce" << true << "host name did not match";
}

void TestTls::failedCheckAsksTheUser()
{
    QFETCH(QString, certificate);
    QFETCH(QString, button);
    QFETCH(bool, connects);
    QFETCH(QString, shown);
    OpenSslServer server(*certificates, certificate);
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    connectTls(w, QStringLiteral("localhost"), server.port());
    QTRY_VERIFY_WITH_TIMEOUT(trustDialog(w), 10000);
    const QString text = trustDialog(w)->findChild<QLabel*>("LabelTlsCertificate")->text();
    QVERIFY2(text.contains(shown, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("SHA-256: ")) &&
                 text.contains(QLatin1String("Issuer: ")) &&
                 text.contains(QLatin1String("Valid until: ")),
             qPrintable(text));
    answer(w, qPrintable(button));
    if (connects) {
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        send(w, "EditCliSend", QStringLiteral("once"));
        QCOMPARE(server.receive(4), QByteArray("once"));
        // Once is once: the next connect asks again.
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(trustDialog(w), 10000);
        answer(w, "ButtonTlsCancel");
    }
    // Cancel shows nothing more, and the page can connect again.
    QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
    QVERIFY(!connected(w));
    QVERIFY(control<QPushButton>(w, "ButtonConn")->isEnabled());
}

// A host and port trusted always that shows another certificate: the box
// shows both, names the file that keeps the trust, and Cancel (the default)
// leaves the trust as it was; the new one can take the old one's place.
void TestTls::aChangedCertificateCanReplaceTheTrustedOne()
{
    WindowFixture f;
    TForm1& w = f.form();
    const QString store = f.folder() + "/OrvanelTrustedCertificates.ini";
    quint16 port = 0;
    {
        OpenSslServer server(*certificates, QStringLiteral("self"));
        QVERIFY(server.started());
        port = server.port();
        connectTls(w, QStringLiteral("localhost"), port);
        answer(w, "ButtonTlsTrustAlways");
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        // Kept: the next connect asks nothing.
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        QVERIFY(!trustDialog(w));
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    }
    // Kept like the server's key: for its owner only.
    QCOMPARE(QFile::permissions(store) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    const QByteArray trusted = fingerprintOf(certificates->certificate(QStringLiteral("self")));
    const QByteArray shown = fingerprintOf(certificates->certificate(QStringLiteral("self2")));
    QVERIFY(!trusted.isEmpty() && !shown.isEmpty() && trusted != shown);

    OpenSslServer changed(*certificates, QStringLiteral("self2"), port);
    QVERIFY(changed.started());
    for (const char* button : {"ButtonTlsCancel", "ButtonTlsTrustNew"}) {
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(trustDialog(w), 10000);
        const QString text = trustDialog(w)->findChild<QLabel*>("LabelTlsCertificate")->text();
        QVERIFY2(text.contains(QLatin1String("Trusted: SHA-256 ") + trusted) &&
                     text.contains(QLatin1String("Shown now: SHA-256 ") + shown) &&
                     text.contains(store),
                 qPrintable(text));
        QVERIFY(!trustDialog(w)->findChild<QPushButton*>("ButtonTlsTrustOnce"));
        if (QByteArray(button) == "ButtonTlsCancel") {
            // Enter answers Cancel: nothing is trusted by accident.
            QTest::keyClick(trustDialog(w), Qt::Key_Return);
            QTRY_VERIFY(!trustDialog(w));
            QVERIFY(eventLoopCaughtUp());
            QVERIFY(!connected(w));
        } else {
            answer(w, button);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
    QFile kept(store);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray keptText = kept.readAll();
    QVERIFY2(keptText.contains(shown) && !keptText.contains(trusted), keptText.constData());
    // The new one is the one trusted always now.
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    QVERIFY(!trustDialog(w));
}

// A trust store that cannot be written (a folder in its place): Trust
// Always says why and connects once; the next connect asks again.
void TestTls::aTrustThatCannotBeKeptSaysSo()
{
    WindowFixture f;
    TForm1& w = f.form();
    const QString store = f.folder() + "/OrvanelTrustedCertificates.ini";
    QVERIFY(QDir().mkdir(store));
    OpenSslServer server(*certificates, QStringLiteral("self"));
    QVERIFY(server.started());
    connectTls(w, QStringLiteral("localhost"), server.port());
    answer(w, "ButtonTlsTrustAlways");
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    QCOMPARE(f.dialogs().errors,
             QStringList{QStringLiteral("The certificate cannot be trusted always: %1 is not a "
                                        "file. It is trusted for this connect only.")
                             .arg(store)});
    send(w, "EditCliSend", QStringLiteral("once"));
    QCOMPARE(server.receive(4), QByteArray("once"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(trustDialog(w), 10000);
    answer(w, "ButtonTlsCancel");
    QVERIFY(!connected(w));
    // The folder in its place is left as it was.
    QCOMPARE(QFileInfo(store).permissions() & QFile::ExeOwner, QFile::ExeOwner);
}

void TestTls::nonTlsPeerIsNamed()
{
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        QTcpSocket* peer = plain.nextPendingConnection();
        peer->write("220 plain text service ready\r\n");
    });
    WindowFixture f;
    connectTls(f.form(), QStringLiteral("127.0.0.1"), plain.serverPort());
    QTRY_COMPARE_WITH_TIMEOUT(
        f.dialogs().errors,
        QStringList{"Error 20001 in function Handshake\r\nThe peer does not speak TLS."}, 10000);
    QVERIFY(!connected(f.form()));
}

void TestTls::serverExchangesWithOpenSslClient()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(2);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));
    // Made on first use, the key for its owner only.
    QFile key(f.folder() + "/OrvanelServer.key");
    QVERIFY(key.exists());
    QCOMPARE(key.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    OpenSslClient client(port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    const QString tip = list->itemData(0, Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QLatin1String("TLS 1.")), qPrintable(tip));
    client.send("from s_client\n");
    QTRY_VERIFY(f.text(control<TBPMemo>(w, "MemoSrvString")).contains("-> from s_client"));
    send(w, "EditSrvSend", QStringLiteral("to s_client"));
    QCOMPARE(client.receive(11), QByteArray("to s_client"));
}

// The tip goes to the client's entry, which names an IPv6 peer in brackets.
void TestTls::serverTipsItsIpv6Client()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentText(QStringLiteral("::1"));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(2);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(w, "ButtonSrvList")->text(), QStringLiteral("Close"));

    OpenSslClient client(port, {}, QStringLiteral("[::1]"));
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    QVERIFY2(list->itemText(0).startsWith(QLatin1String("[::1]:")), qPrintable(list->itemText(0)));
    QTRY_VERIFY2(list->itemData(0, Qt::ToolTipRole).toString().startsWith(QLatin1String("TLS 1.")),
                 qPrintable(list->itemData(0, Qt::ToolTipRole).toString()));
}

// A client that sends garbage and one that stops halfway are dropped, each
// told in the label only; a good client beside them is served meanwhile.
void TestTls::badClientsAreNotListedNorBoxed()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(2);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    auto* label = control<QLabel>(w, "LabelSrvConn");
    auto* list = control<QComboBox>(w, "CBoxSrvConn");

    // Known as soon as its bytes come: well before the handshake's 10 s.
    RawClient garbage(port);
    QVERIFY(sendAll(garbage.descriptor, "GET / HTTP/1.0\r\n\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Server Connections (1 TLS failed)"),
                              5000);
    const QString garbagePeer = QStringLiteral("127.0.0.1:%1").arg(localPortOf(garbage.descriptor));
    QVERIFY2(
        label->toolTip().contains(garbagePeer + QStringLiteral(": The peer does not speak TLS")),
        qPrintable(label->toolTip()));

    RawClient stalled(port);
    QVERIFY(sendAll(stalled.descriptor, QByteArray("\x16\x03\x01\x02\x00\x01", 6))); // half a hello
    OpenSslClient good(port);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    good.send("fine\n");
    QTRY_VERIFY(f.text(control<TBPMemo>(w, "MemoSrvString")).contains("-> fine"));

    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Server Connections (2 TLS failed)"),
                              20000);
    const QString stalledPeer = QStringLiteral("127.0.0.1:%1").arg(localPortOf(stalled.descriptor));
    QVERIFY2(
        label->toolTip().contains(stalledPeer + QStringLiteral(": The TLS handshake timed out")),
        qPrintable(label->toolTip()));
    QCOMPARE(list->count(), 1);
    QCOMPARE(f.dialogs().errors + f.dialogs().messages, QStringList());
}

// Orvanel.ini says TCP for a TLS page, as older copies read it; the more
// settings beside it say TLS and keep the server's picked certificate.
void TestTls::tlsIsWrittenAsTcpForOlderCopies()
{
    QTemporaryDir folder;
    {
        WindowFixture f(folder.path());
        control<RadioGroup>(f.form(), "RadioGroupCliProto")->SetItemIndex(2);
        control<RadioGroup>(f.form(), "RadioGroupSrvProto")->SetItemIndex(2);
        f.dialogs().openNamesToGive = {certificates->certificate(QStringLiteral("trusted")),
                                       certificates->key(QStringLiteral("trusted"))};
        control<QAction>(f.form(), "TlsCertificate")->trigger();
        f.form().SaveSettings();
    }
    const SettingsRecord written = readSettingsFile(folder.filePath("Orvanel.ini"));
    QCOMPARE(written.client.protocol, 0);
    QCOMPARE(written.server.protocol, 0);
    const MoreSettings more = MoreSettings::read(folder.filePath("OrvanelMore.ini"));
    QCOMPARE(more.value(QStringLiteral("Client/Tls")), QStringLiteral("1"));
    QCOMPARE(more.value(QStringLiteral("Server/Tls")), QStringLiteral("1"));
    {
        WindowFixture f(folder.path());
        TForm1& w = f.form();
        w.LoadSettings();
        QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 2);
        QCOMPARE(control<RadioGroup>(w, "RadioGroupSrvProto")->ItemIndex(), 2);
        // The picked certificate is the server's: the client page takes it
        // without asking (a self-signed one would ask).
        const quint16 port = freeTcpPort();
        control<QComboBox>(w, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
        QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
        connectTls(w, QStringLiteral("localhost"), port);
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        QVERIFY(!trustDialog(w));
    }
    // An older copy set the client page to UDP meanwhile: its choice stands.
    SettingsRecord older = written;
    older.client.protocol = 1;
    writeSettingsFile(folder.filePath("Orvanel.ini"), older);
    WindowFixture f(folder.path());
    f.form().LoadSettings();
    QCOMPARE(control<RadioGroup>(f.form(), "RadioGroupCliProto")->ItemIndex(), 1);
    QCOMPARE(control<RadioGroup>(f.form(), "RadioGroupSrvProto")->ItemIndex(), 2);
}

// Every close the user makes ends TLS with its close alert, after bytes
// went both ways, against openssl and Python's ssl (which tell an alert
// from a bare end of the stream). The window's close is followed by no turn
// of the event loop, as at the program's end.
void TestTls::userClosesSendCloseNotify_data()
{
    QTest::addColumn<bool>("serverPage");
    QTest::addColumn<UserClose>("how");
    QTest::addColumn<bool>("python");
    QTest::addColumn<bool>("flood"); // the peer still sending, what it sent not all read
    QTest::newRow("Disconnect, s_server") << false << UserClose::Disconnect << false << false;
    QTest::newRow("Disconnect, Python") << false << UserClose::Disconnect << true << false;
    QTest::newRow("Disconnect amid a flood") << false << UserClose::Disconnect << true << true;
    QTest::newRow("client page, window closed")
        << false << UserClose::CloseWindow << false << false;
    QTest::newRow("Close Connection, s_client")
        << true << UserClose::CloseConnection << false << false;
    QTest::newRow("Close Connection amid a flood")
        << true << UserClose::CloseConnection << true << true;
    QTest::newRow("Close All Connections, Python")
        << true << UserClose::CloseAllConnections << true << false;
    QTest::newRow("listener closed, s_client")
        << true << UserClose::CloseListener << false << false;
    QTest::newRow("server page, window closed") << true << UserClose::CloseWindow << true << false;
}

void TestTls::userClosesSendCloseNotify()
{
    QFETCH(bool, serverPage);
    QFETCH(UserClose, how);
    QFETCH(bool, python);
    QFETCH(bool, flood);
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = freeTcpPort();
    std::unique_ptr<OpenSslServer> openSslServer;
    std::unique_ptr<OpenSslClient> openSslClient;
    std::unique_ptr<PythonTlsPeer> pythonPeer;
    if (serverPage) {
        control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
        listenServer(w, 2, port);
        if (python)
            pythonPeer =
                std::make_unique<PythonTlsPeer>(PythonTlsPeer::Role::Client, port, nullptr, flood);
        else
            openSslClient = std::make_unique<OpenSslClient>(port);
        QTRY_COMPARE_WITH_TIMEOUT(control<QComboBox>(w, "CBoxSrvConn")->count(), 1, 10000);
    } else {
        if (python)
            pythonPeer = std::make_unique<PythonTlsPeer>(PythonTlsPeer::Role::Server, port,
                                                         certificates.get(), flood);
        else
            openSslServer = std::make_unique<OpenSslServer>(*certificates, "trusted", port, true);
        QVERIFY(python ? pythonPeer->ready() : openSslServer->started());
        connectTls(w, QStringLiteral("localhost"), port);
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    }
    QProcess& peer = python          ? pythonPeer->process()
                     : openSslServer ? openSslServer->process()
                                     : openSslClient->process();
    if (!python) peer.write("ping\n");
    TBPMemo* pane = control<TBPMemo>(w, serverPage ? "MemoSrvString" : "MemoCliString");
    QTRY_VERIFY_WITH_TIMEOUT(f.text(pane).contains("-> ping"), 10000);
    send(w, serverPage ? "EditSrvSend" : "EditCliSend", QStringLiteral("pong"));
    if (openSslServer) QCOMPARE(openSslServer->receive(4), QByteArray("pong"));
    if (openSslClient) QCOMPARE(openSslClient->receive(4), QByteArray("pong"));
    if (flood) QTRY_VERIFY_WITH_TIMEOUT(f.text(pane).contains(QByteArray(1000, 'x')), 10000);

    switch (how) {
    case UserClose::Disconnect:
        QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
        break;
    case UserClose::CloseConnection:
    case UserClose::CloseAllConnections:
        pickFromConnectionMenu(w, how == UserClose::CloseConnection ? "CloseConnection"
                                                                    : "CloseAllConnections");
        break;
    case UserClose::CloseListener:
        QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
        break;
    case UserClose::CloseWindow:
        f.endProgram();
        break;
    }
    if (how == UserClose::CloseWindow)
        QVERIFY(peer.waitForFinished(10000));
    else
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QProcess::NotRunning, 10000);
    const TlsEnding ending = python          ? pythonPeer->ending()
                             : openSslServer ? openSslServer->ending()
                                             : openSslClient->ending();
    QCOMPARE(ending, QStringLiteral("close_notify"));
}

// A client that refuses our certificate says so with an alert; the label's
// tip names it, and the gutter's mark of the failure too, after the mark of
// the handshake's start.
void TestTls::serverTellsTheClientsAlert_data()
{
    QTest::addColumn<QStringList>("clientArguments");
    QTest::addColumn<QString>("told");
    QTest::newRow("self-signed, checked")
        << QStringList{"-verify_return_error"}
        << "the client does not trust our certificate: unknown CA";
    QTest::newRow("another name, checked")
        << QStringList{"-verify_return_error", "-CAfile", "SERVERCERT", "-verify_hostname",
                       "other.example"}
        << "the client does not trust our certificate: bad certificate";
}

void TestTls::serverTellsTheClientsAlert()
{
    QFETCH(QStringList, clientArguments);
    QFETCH(QString, told);
    WindowFixture f;
    TForm1& w = f.form();
    control<QTabWidget>(w, "PageControl")->setCurrentIndex(1);
    const quint16 port = freeTcpPort();
    listenServer(w, 2, port);
    clientArguments.replaceInStrings(QStringLiteral("SERVERCERT"),
                                     f.folder() + QStringLiteral("/OrvanelServer.crt"));
    OpenSslClient client(port, clientArguments);
    auto* label = control<QLabel>(w, "LabelSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Server Connections (1 TLS failed)"),
                              10000);
    QVERIFY2(label->toolTip().contains(QStringLiteral(": ") + told), qPrintable(label->toolTip()));
    const TrafficLog& log = w.PartsForTests().serverPage.log();
    // Marked when its handshake started, and when it failed.
    QCOMPARE(log.events().end() - log.events().first(), 3); // listening first
    const LinkEvent& started = log.events().at(1);
    QCOMPARE(started.kind, LinkEventKind::TlsStarted);
    const QString peer = started.text.section(QStringLiteral(" -> "), 1);
    QCOMPARE(started.text, QStringLiteral("127.0.0.1:%1 -> %2").arg(port).arg(peer));
    const LinkEvent& failed = log.events().at(2);
    QCOMPARE(failed.kind, LinkEventKind::Failed);
    QCOMPARE(failed.text, QStringLiteral("TLS handshake with %1: %2").arg(peer, told));
}

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
