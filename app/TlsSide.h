// TLS on both pages: the client's trust in the server's certificate (the
// trust dialog, the certificates trusted always), the server's certificate
// (the server protocol group's menu), and the server's failed handshakes.
#pragma once

#include "app/WindowControls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class FormSettings;
class QAction;
class QWidget;
class TrafficPage;
class TWSocket;
class TWSocketServer;
class UserDialogs;
struct TlsClientSetup;
struct TlsRefusal;

class TlsSide
{
public:
    TlsSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings, TWSocket& client,
            const ClientControls& cli, TrafficPage& clientPage, TWSocketServer& server,
            const ServerControls& srv, TrafficPage& serverPage);

    // The server's certificate: the user's own PEM pair, or the self-signed one.
    void certificateClick();
    void selfSignedCertificateClick();

    // Before the client connects over TLS: the server name and the trust.
    void prepareClient();
    // That setup with the page's TLS Options, for a connect or a STARTTLS.
    // Throws std::runtime_error for our certificate or key unreadable.
    TlsClientSetup clientSetup();
    // The passphrase of our key: in memory only, never written.
    void setClientKeyPassphrase(const QByteArray& passphrase) { keyPassphrase = passphrase; }
    const QByteArray& clientKeyPassphrase() const { return keyPassphrase; }
    // Whether a failed attempt's certificate goes to the user (the trust
    // dialog) rather than to an error box.
    bool clientTrustAsked(int code) const;
    // The client's handshake failed; connectAgain runs once the user trusts
    // the certificate.
    void clientFailed(int code, const std::function<void()>& connectAgain);

    // Before the server listens over TLS: its certificate; the failures counted anew.
    void prepareServer();
    // The certificate and the TLS Options, for a listen or a STARTTLS.
    void prepareServerIdentity();
    // A client's handshake failed: logged on the server page and kept.
    void serverHandshakeFailed(const QString& peer, int code, const QString& alert);
    // The label above the connection list and its tip, telling the failures.
    QString serverFailuresLabel() const;
    QString serverFailuresTip() const;

private:
    void buildMenu(RadioGroup* serverProtocol);
    void offerTrust(const TlsRefusal& refusal, const std::function<void()>& connectAgain);

    QWidget& window;
    UserDialogs& dialogs;
    FormSettings& settings;
    TWSocket& client;
    const ClientControls& cli;
    TrafficPage& clientPage;
    TWSocketServer& server;
    TrafficPage& serverPage;
    QAction* TlsCertificate;
    QAction* SelfSignedCertificate;
    // The certificate trusted for the next connect only (Trust Once).
    QString trustOnceFor;
    QByteArray trustOnceFingerprint;
    QByteArray keyPassphrase;
    QStringList serverFailures; // this listen's failed handshakes, newest last
    int serverFailureCount = 0;
};
