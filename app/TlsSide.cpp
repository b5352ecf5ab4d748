#include "app/TlsSide.h"

#include "app/FormSettings.h"
#include "app/LinkEventTexts.h"
#include "app/ServerIdentity.h"
#include "app/TlsOptions.h"
#include "app/TlsSettingKeys.h"
#include "app/TlsTrustDialog.h"
#include "app/TrafficPage.h"
#include "app/UserDialogs.h"
#include "net/SocketError.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "settings/TlsTrustStore.h"
#include "widgets/RadioGroup.h"

#include <QAction>
#include <QLineEdit>

namespace {

// The server page keeps this many failed handshakes in its label's tip.
constexpr int KeptFailures = 20;

QString handshakeError(int code)
{
    return QString::fromLocal8Bit(SocketError(code, QStringLiteral("Handshake")).what());
}

} // namespace

TlsSide::TlsSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TWSocket& client,
                 const ClientControls& cli, TrafficPage& clientPage, TWSocketServer& server,
                 const ServerControls& srv, TrafficPage& serverPage)
    : window(window), dialogs(dialogs), settings(settings), client(client), cli(cli),
      clientPage(clientPage), server(server), serverPage(serverPage)
{
    buildMenu(srv.RadioGroupSrvProto);
}

void TlsSide::buildMenu(RadioGroup* serverProtocol)
{
    TlsCertificate = new QAction(QStringLiteral("TLS Certificate..."), serverProtocol);
    TlsCertificate->setObjectName(QStringLiteral("TlsCertificate"));
    SelfSignedCertificate =
        new QAction(QStringLiteral("Use Self-Signed Certificate"), serverProtocol);
    SelfSignedCertificate->setObjectName(QStringLiteral("SelfSignedCertificate"));
    serverProtocol->addAction(TlsCertificate);
    serverProtocol->addAction(SelfSignedCertificate);
    serverProtocol->setContextMenuPolicy(Qt::ActionsContextMenu);
    connectGuarded(TlsCertificate, &QAction::triggered, &window, dialogs,
                   [this] { certificateClick(); });
    connectGuarded(SelfSignedCertificate, &QAction::triggered, &window, dialogs,
                   [this] { selfSignedCertificateClick(); });
}

// The user's own PEM pair, used from the next Listen on.
void TlsSide::certificateClick()
{
    const QString certificate =
        dialogs.AskOpenFileName(QStringLiteral("TLS Certificate (PEM) for the server"));
    if (certificate.isEmpty()) return;
    const QString key =
        dialogs.AskOpenFileName(QStringLiteral("Private key (PEM) of the certificate"));
    if (key.isEmpty()) return;
    settings.more().setValue(ServerTlsCertificateKey, certificate);
    settings.more().setValue(ServerTlsKeyKey, key);
    settings.keepMore();
}

void TlsSide::selfSignedCertificateClick()
{
    settings.more().setValue(ServerTlsCertificateKey, {});
    settings.more().setValue(ServerTlsKeyKey, {});
    settings.keepMore();
}

// The server name is the Address box's text; a certificate the user trusts
// always for this host and port is the only one taken there, one trusted
// once goes for this connect only.
void TlsSide::prepareClient()
{
    client.SetTls(clientSetup());
}

TlsClientSetup TlsSide::clientSetup()
{
    TlsClientSetup setup;
    setup.peerName = cli.EditCliAdr->text().trimmed();
    applyClientTlsOptions(readClientTlsOptions(settings.more()), keyPassphrase, setup);
    const QString key = TlsTrustStore::keyOf(cli.EditCliAdr->text(), cli.EditCliPort->text());
    const QByteArray always = TlsTrustStore(settings.folder()).fingerprint(key);
    if (!always.isEmpty()) {
        setup.trustedFingerprint = always;
        setup.pinned = true;
    } else if (trustOnceFor == key) {
        setup.trustedFingerprint = trustOnceFingerprint;
    }
    trustOnceFor.clear();
    trustOnceFingerprint.clear();
    return setup;
}

bool TlsSide::clientTrustAsked(int code) const
{
    const TlsRefusal& refusal = client.TlsRefused();
    return isTlsCode(code) && refusal.code == code && !refusal.certificate.isNull();
}

// A certificate that failed the check, or that is not the one trusted
// always, is shown for the user to decide (the dialog names each error, so
// Cancel ends there); any other failure is an error box naming the reason.
void TlsSide::clientFailed(int code, const std::function<void()>& connectAgain)
{
    if (clientTrustAsked(code))
        offerTrust(client.TlsRefused(), connectAgain);
    else
        dialogs.ShowError(handshakeError(code));
}

// Window-modal, not a nested loop inside the socket's event: the answer
// comes back through finished(). Each answer is marked in the page's log.
void TlsSide::offerTrust(const TlsRefusal& refusal, const std::function<void()>& connectAgain)
{
    const QString key = TlsTrustStore::keyOf(cli.EditCliAdr->text(), cli.EditCliPort->text());
    const QByteArray fingerprint = sha256Fingerprint(refusal.certificate);
    TlsTrustDialog::Pinned pinned;
    if (refusal.code == TlsCertificateChanged) {
        const TlsTrustStore store(settings.folder());
        pinned = {store.fingerprint(key), store.path()};
    }
    auto* dialog = new TlsTrustDialog(key, refusal, pinned, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QByteArray pem = refusal.certificate.toPem();
    QObject::connect(
        dialog, &QDialog::finished, &window,
        [this, key, fingerprint, pem, connectAgain](int answer) {
            runGuarded(dialogs, [&] {
                const QString trusted =
                    key + QStringLiteral(", SHA-256 ") + QString::fromLatin1(fingerprint);
                QString why;
                if (answer == TlsTrustDialog::Cancel) {
                    clientPage.logEvent(LinkEventKind::Failed,
                                        key +
                                            QStringLiteral(": you did not trust the certificate"));
                    return; // the link stays down
                }
                if (answer == TlsTrustDialog::TrustAlways &&
                    TlsTrustStore(settings.folder()).trustAlways(key, fingerprint, &why, pem)) {
                    clientPage.logEvent(LinkEventKind::TrustedAlways, trusted);
                } else {
                    // Trust Once, or a trust that could not be kept: this connect only.
                    trustOnceFor = key;
                    trustOnceFingerprint = fingerprint;
                    clientPage.logEvent(LinkEventKind::TrustedOnce,
                                        why.isEmpty() ? trusted
                                                      : trusted + QStringLiteral(" (not kept: ") +
                                                            why + QLatin1Char(')'));
                    if (!why.isEmpty())
                        dialogs.ShowError(
                            QStringLiteral("The certificate cannot be trusted always: %1. It is "
                                           "trusted for this connect only")
                                .arg(why));
                }
                connectAgain();
            });
        });
    dialog->open();
}

void TlsSide::prepareServer()
{
    prepareServerIdentity();
    serverFailures.clear();
    serverFailureCount = 0;
}

// Told in the label above the connection list, never in a box: a count, and
// the latest failures with their reasons in its tip. A client that refused
// our certificate says so in its alert.
void TlsSide::serverHandshakeFailed(const QString& peer, int code, const QString& alert)
{
    QString reason = winSockErrorDescription(code);
    if (isCertificateAlert(alert))
        reason = QStringLiteral("the client does not trust our certificate: ") + alert;
    else if (!alert.isEmpty())
        reason += QStringLiteral(" (the client's alert: %1)").arg(alert);
    ++serverFailureCount;
    serverFailures << peer + QStringLiteral(": ") + reason;
    serverPage.logEvent(LinkEventKind::Failed,
                        QStringLiteral("TLS handshake with ") + serverFailures.last());
    if (serverFailures.size() > KeptFailures) serverFailures.removeFirst();
}

void TlsSide::prepareServerIdentity()
{
    const PemIdentity identity =
        serverIdentity(settings.more().value(ServerTlsCertificateKey),
                       settings.more().value(ServerTlsKeyKey), settings.folder());
    server.SetTlsIdentity(identity.certificate, identity.key);
    server.SetTlsSetup(serverTlsSetupOf(readServerTlsOptions(settings.more())));
}

QString TlsSide::serverFailuresLabel() const
{
    return QStringLiteral("Server Connections (%1 TLS failed)").arg(serverFailureCount);
}

QString TlsSide::serverFailuresTip() const
{
    return QStringLiteral("Failed TLS handshakes, latest last:\n") +
           serverFailures.join(QLatin1Char('\n'));
}
