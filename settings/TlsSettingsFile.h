// "OrvanelTls.ini", beside "Orvanel.ini": the TLS choices an older copy must
// not see. Orvanel.ini keeps TCP's index for a page set to TLS, so an older
// copy reads that page as TCP; this file says the page is TLS after all,
// as long as Orvanel.ini still holds TCP for it. Also the server's own
// certificate and key files, when the user picked them.
#pragma once

#include <QString>

struct TlsSettings
{
    bool clientTls = false;
    bool serverTls = false;
    QString serverCertificate; // PEM file; empty: the self-signed one
    QString serverKey;
};

inline const QString TlsSettingsFileName = QStringLiteral("OrvanelTls.ini");

// The file beside the given settings file.
QString TlsSettingsPathBeside(const QString& settingsFile);
// Missing or unreadable: nothing chosen.
TlsSettings ReadTlsSettings(const QString& path);
void WriteTlsSettings(const QString& path, const TlsSettings& settings);
