// TLS as devices and services deploy it, on both pages, against peers we
// did not write (openssl s_server and s_client, Python's ssl): a client
// certificate shown and asked for, a server name and a verified name apart
// from the address, ALPN, version limits, and STARTTLS on a plain link
// after the protocol's own exchange done by hand.
#include "log/LinkEvents.h"
#include "log/TrafficLog.h"
#include "settings/MoreSettings.h"
#include "tls_fixture.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Tells only that a link is up, not that it is TLS: with STARTTLS the caption is the same before
// and after the upgrade. The tests look at the event lines or the tip for that.
bool connected(TForm1& w)
{
    return control<QPushButton>(w, "ButtonConn")->text() == QLatin1String("Disconnect");
}

// What goes out depends on the page's CR and LF boxes: with both checked, "250 fine" leaves as ten
// bytes, without them as eight.
void send(TForm1& w, const char* box, const QString& text)
{
    control<SendBox>(w, box)->setText(text);
    QTest::keyClick(control<SendBox>(w, box), Qt::Key_Return);
}

// Every event line of the page so far, one a line.
QString eventLines(TrafficPage& page)
{
    // Runs from first() up to but not including end(). The tests search the joined text and print
    // it when a check fails.
    const LinkEvents& events = page.log().events();
    QStringList lines;
    for (qint64 i = events.first(); i < events.end(); ++i)
        lines << linkEventLine(events.at(i));
    return lines.join(u'\n');
}

// waitForFinished() is false for a process over already.
bool ended(QProcess& process)
{
    // The state is asked first because a wait that ran the event loop may have seen the process
    // end already.
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

QAction* action(TForm1& w, const char* name)
{
    return control<QAction>(w, name);
}

// Opens the page's TLS Options as the user does, lets fill set its
// controls, and presses OK.
template <class Fill>
void setTlsOptions(TForm1& w, const char* actionName, const char* dialogName, Fill fill)
{
    // trigger() comes back with the dialog open, so the dialog can be filled from here.
    action(w, actionName)->trigger();
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.findChild<QDialog*>(QLatin1String(dialogName))) && dialog->isVisible());
    // The dialog is valid only during this call. A check that fails inside fill does not stop this
    // function; OK is pressed all the same.
    fill(*dialog);
    // A click on the real button, so that whatever the dialog does on OK, such as taking over and
    // keeping the options, is part of the test.
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    // Waits until the dialog is destroyed, not just hidden; otherwise a later call with the same
    // name could find the old one.
    QTRY_VERIFY(!w.findChild<QDialog*>(QLatin1String(dialogName)));
}

// A missing field fails the test by name. The accessible name is checked on the way, so each field
// a test fills in must also be named for screen readers.
void setText(QDialog& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY2(edit, name);
    QVERIFY2(!edit->accessibleName().isEmpty(), name);
    edit->setText(text);
}

// Picks by position, so the numbers in the tests follow the order of the items in the combo box.
void choose(QDialog& dialog, const char* name, int index)
{
    auto* box = dialog.findChild<QComboBox*>(QLatin1String(name));
    QVERIFY2(box, name);
    QVERIFY2(!box->accessibleName().isEmpty(), name);
    box->setCurrentIndex(index);
}

// Protocol 2 starts TLS at once, 0 a plain TCP link that STARTTLS can upgrade later. Returns
// before the link is up.
void connectClient(TForm1& w, int protocol, const QString& host, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(protocol);
    control<QLineEdit>(w, "EditCliAdr")->setText(host);
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

// Returns the port, or 0 if the page did not start to listen. Callers must check for 0, as this
// helper cannot end their test.
quint16 listenOn(TForm1& w, int protocol)
{
    const quint16 port = freeTcpPort();
    control<QComboBox>(w, "CBoxSrvAdr")->setCurrentText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(w, "EditSrvPort")->setText(QString::number(port));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(protocol);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSrvList"), Qt::LeftButton);
    return control<QPushButton>(w, "ButtonSrvList")->text() == QLatin1String("Close") ? port : 0;
}

// Version rows: 0 any, 1 TLS 1.2, 2 TLS 1.3 (the combo boxes' order).
enum VersionItem { Any = 0, V12 = 1, V13 = 2 };

} // namespace

// Each test makes its own window, so options set in one test do not reach the next; only the
// certificates and the client's key files are shared.
class TestTlsDeployed : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clientShowsItsCertificate_data();
    void clientShowsItsCertificate();
    void serverAsksForClientCertificate_data();
    void serverAsksForClientCertificate();
    void serverNameAndVerifiedNameApartFromTheAddress_data();
    void serverNameAndVerifiedNameApartFromTheAddress();
    void alpnChosenIsShown();
    void versionLimits_data();
    void versionLimits();
    void serverStartTlsAfterTheSmtpReply();
    void serverStartTlsWithAPlainPeerFails();
    void clientStartTlsOverAPlainLink_data();
    void clientStartTlsOverAPlainLink();

private:
    // Certificates for the servers in the tests, made once and borrowed by the tests.
    std::unique_ptr<TlsCertificates> certificates;
    QTemporaryDir own; // our client's certificate and keys
    QString clientCertificate() const { return own.filePath("client.pem"); }
    QString clientKey() const { return own.filePath("client.key"); }
    // The same private key as clientKey(), but encrypted, so both fit the one client certificate.
    QString lockedKey() const { return own.filePath("locked.key"); }
};

// Makes the servers' certificates first, then the client's own. A failed step keeps the tests from
// running.
void TestTlsDeployed::initTestCase()
{
    certificates = std::make_unique<TlsCertificates>();
    QVERIFY2(certificates->ok(), "openssl did not make the test certificates");
    certificates->trustTestCa();
    // True only if openssl started, ended within 20 s and returned 0.
    const auto run = [](const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(20000) && openssl.exitCode() == 0;
    };
    // -nodes leaves the key without a passphrase. The certificate is self-signed, and its common
    // name is what the server page's tip and event must show later.
    QVERIFY(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", clientKey(), "-out",
                 clientCertificate(), "-subj", "/CN=orvanel-client", "-days", "2"}));
    // Reads the key written by the step before, so it must come second. The passphrase must be the
    // one clientShowsItsCertificate() types into the dialog.
    QVERIFY(run({"pkey", "-in", clientKey(), "-out", lockedKey(), "-aes256", "-passout",
                 "pass:open sesame"}));
}

// The server asks (-verify) or insists (-Verify); our certificate, its key
// opened with the passphrase typed in the dialog, which is kept nowhere.
void TestTlsDeployed::clientShowsItsCertificate_data()
{
    QTest::addColumn<QString>("verify");
    QTest::addColumn<bool>("showCertificate");
    QTest::addColumn<bool>("lockedKey");
    QTest::addColumn<bool>("exchanges");
    QTest::newRow("required, shown") << "-Verify" << true << false << true;
    QTest::newRow("required, key with passphrase") << "-Verify" << true << true << true;
    QTest::newRow("required, none") << "-Verify" << false << false << false;
    // Differs from the row above in the small v alone: the server asks, gets no certificate and
    // goes on all the same.
    QTest::newRow("asked, none") << "-verify" << false << false << true;
}

// Sets the client page's options through the dialog, connects and then either exchanges bytes or
// sees the link refused. Both ways end with a look at what the settings file kept.
void TestTlsDeployed::clientShowsItsCertificate()
{
    QFETCH(QString, verify);
    QFETCH(bool, showCertificate);
    QFETCH(bool, lockedKey);
    QFETCH(bool, exchanges);
    // Port 0 leaves the choice to the server object. The client's certificate is self-signed and
    // so serves as its own CA here, and -verify_return_error makes a failed check end the
    // handshake.
    OpenSslServer server(*certificates, QStringLiteral("trusted"), 0, false,
                         {verify, "1", "-CAfile", clientCertificate(), "-verify_return_error"});
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    // Even when nothing is filled in, OK is pressed, so the rows without a certificate run with
    // the dialog's defaults.
    setTlsOptions(w, "TlsOptionsCli", "DialogCliTlsOptions", [&](QDialog& dialog) {
        if (!showCertificate) return;
        setText(dialog, "EditCliTlsCertificate", clientCertificate());
        // The fetched column lockedKey hides the method of the same name, hence the this-> in
        // front of the call.
        setText(dialog, "EditCliTlsKey", lockedKey ? this->lockedKey() : clientKey());
        if (lockedKey) setText(dialog, "EditCliTlsPassphrase", QStringLiteral("open sesame"));
    });
    connectClient(w, 2, QStringLiteral("localhost"), server.port());
    if (exchanges) {
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        send(w, "EditCliSend", QStringLiteral("hello with a certificate"));
        // 24 is the length of the text sent.
        QCOMPARE(server.receive(24), QByteArray("hello with a certificate"));
    } else {
        // TLS 1.3 tells the client of the refusal only after its own handshake.
        QTRY_VERIFY_WITH_TIMEOUT(
            eventLines(w.PartsForTests().clientPage).contains(QLatin1String("TLS")), 10000);
        // At this point the page may still take the link for good. The text is sent to show that
        // nothing typed now reaches a server that refused.
        send(w, "EditCliSend", QStringLiteral("refused"));
        QTRY_VERIFY_WITH_TIMEOUT(!connected(w), 10000);
        // Asks for the 7 bytes of "refused" and must get none of them.
        QCOMPARE(server.receive(7), QByteArray());
    }
    // Read with the window still open, so the options must have been written by now and not only
    // at the end of the program.
    QFile kept(f.folder() + "/OrvanelMore.ini");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray more = kept.readAll();
    // Looks for one word of the passphrase, so a copy with its space written in another way would
    // be found too.
    QVERIFY2(!more.contains("sesame"), more.constData());
    // Shows that the options did go into this file; without it, the check above would also pass on
    // a file that kept nothing.
    if (showCertificate) QVERIFY(more.contains(clientCertificate().toUtf8()));
}

// The server page asks for a client's certificate or requires one; the
// subject of one shown is in the list's tip and in the event mark.
void TestTlsDeployed::serverAsksForClientCertificate_data()
{
    QTest::addColumn<int>("mode"); // the combo box: 1 Request, 2 Require
    QTest::addColumn<bool>("showCertificate");
    QTest::addColumn<bool>("listed");
    QTest::newRow("requested, shown") << 1 << true << true;
    QTest::newRow("requested, none") << 1 << false << true;
    // The client's certificate is self-signed and its issuer is unknown to the page, yet the
    // client is listed: requiring a certificate means that one must be shown, not that its issuer
    // is checked.
    QTest::newRow("required, shown") << 2 << true << true;
    QTest::newRow("required, none") << 2 << false << false;
}

// The options are set before the page listens, so the listener starts with them. s_client then
// comes with or without a certificate.
void TestTlsDeployed::serverAsksForClientCertificate()
{
    QFETCH(int, mode);
    QFETCH(bool, showCertificate);
    QFETCH(bool, listed);
    WindowFixture f;
    TForm1& w = f.form();
    setTlsOptions(w, "TlsOptionsSrv", "DialogSrvTlsOptions",
                  [&](QDialog& dialog) { choose(dialog, "CBoxSrvTlsClientCertificate", mode); });
    const quint16 port = listenOn(w, 2);
    QVERIFY(port != 0);
    QStringList more;
    // Without these arguments s_client answers the request with no certificate, which is the case
    // the two "none" rows need.
    if (showCertificate) more << "-cert" << clientCertificate() << "-key" << clientKey();
    OpenSslClient client(port, more);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    if (!listed) {
        // A refused client is told of in the label only. There is no entry to look at, so the row
        // ends here.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(w, "LabelSrvConn")->text(),
                                  QStringLiteral("Server Connections (1 TLS failed)"), 10000);
        QCOMPARE(list->count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    const QString tip = list->itemData(0, Qt::ToolTipRole).toString();
    const QString events = eventLines(w.PartsForTests().serverPage);
    if (showCertificate) {
        QVERIFY2(tip.contains(QLatin1String("peer orvanel-client")), qPrintable(tip));
        QVERIFY2(events.contains(QLatin1String("client orvanel-client")), qPrintable(events));
    } else {
        QVERIFY2(tip.contains(QLatin1String("no peer certificate")), qPrintable(tip));
        // Searched with the comma and the spaces around it, so that the word "client" elsewhere in
        // an event line does not count.
        QVERIFY2(!events.contains(QLatin1String(", client ")), qPrintable(events));
    }
    client.send("with or without\n");
    QTRY_VERIFY(f.text(control<TBPMemo>(w, "MemoSrvString")).contains("-> with or without"));
}

// The server takes only the name "other.example" (an unrecognized name is
// fatal); the certificate is for other.example while the page connects to
// 127.0.0.1, so it passes the check only against the name verified.
void TestTlsDeployed::serverNameAndVerifiedNameApartFromTheAddress_data()
{
    // serverName is the name sent to the server in the handshake, verifyName the one the
    // certificate is checked against.
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("verifyName");
    QTest::addColumn<QString>("outcome"); // "up", "refused by the server" or "trust asked"
    // With the verified name left empty, the name sent is used for the check too. The certificate
    // is for other.example, so it passes although the page connects to 127.0.0.1.
    QTest::newRow("both set") << "other.example"
                              << ""
                              << "up";
    QTest::newRow("sent, verified apart") << "other.example"
                                          << "other.example"
                                          << "up";
    // The name to verify would fit, but the server refuses the name sent before any certificate is
    // judged.
    QTest::newRow("other name sent") << "localhost"
                                     << "other.example"
                                     << "refused by the server";
    QTest::newRow("address verified") << "other.example"
                                      << "127.0.0.1"
                                      << "trust asked";
}

void TestTlsDeployed::serverNameAndVerifiedNameApartFromTheAddress()
{
    QFETCH(QString, serverName);
    QFETCH(QString, verifyName);
    QFETCH(QString, outcome);
    // Used twice: as the server's usual certificate, and through -cert2 as the one it switches to
    // when the name sent matches. The page thus meets the same certificate either way.
    const QString wrong = certificates->certificate(QStringLiteral("wrongname"));
    const QString wrongKey = certificates->key(QStringLiteral("wrongname"));
    OpenSslServer server(
        *certificates, QStringLiteral("wrongname"), 0, false,
        {"-servername", "other.example", "-servername_fatal", "-cert2", wrong, "-key2", wrongKey});
    QVERIFY(server.started());
    WindowFixture f;
    TForm1& w = f.form();
    setTlsOptions(w, "TlsOptionsCli", "DialogCliTlsOptions", [&](QDialog& dialog) {
        setText(dialog, "EditCliTlsServerName", serverName);
        setText(dialog, "EditCliTlsVerifyName", verifyName);
    });
    // Always by address, so a name can come only from the two fields set above.
    connectClient(w, 2, QStringLiteral("127.0.0.1"), server.port());
    if (outcome == QLatin1String("up")) {
        QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
        // Connected without a question, so the name check was passed and not answered away.
        QVERIFY(!w.findChild<QDialog*>(QStringLiteral("TlsTrustDialog")));
        send(w, "EditCliSend", QStringLiteral("named"));
        QCOMPARE(server.receive(5), QByteArray("named"));
    } else if (outcome == QLatin1String("trust asked")) {
        // The question itself is the result looked for; the row ends with the dialog unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QDialog*>(QStringLiteral("TlsTrustDialog")), 10000);
        QVERIFY(!connected(w));
    } else {
        // A refusal by the server is an error and not a matter of trust, so it must come as an
        // error message.
        QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs().errors.isEmpty(), 10000);
        QVERIFY2(f.dialogs().errors.first().contains(QLatin1String("20007")),
                 qPrintable(f.dialogs().errors.first()));
        QVERIFY(!connected(w));
    }
}

// Each page offers its ALPN protocols; the one chosen is in the event mark
// and the link's tip.
void TestTlsDeployed::alpnChosenIsShown()
{
    // One window plays both parts in turn, first as a client of s_server and then as a server for
    // s_client.
    WindowFixture f;
    TForm1& w = f.form();
    // The server takes x-orvanel-test or http/1.1 and the page offers h2 or http/1.1, so http/1.1
    // is the only one they share.
    OpenSslServer server(*certificates, QStringLiteral("trusted"), 0, false,
                         {"-alpn", "x-orvanel-test,http/1.1"});
    QVERIFY(server.started());
    setTlsOptions(w, "TlsOptionsCli", "DialogCliTlsOptions", [&](QDialog& dialog) {
        // The blank after the comma is on purpose: the field must take a list as people type it.
        setText(dialog, "EditCliTlsAlpn", QStringLiteral("h2, http/1.1"));
    });
    connectClient(w, 2, QStringLiteral("localhost"), server.port());
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    QVERIFY2(eventLines(w.PartsForTests().clientPage).contains(QLatin1String("ALPN http/1.1")),
             qPrintable(eventLines(w.PartsForTests().clientPage)));
    QVERIFY(
        control<QPushButton>(w, "ButtonConn")->toolTip().contains(QLatin1String("ALPN http/1.1")));

    // The client link above is still up. The server page has its own dialog and its own options,
    // so the two do not mix.
    setTlsOptions(w, "TlsOptionsSrv", "DialogSrvTlsOptions", [&](QDialog& dialog) {
        setText(dialog, "EditSrvTlsAlpn", QStringLiteral("x-orvanel-test, http/1.1"));
    });
    const quint16 port = listenOn(w, 2);
    QVERIFY(port != 0);
    // The client offers h2 and x-orvanel-test, the page x-orvanel-test and http/1.1; what they
    // share is x-orvanel-test.
    OpenSslClient client(port, {"-alpn", "h2,x-orvanel-test"});
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    QVERIFY2(
        eventLines(w.PartsForTests().serverPage).contains(QLatin1String("ALPN x-orvanel-test")),
        qPrintable(eventLines(w.PartsForTests().serverPage)));
    QVERIFY(list->itemData(0, Qt::ToolTipRole)
                .toString()
                .contains(QLatin1String("ALPN x-orvanel-test")));
}

// Our range against a peer held to one version: the version agreed, or the
// refusal as the peer reports it.
void TestTlsDeployed::versionLimits_data()
{
    // min and max are rows of the combo boxes, where 0 sets no limit on that side.
    QTest::addColumn<bool>("serverPage");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("peerOption"); // empty: the peer's defaults
    QTest::addColumn<QString>("agreed");     // empty: refused
    // The peer could do 1.3 as well, so agreeing on 1.2 shows that the upper limit was kept.
    QTest::newRow("client, at most 1.2") << false << int(Any) << int(V12) << ""
                                         << "TLS 1.2";
    // From 1.3 upwards against a peer that speaks only 1.2: there is no common version, so the
    // link must be refused.
    QTest::newRow("client, at least 1.3, peer 1.2") << false << int(V13) << int(Any) << "-tls1_2"
                                                    << "";
    QTest::newRow("client, at most 1.2, peer 1.3") << false << int(Any) << int(V12) << "-tls1_3"
                                                   << "";
    // The lower limit is part of the range: with 1.2 to 1.3 on our side and 1.2 alone on the
    // other, 1.2 is agreed.
    QTest::newRow("client, 1.2 to 1.3, peer 1.2") << false << int(V12) << int(V13) << "-tls1_2"
                                                  << "TLS 1.2";
    QTest::newRow("server, at most 1.2") << true << int(Any) << int(V12) << ""
                                         << "TLS 1.2";
    QTest::newRow("server, at least 1.3, peer 1.2") << true << int(V13) << int(Any) << "-tls1_2"
                                                    << "";
}

// The client page's rows run and return within the first branch, where their server lives; the
// server page's rows follow after it.
void TestTlsDeployed::versionLimits()
{
    QFETCH(bool, serverPage);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, peerOption);
    QFETCH(QString, agreed);
    // An empty option must become an empty list. A list with one empty string in it would hand
    // openssl an empty argument.
    const QStringList peerOptions = peerOption.isEmpty() ? QStringList() : QStringList{peerOption};
    WindowFixture f;
    TForm1& w = f.form();
    // Goes into the names of the controls: "CBox%1TlsMinVersion" becomes "CBoxSrvTlsMinVersion"
    // for the server page.
    const char* page = serverPage ? "Srv" : "Cli";
    setTlsOptions(
        w, serverPage ? "TlsOptionsSrv" : "TlsOptionsCli",
        serverPage ? "DialogSrvTlsOptions" : "DialogCliTlsOptions", [&](QDialog& dialog) {
            // The byte array is a temporary that lives until choose() returns, so its characters
            // can be passed as a plain pointer.
            choose(dialog, QStringLiteral("CBox%1TlsMinVersion").arg(page).toLatin1(), min);
            choose(dialog, QStringLiteral("CBox%1TlsMaxVersion").arg(page).toLatin1(), max);
        });
    if (!serverPage) {
        OpenSslServer server(*certificates, QStringLiteral("trusted"), 0, false, peerOptions);
        QVERIFY(server.started());
        connectClient(w, 2, QStringLiteral("localhost"), server.port());
        if (agreed.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs().errors.isEmpty(), 10000);
            QVERIFY2(f.dialogs().errors.first().contains(QLatin1String("protocol version")),
                     qPrintable(f.dialogs().errors.first()));
            QVERIFY(!connected(w));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
            // The agreed version is read from the event line, so a link that came up with another
            // version fails the row.
            QVERIFY2(eventLines(w.PartsForTests().clientPage).contains(agreed),
                     qPrintable(eventLines(w.PartsForTests().clientPage)));
        }
        return;
    }
    const quint16 port = listenOn(w, 2);
    QVERIFY(port != 0);
    OpenSslClient client(port, peerOptions);
    if (agreed.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(w, "LabelSrvConn")->text(),
                                  QStringLiteral("Server Connections (1 TLS failed)"), 10000);
        const QString tip = control<QLabel>(w, "LabelSrvConn")->toolTip();
        QVERIFY2(tip.contains(QLatin1String("No shared cipher or protocol version")),
                 qPrintable(tip));
        // The peer ends with its own report of the refusal.
        QVERIFY(ended(client.process()));
        // The exit code means something only once the process has ended, which the line before
        // makes sure of.
        QVERIFY(client.process().exitCode() != 0);
        QVERIFY(client.process().readAllStandardError().contains("error"));
    } else {
        auto* list = control<QComboBox>(w, "CBoxSrvConn");
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        // The list entry came first, so the handshake is over and its event line must already be
        // there.
        QVERIFY2(eventLines(w.PartsForTests().serverPage).contains(agreed),
                 qPrintable(eventLines(w.PartsForTests().serverPage)));
    }
}

// openssl s_client speaks SMTP up to STARTTLS; the user types the server's
// replies, arms STARTTLS for the client and sends the last plain reply,
// and the link goes on over TLS.
void TestTlsDeployed::serverStartTlsAfterTheSmtpReply()
{
    // The replies are typed step by step, each after the client's line it answers, because
    // s_client goes on only when it has read the reply it expects.
    WindowFixture f;
    TForm1& w = f.form();
    // Listens as plain TCP; the TLS option comes into play only with the action further down.
    const quint16 port = listenOn(w, 0);
    QVERIFY(port != 0);
    // SMTP ends its lines with CR and LF. With both boxes checked the page adds them to each
    // reply, so the texts below are typed without them.
    control<QCheckBox>(w, "ChBoxSrvCR")->setChecked(true);
    control<QCheckBox>(w, "ChBoxSrvLF")->setChecked(true);
    OpenSslClient client(port, {"-starttls", "smtp"});
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    // The client is listed while still plain, as s_client waits for the greeting before it says
    // anything.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    auto* strings = control<TBPMemo>(w, "MemoSrvString");
    send(w, "EditSrvSend", QStringLiteral("220 orvanel ESMTP"));
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("EHLO"), 10000);
    // In SMTP "250-" announces further lines and "250 " with a space is the last one, so the
    // client waits for the second before it asks for STARTTLS.
    send(w, "EditSrvSend", QStringLiteral("250-orvanel"));
    send(w, "EditSrvSend", QStringLiteral("250 STARTTLS"));
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("STARTTLS\r\n"), 10000);
    // Marks the end of the plain part of the pane, so that later text can be looked at alone.
    const qsizetype plainSize = f.text(strings).size();

    // Armed before the last reply is sent. That reply still goes out plain, and the handshake
    // follows it. Sent first, the client could begin its handshake while the page still took all
    // bytes for plain text.
    action(w, "StartTlsSrv")->trigger();
    // Arming must go through without any box, as the client is there and the link is plain.
    QCOMPARE(f.dialogs().messages + f.dialogs().errors, QStringList());
    send(w, "EditSrvSend", QStringLiteral("220 Ready to start TLS"));
    QTRY_VERIFY_WITH_TIMEOUT(
        eventLines(w.PartsForTests().serverPage).contains(QLatin1String("TLS 1.3")), 10000);
    // The entry made for the plain link remains and only its tip changes to tell of TLS.
    QVERIFY2(list->itemData(0, Qt::ToolTipRole).toString().startsWith(QLatin1String("TLS 1.")),
             qPrintable(list->itemData(0, Qt::ToolTipRole).toString()));
    // Nothing of the handshake came out as plain bytes.
    QVERIFY(!f.text(strings).mid(plainSize).contains("recv from"));

    client.send("over tls now\n");
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("-> over tls now"), 10000);
    send(w, "EditSrvSend", QStringLiteral("250 fine"));
    // Eight letters and the CR and LF the page still adds, ten bytes in all.
    QCOMPARE(client.receive(10), QByteArray("250 fine\r\n"));
}

// A client that goes on in plain text after the reply is a failed
// handshake, told as the TLS server's failures are; the client is gone.
void TestTlsDeployed::serverStartTlsWithAPlainPeerFails()
{
    WindowFixture f;
    TForm1& w = f.form();
    const quint16 port = listenOn(w, 0);
    QVERIFY(port != 0);
    // Runs on the test's own event loop; the connect is finished by the waiting below.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    auto* list = control<QComboBox>(w, "CBoxSrvConn");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
    action(w, "StartTlsSrv")->trigger();
    send(w, "EditSrvSend", QStringLiteral("220 go ahead"));
    // "220 go ahead" has 12 bytes, with no line end because the CR and LF boxes are not checked
    // here. Its arrival shows that the reply went out plain and that the page now expects a
    // handshake.
    QTRY_COMPARE(peer.bytesAvailable(), qint64(12));
    peer.write("EHLO again, in plain text\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(w, "LabelSrvConn")->text(),
                              QStringLiteral("Server Connections (1 TLS failed)"), 10000);
    const QString tip = control<QLabel>(w, "LabelSrvConn")->toolTip();
    QVERIFY2(tip.contains(QLatin1String("The peer does not speak TLS")), qPrintable(tip));
    // This client was listed while plain, so the failure has to take its entry away, unlike a
    // client of a TLS listener, which never gets one.
    QTRY_COMPARE(list->count(), 0);
    // Seen from the peer's side: the page really closes the connection and does not just drop it
    // from the list.
    QTRY_VERIFY(peer.state() == QAbstractSocket::UnconnectedState);
    // What came in place of the handshake must not be shown as received data.
    QVERIFY(!f.text(control<TBPMemo>(w, "MemoSrvString")).contains("EHLO again"));
    QCOMPARE(f.dialogs().messages + f.dialogs().errors, QStringList());
}

// A Python peer speaks a line protocol up to "STARTTLS", answers "220 go
// ahead" and wraps its socket with ssl; the client page upgrades its TCP
// link with the trust rules of a TLS connect.
void TestTlsDeployed::clientStartTlsOverAPlainLink_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted chain") << "trusted" << true;
    QTest::newRow("self-signed: the user is asked") << "self" << false;
}

// Talks in plain text up to the peer's go-ahead, starts TLS by the action and then follows the
// row: the trusted chain exchanges a line, the self-signed one ends with the question to the user.
void TestTlsDeployed::clientStartTlsOverAPlainLink()
{
    QFETCH(QString, certificate);
    QFETCH(bool, trusted);
    const quint16 port = freeTcpPort();
    // The script starts at the left margin because Python counts indentation. wrap_socket() does
    // the handshake; if it fails, the script prints "handshake:" and exits with 0, so the test can
    // tell a refusal from a crash. The last recv() keeps the link open until the page closes it.
    static const char script[] = R"(
import socket, ssl, sys
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
listener = socket.create_server(("127.0.0.1", port))
print("ready", flush=True)
conn, _ = listener.accept()
conn.sendall(b"220 python ESMTP\r\n")
buffered = b""
while b"STARTTLS\r\n" not in buffered:
    got = conn.recv(1024)
    if not got:
        sys.exit(1)
    buffered += got
conn.sendall(b"220 go ahead\r\n")
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
try:
    tls = context.wrap_socket(conn, server_side=True)
except OSError as error:
    print("handshake:", error, flush=True)
    sys.exit(0)
print("up", tls.version(), flush=True)
line = tls.recv(1024)
print("got", line.decode(), flush=True)
tls.sendall(b"250 secret ok\r\n")
tls.recv(1024)
)";
    QProcess peer;
    // After "-c" and the script, Python hands over the port, the certificate and its key as
    // sys.argv[1] to [3].
    peer.start(QStringLiteral("python3"),
               {"-c", script, QString::number(port), certificates->certificate(certificate),
                certificates->key(certificate)});
    // The script prints "ready" only once it listens, so the page cannot connect too early. It
    // flushes each line, since Python would otherwise hold output to a pipe back.
    QVERIFY(peer.waitForReadyRead(10000));
    QCOMPARE(peer.readLine().trimmed(), QByteArray("ready"));

    WindowFixture f;
    TForm1& w = f.form();
    // Connected by name and not by address, because the certificate is later checked against this
    // host.
    connectClient(w, 0, QStringLiteral("localhost"), port);
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), 10000);
    // The script waits for STARTTLS with CR and LF behind it; without both boxes it would wait for
    // ever.
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(true);
    auto* strings = control<TBPMemo>(w, "MemoCliString");
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("220 python ESMTP"), 10000);
    send(w, "EditCliSend", QStringLiteral("STARTTLS"));
    // The go-ahead must have been read as plain text before TLS starts, or the page would take it
    // for the peer's part of the handshake.
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("220 go ahead"), 10000);
    // On the client page the action starts the handshake itself, with nothing more to send, while
    // on the server page it waits for the next reply.
    action(w, "StartTlsCli")->trigger();
    QCOMPARE(f.dialogs().messages + f.dialogs().errors, QStringList());
    if (!trusted) {
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QDialog*>(QStringLiteral("TlsTrustDialog")), 10000);
        // The link does not stay open while the user thinks: it is down although the question is
        // not answered yet.
        QTRY_VERIFY(!connected(w));
        QVERIFY(eventLines(w.PartsForTests().clientPage)
                    .contains(QLatin1String("STARTTLS with localhost:")));
        // The script ends by itself when the handshake is broken off, and its output can be read
        // in full after that.
        QVERIFY(ended(peer));
        const QByteArray said = peer.readAllStandardOutput() + peer.readAllStandardError();
        QVERIFY2(said.contains("handshake:"), said.constData());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        eventLines(w.PartsForTests().clientPage).contains(QLatin1String("TLS 1.3")), 10000);
    // The upgrade keeps the same link, so the page must not have gone through a disconnect.
    QVERIFY(connected(w));
    QVERIFY(control<QPushButton>(w, "ButtonConn")
                ->toolTip()
                .contains(QLatin1String("Connected over TLS")));
    // Sent only now that TLS is up, as a user would with a password.
    send(w, "EditCliSend", QStringLiteral("AUTH secret"));
    // The script prints what it got before it answers, so once this reply is in the pane the line
    // looked for below has been written.
    QTRY_VERIFY_WITH_TIMEOUT(f.text(strings).contains("250 secret ok"), 10000);
    const QByteArray said = peer.readAllStandardOutput();
    // "TLSv1.3" is how Python spells the version the page calls "TLS 1.3": both ends report the
    // same one.
    QVERIFY2(said.contains("up TLSv1.3") && said.contains("got AUTH secret"), said.constData());
}

// Each test program has its own main() from this macro, so the two test classes are run apart.
QTEST_MAIN(TestTlsDeployed)
#include "tst_tlsdeployed.moc"
