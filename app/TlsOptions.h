// The TLS choices of each page beyond the defaults (its "TLS Options..."),
// as kept in OrvanelMore.ini, and the setups of the net layer made from
// them. A key's passphrase is never among them: it lives in memory only.
#pragma once

#include "net/TlsSession.h"
#include "settings/MoreSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ClientTlsOptions
{
    QString certificateFile; // our own PEM certificate; empty: none
    QString keyFile;         // its PEM private key
    QString serverName;      // sent as SNI; empty: the Address box's text
    QString verifyName;      // checked on the certificate; empty: the server name
    QString alpn;            // "h2, http/1.1": offered in this order; empty: none
    TlsVersions versions;
    bool operator==(const ClientTlsOptions&) const = default;
};

struct ServerTlsOptions
{
    TlsServerSetup::ClientCertificate clientCertificate = TlsServerSetup::ClientCertificate::None;
    QString alpn; // the protocols taken; empty: none
    TlsVersions versions;
    bool operator==(const ServerTlsOptions&) const = default;
};

ClientTlsOptions readClientTlsOptions(const MoreSettings& settings);
void keepClientTlsOptions(MoreSettings& settings, const ClientTlsOptions& options);
ServerTlsOptions readServerTlsOptions(const MoreSettings& settings);
void keepServerTlsOptions(MoreSettings& settings, const ServerTlsOptions& options);

// "h2, http/1.1" as the protocols' names; blanks and empty names dropped.
QList<QByteArray> alpnListOf(const QString& text);
// "", "1.2", "1.3" and back (0, 12, 13); anything else is 0.
int tlsVersionOf(const QString& text);
QString tlsVersionText(int version);

// The names, our own certificate and the choices set on setup. Throws
// std::runtime_error naming a file that cannot be read, or a key that
// cannot be opened (a wrong or missing passphrase).
void applyClientTlsOptions(const ClientTlsOptions& options, const QByteArray& passphrase,
                           TlsClientSetup& setup);
TlsServerSetup serverTlsSetupOf(const ServerTlsOptions& options);
