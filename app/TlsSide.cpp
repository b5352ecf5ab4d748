// TLS on both pages: the client's trust in the server's certificate (the
// trust dialog, the certificates trusted always), the server's certificate,
// and where the user sees a link's TLS details and the server's failed
// handshakes.
#include "LinkEventTexts.h"
#include "RadioGroup.h"
#include "ServerIdentity.h"
#include "SocketError.h"
#include "TlsSettingKeys.h"
#include "TlsTrustDialog.h"
#include "TlsTrustStore.h"
#include "Unit1.h"
#include "WSocket.h"
#include "WSocketServer.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The server page keeps this many failed handshakes in its label's tip.
constexpr int KeptFailures = 20;

QString handshakeError(int code)
{
    return QString::fromLocal8Bit(SocketError(code, QStringLiteral("Handshake")).what());
}

} // namespace

void TForm1::buildTlsMenu()
{
    TlsCertificate = new QAction(QStringLiteral("TLS Certificate..."), RadioGroupSrvProto);
    TlsCertificate->setObjectName(QStringLiteral("TlsCertificate"));
    SelfSignedCertificate =
        new QAction(QStringLiteral("Use Self-Signed Certificate"), RadioGroupSrvProto);
    SelfSignedCertificate->setObjectName(QStringLiteral("SelfSignedCertificate"));
    RadioGroupSrvProto->addAction(TlsCertificate);
    RadioGroupSrvProto->addAction(SelfSignedCertificate);
    RadioGroupSrvProto->setContextMenuPolicy(Qt::ActionsContextMenu);
    connectGuarded(TlsCertificate, &QAction::triggered, this, *dialogs,
                   [this] { TlsCertificateClick(); });
    connectGuarded(SelfSignedCertificate, &QAction::triggered, this, *dialogs,
                   [this] { SelfSignedCertificateClick(); });
}

QString TForm1::tlsFolder() const
{
    return SettingsFolder(ExecutableFolder, UserConfigFolder);
}

// The user's own PEM pair, used from the next Listen on.
void TForm1::TlsCertificateClick()
{
    const QString certificate =
        dialogs->AskOpenFileName(QStringLiteral("TLS Certificate (PEM) for the server"));
    if (certificate.isEmpty()) return;
    const QString key =
        dialogs->AskOpenFileName(QStringLiteral("Private key (PEM) of the certificate"));
    if (key.isEmpty()) return;
    moreSettings.setValue(ServerTlsCertificateKey, certificate);
    moreSettings.setValue(ServerTlsKeyKey, key);
    KeepMoreSettings();
}

void TForm1::SelfSignedCertificateClick()
{
    moreSettings.setValue(ServerTlsCertificateKey, {});
    moreSettings.setValue(ServerTlsKeyKey, {});
    KeepMoreSettings();
}

// The server name is the Address box's text; a certificate the user trusts
// always for this host and port is the only one taken there, one trusted
// once goes for this connect only.
void TForm1::prepareClientTls()
{
    TlsClientSetup setup;
    setup.peerName = EditCliAdr->text().trimmed();
    const QString key = TlsTrustStore::keyOf(EditCliAdr->text(), EditCliPort->text());
    const QByteArray always = TlsTrustStore(tlsFolder()).fingerprint(key);
    if (!always.isEmpty()) {
        setup.trustedFingerprint = always;
        setup.pinned = true;
    } else if (trustOnceFor == key) {
        setup.trustedFingerprint = trustOnceFingerprint;
    }
    trustOnceFor.clear();
    trustOnceFingerprint.clear();
    WSocketCli->SetTls(setup);
}

bool TForm1::clientTrustAsked(int code) const
{
    const TlsRefusal& refusal = WSocketCli->TlsRefused();
    return isTlsCode(code) && refusal.code == code && !refusal.certificate.isNull();
}

// A certificate that failed the check, or that is not the one trusted
// always, is shown for the user to decide (the dialog names each error, so
// Cancel ends there); any other failure is an error box naming the reason.
void TForm1::clientTlsFailed(int code)
{
    if (clientTrustAsked(code))
        offerTrust(WSocketCli->TlsRefused());
    else
        dialogs->ShowError(handshakeError(code));
}

// Window-modal, not a nested loop inside the socket's event: the answer
// comes back through finished(). Each answer is marked in the page's log.
void TForm1::offerTrust(const TlsRefusal& refusal)
{
    const QString key = TlsTrustStore::keyOf(EditCliAdr->text(), EditCliPort->text());
    const QByteArray fingerprint = sha256Fingerprint(refusal.certificate);
    TlsTrustDialog::Pinned pinned;
    if (refusal.code == TlsCertificateChanged) {
        const TlsTrustStore store(tlsFolder());
        pinned = {store.fingerprint(key), store.path()};
    }
    auto* dialog = new TlsTrustDialog(key, refusal, pinned, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [this, key, fingerprint](int answer) {
        RunAction([&] {
            const QString trusted =
                key + QStringLiteral(", SHA-256 ") + QString::fromLatin1(fingerprint);
            QString why;
            if (answer == TlsTrustDialog::Cancel) {
                clientPage->logEvent(LinkEventKind::Failed,
                                     key + QStringLiteral(": you did not trust the certificate"));
                return; // the link stays down
            }
            if (answer == TlsTrustDialog::TrustAlways &&
                TlsTrustStore(tlsFolder()).trustAlways(key, fingerprint, &why)) {
                clientPage->logEvent(LinkEventKind::TrustedAlways, trusted);
            } else {
                // Trust Once, or a trust that could not be kept: this connect only.
                trustOnceFor = key;
                trustOnceFingerprint = fingerprint;
                clientPage->logEvent(LinkEventKind::TrustedOnce,
                                     why.isEmpty() ? trusted
                                                   : trusted + QStringLiteral(" (not kept: ") +
                                                         why + QLatin1Char(')'));
                if (!why.isEmpty())
                    dialogs->ShowError(
                        QStringLiteral("The certificate cannot be trusted always: %1. It is "
                                       "trusted for this connect only")
                            .arg(why));
            }
            if (!clientLink->isUp()) ButtonConnClick();
        });
    });
    dialog->open();
}

// The connect button's tip tells what the link is while it is up over TLS.
void TForm1::showClientLinkInfo()
{
    const TlsLinkInfo& info = WSocketCli->TlsInfo();
    ButtonConn->setToolTip(clientLink->isUp() && info.isTls()
                               ? QStringLiteral("Connected over ") + info.describe()
                               : QString());
}

void TForm1::prepareServerTls()
{
    const PemIdentity identity = ServerIdentity(moreSettings.value(ServerTlsCertificateKey),
                                                moreSettings.value(ServerTlsKeyKey), tlsFolder());
    WSocketServer->SetTlsIdentity(identity.certificate, identity.key);
    serverTlsFailures.clear();
    serverTlsFailureCount = 0;
    RadioGroupSrvProtoClick(); // the label without a count
}

// Each client's entry in the list tips its link's details.
void TForm1::showServerLinkInfo(TWSocketClient* client)
{
    const TlsLinkInfo& info = client->TlsInfo();
    if (!info.isTls()) return;
    const int row = CBoxSrvConn->findText(
        ConnectionList::labelOf(client->PeerAddr(), client->PeerPort()), Qt::MatchExactly);
    if (row >= 0) CBoxSrvConn->setItemData(row, info.describe(), Qt::ToolTipRole);
}

void TForm1::WSocketServerClientHandshakeStarted(const LinkEnds& ends)
{
    serverPage->logEvent(LinkEventKind::TlsStarted, ends);
}

// Told in the label above the connection list, never in a box: a count, and
// the latest failures with their reasons in its tip. A client that refused
// our certificate says so in its alert.
void TForm1::WSocketServerClientHandshakeFailed(const QString& peer, int code, const QString& alert)
{
    QString reason = WinSockErrorDescription(code);
    if (isCertificateAlert(alert))
        reason = QStringLiteral("the client does not trust our certificate: ") + alert;
    else if (!alert.isEmpty())
        reason += QStringLiteral(" (the client's alert: %1)").arg(alert);
    ++serverTlsFailureCount;
    serverTlsFailures << peer + QStringLiteral(": ") + reason;
    serverPage->logEvent(LinkEventKind::Failed,
                         QStringLiteral("TLS handshake with ") + serverTlsFailures.last());
    if (serverTlsFailures.size() > KeptFailures) serverTlsFailures.removeFirst();
    showServerTlsFailures();
}

void TForm1::showServerTlsFailures()
{
    showServerConnLabel(
        QStringLiteral("Server Connections (%1 TLS failed)").arg(serverTlsFailureCount),
        QStringLiteral("Failed TLS handshakes, latest last:\n") +
            serverTlsFailures.join(QLatin1Char('\n')));
}
