// "Trusted Certificates..." against `openssl s_server` presenting one
// certificate and then another on the same port: the one trusted always is
// listed and shown, the changed one replaces it, and a forgotten one is
// asked about again as a stranger.
#include "app/TrustedCertificatesDialog.h"
#include "tls_fixture.h"
#include "window_fixture.h"

#include <QDialog>
#include <QListWidget>
#include <QProcess>

namespace {

// Bounds the waits that depend on openssl or on a TLS handshake; the plain QTRY_VERIFY waits keep
// Qt's shorter default.
constexpr int WaitMs = 10000;

// Judged by the caption, since one button both connects and disconnects: a click in the wrong
// state does the opposite.
bool connected(TForm1& w)
{
    return control<QPushButton>(w, "ButtonConn")->text() == QLatin1String("Disconnect");
}

// Null both for a dialog that does not exist and for one that exists but is hidden, so callers can
// poll for opening and closing alike.
template <class T = QDialog> T* shownDialog(TForm1& w, const char* name)
{
    auto* dialog = w.findChild<T*>(QLatin1String(name));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Returns right after the click; the caller waits for the trust dialog or the connection. The page
// must be disconnected beforehand.
void connectTls(TForm1& w, quint16 port)
{
    control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(2);
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("localhost"));
    control<QLineEdit>(w, "EditCliPort")->setText(QString::number(port));
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

// Connects, answers the trust dialog with button, and disconnects once up.
void connectTrusting(TForm1& w, quint16 port, const char* button)
{
    connectTls(w, port);
    QTRY_VERIFY_WITH_TIMEOUT(shownDialog(w, "TlsTrustDialog"), WaitMs);
    QTest::mouseClick(shownDialog(w, "TlsTrustDialog")->findChild<QPushButton*>(button),
                      Qt::LeftButton);
    // Until the caption changes, a second click would not mean "disconnect".
    QTRY_VERIFY_WITH_TIMEOUT(connected(w), WaitMs);
    QTest::mouseClick(control<QPushButton>(w, "ButtonConn"), Qt::LeftButton);
}

QByteArray fingerprintOf(const QString& certificate)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"x509", "-in", certificate, "-noout", "-fingerprint", "-sha256"});
    if (!openssl.waitForFinished(WaitMs)) return {};
    const QByteArray line = openssl.readAllStandardOutput().trimmed();
    // Keeps what follows the equals sign: "sha256 Fingerprint=AB:CD" gives "AB:CD". Without one,
    // indexOf is -1 and the whole line is returned, which is empty if openssl printed nothing.
    return line.mid(line.indexOf('=') + 1);
}

QDialog* openTrusted(TForm1& w)
{
    control<QAction>(w, "TrustedCertificatesCli")->trigger();
    QDialog* dialog = nullptr;
    // On failure QTRY_VERIFY does a bare return, which does not compile in a function returning a
    // pointer, hence the lambda. After a timeout the result is null.
    [&] { QTRY_VERIFY((dialog = shownDialog(w, "TrustedCertificatesCliDialog")) != nullptr); }();
    return dialog;
}

QStringList listed(QDialog* dialog)
{
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListCliTlsTrusted"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

QString shown(QDialog* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("LabelCliTlsTrusted"))->text();
}

} // namespace

class TestTrustedCertificates : public QObject
{
    Q_OBJECT

private slots:
    void listedShownReplacedAndForgotten();
    void aTrustKeptWithoutItsCertificateShowsItsFingerprint();
};

void TestTrustedCertificates::listedShownReplacedAndForgotten()
{
    TlsCertificates certificates;
    QVERIFY2(certificates.ok(), "openssl did not make the test certificates");
    const QByteArray first = fingerprintOf(certificates.certificate(QStringLiteral("self")));
    const QByteArray second = fingerprintOf(certificates.certificate(QStringLiteral("self2")));
    // Equal fingerprints would make the later check for a replaced certificate meaningless.
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
    WindowFixture f;
    TForm1& w = f.form();
    const QString peer = QStringLiteral("localhost:%1");
    // Outlives the block because the second server must take the same port: the list names a peer
    // by host and port. The first server is destroyed at the end of the block, before the other
    // starts.
    quint16 port = 0;
    {
        OpenSslServer server(certificates, QStringLiteral("self"));
        QVERIFY(server.started());
        port = server.port();
        connectTrusting(w, port, "ButtonTlsTrustAlways");
    }
    QDialog* dialog = openTrusted(w);
    QCOMPARE(listed(dialog), QStringList{peer.arg(port)});
    QVERIFY2(shown(dialog).contains(QLatin1String("SHA-256: ") + first) &&
                 shown(dialog).contains(QLatin1String("Subject: ")) &&
                 shown(dialog).contains(QLatin1String("Valid until: ")),
             qPrintable(shown(dialog)));
    QTest::mouseClick(dialog->findChild<QPushButton*>("ButtonCliTlsClose"), Qt::LeftButton);
    // Without this wait the next openTrusted could find the old dialog still visible and return
    // it, with its old contents.
    QTRY_VERIFY(!shownDialog(w, "TrustedCertificatesCliDialog"));

    OpenSslServer changed(certificates, QStringLiteral("self2"), port);
    QVERIFY(changed.started());
    connectTrusting(w, port, "ButtonTlsTrustNew");
    dialog = openTrusted(w);
    // Still one row: the new certificate took the place of the old instead of being added beside
    // it.
    QCOMPARE(listed(dialog), QStringList{peer.arg(port)});
    QVERIFY2(shown(dialog).contains(QLatin1String("SHA-256: ") + second) &&
                 !shown(dialog).contains(QString::fromLatin1(first)),
             qPrintable(shown(dialog)));

    QTest::mouseClick(dialog->findChild<QPushButton*>("ButtonCliTlsForget"), Qt::LeftButton);
    // Compared without waiting, so the list must be updated within the click itself. With no row
    // left there is nothing to forget, and the button goes disabled.
    QCOMPARE(listed(dialog), QStringList());
    QVERIFY(!dialog->findChild<QPushButton*>("ButtonCliTlsForget")->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!shownDialog(w, "TrustedCertificatesCliDialog"));
    QCOMPARE(f.dialogs().errors, QStringList());

    // Forgotten: the same certificate is a stranger again, not a changed one.
    connectTls(w, port);
    // The second server is still running, so the certificate is the one just forgotten; the title
    // and the "once" button tell a stranger's dialog from a changed certificate's.
    QTRY_VERIFY_WITH_TIMEOUT(shownDialog(w, "TlsTrustDialog"), WaitMs);
    QCOMPARE(shownDialog(w, "TlsTrustDialog")->windowTitle(),
             QStringLiteral("Certificate not trusted"));
    QVERIFY(shownDialog(w, "TlsTrustDialog")->findChild<QPushButton*>("ButtonTlsTrustOnce"));
}

// A file written before the certificate was kept beside its fingerprint.
void TestTrustedCertificates::aTrustKeptWithoutItsCertificateShowsItsFingerprint()
{
    WindowFixture f;
    TForm1& w = f.form();
    // The window already exists when this file is written, so the test needs the store to be read
    // after that.
    QFile store(f.folder() + "/OrvanelTrustedCertificates.ini");
    QVERIFY(store.open(QIODevice::WriteOnly));
    // A one-element array in QSettings' INI form, with a peer and a fingerprint but no certificate
    // entry.
    store.write("[trusted]\n1\\peer=device.lan:8883\n1\\sha256=AB:CD\nsize=1\n");
    // Closing flushes the buffered text, so the dialog finds the whole entry on disk.
    store.close();
    QDialog* dialog = openTrusted(w);
    QCOMPARE(listed(dialog), QStringList{"device.lan:8883"});
    QCOMPARE(shown(dialog),
             QStringLiteral("device.lan:8883\nSHA-256: AB:CD\n(only the fingerprint is kept)"));
}

QTEST_MAIN(TestTrustedCertificates)
#include "tst_trustedcertificates.moc"
