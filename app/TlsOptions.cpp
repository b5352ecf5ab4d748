// The pages' TLS options and what the net layer takes of them.
#include "app/TlsOptions.h"

#include "app/TlsSettingKeys.h"

#include <QFile>
#include <stdexcept>

namespace {

using ClientCertificate = TlsServerSetup::ClientCertificate;

// None and any value without a case of its own become an empty string, which clientCertificateOf
// reads back as None. A new mode needs its text in both functions, or it is lost on the way
// through the settings.
QString clientCertificateText(ClientCertificate mode)
{
    switch (mode) {
    case ClientCertificate::Request:
        return QStringLiteral("request");
    case ClientCertificate::Require:
        return QStringLiteral("require");
    default:
        return {};
    }
}

// The match is exact and case-sensitive: "require" gives Require, while "Require", an empty text
// or an unknown word gives None.
ClientCertificate clientCertificateOf(const QString& text)
{
    if (text == QLatin1String("request")) return ClientCertificate::Request;
    if (text == QLatin1String("require")) return ClientCertificate::Require;
    return ClientCertificate::None;
}

// Throws when the file cannot be opened. The argument what is the file's role in the message: with
// "key" and "a.pem" it begins: The key "a.pem" cannot be read.
QByteArray readWhole(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("The %1 \"%2\" cannot be read: %3")
                                     .arg(what, path, file.errorString())
                                     .toStdString());
    return file.readAll();
}

} // namespace

// Splits at commas and keeps the order, which for the client is the order of the offer. " h2,,
// http/1.1" gives "h2" and "http/1.1"; an empty text gives an empty list.
QList<QByteArray> alpnListOf(const QString& text)
{
    QList<QByteArray> names;
    // SkipEmptyParts drops only parts of no length, so a part made of blanks has to be caught
    // after trimming.
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts))
        if (const QString trimmed = name.trimmed(); !trimmed.isEmpty()) names << trimmed.toUtf8();
    return names;
}

// The numbers are the ones versionItems() in the dialog ties to its entries, where 0 is "Any". A
// new version has to be added here, in tlsVersionText and in that list.
int tlsVersionOf(const QString& text)
{
    if (text == QLatin1String("1.2")) return 12;
    if (text == QLatin1String("1.3")) return 13;
    return 0;
}

// Any number other than 12 and 13 gives a null string, which tlsVersionOf turns into 0, so "no
// bound" survives being written and read again.
QString tlsVersionText(int version)
{
    return version == 12   ? QStringLiteral("1.2")
           : version == 13 ? QStringLiteral("1.3")
                           : QString();
}

// Paths and names are taken as they stand: a certificate file that has gone missing shows up only
// when applyClientTlsOptions opens it. The initializers have to follow the order of the struct's
// fields.
ClientTlsOptions readClientTlsOptions(const MoreSettings& settings)
{
    return {.certificateFile = settings.value(ClientTlsOwnCertificateKey),
            .keyFile = settings.value(ClientTlsOwnKeyKey),
            .serverName = settings.value(ClientTlsServerNameKey),
            .verifyName = settings.value(ClientTlsVerifyNameKey),
            .alpn = settings.value(ClientTlsAlpnKey),
            .versions = {tlsVersionOf(settings.value(ClientTlsMinVersionKey)),
                         tlsVersionOf(settings.value(ClientTlsMaxVersionKey))}};
}

// Writes each key even when its value is empty, so that clearing a box in the dialog replaces what
// was stored before. The caller still has to call keepMore() on the form settings, as
// TlsOptionsSide does.
void keepClientTlsOptions(MoreSettings& settings, const ClientTlsOptions& options)
{
    settings.setValue(ClientTlsOwnCertificateKey, options.certificateFile);
    settings.setValue(ClientTlsOwnKeyKey, options.keyFile);
    settings.setValue(ClientTlsServerNameKey, options.serverName);
    settings.setValue(ClientTlsVerifyNameKey, options.verifyName);
    settings.setValue(ClientTlsAlpnKey, options.alpn);
    settings.setValue(ClientTlsMinVersionKey, tlsVersionText(options.versions.min));
    settings.setValue(ClientTlsMaxVersionKey, tlsVersionText(options.versions.max));
}

ServerTlsOptions readServerTlsOptions(const MoreSettings& settings)
{
    return {.clientCertificate = clientCertificateOf(settings.value(ServerTlsClientCertificateKey)),
            .alpn = settings.value(ServerTlsAlpnKey),
            .versions = {tlsVersionOf(settings.value(ServerTlsMinVersionKey)),
                         tlsVersionOf(settings.value(ServerTlsMaxVersionKey))}};
}

// The mode and the versions are stored as words ("require", "1.3"), not as enum or list numbers,
// so a reordered enum does not change what a stored file means.
void keepServerTlsOptions(MoreSettings& settings, const ServerTlsOptions& options)
{
    settings.setValue(ServerTlsClientCertificateKey,
                      clientCertificateText(options.clientCertificate));
    settings.setValue(ServerTlsAlpnKey, options.alpn);
    settings.setValue(ServerTlsMinVersionKey, tlsVersionText(options.versions.min));
    settings.setValue(ServerTlsMaxVersionKey, tlsVersionText(options.versions.max));
}

// Expects setup.peerName to hold the Address box's text already, as TlsSide::clientSetup puts it
// there. Names and choices are set first; the certificate and key go in together at the end, so a
// throw never leaves a certificate without its key in setup.
void applyClientTlsOptions(const ClientTlsOptions& options, const QByteArray& passphrase,
                           TlsClientSetup& setup)
{
    if (!options.serverName.trimmed().isEmpty()) setup.peerName = options.serverName.trimmed();
    setup.verifyName = options.verifyName.trimmed();
    setup.choices = {alpnListOf(options.alpn), options.versions};
    // Without a certificate the key file is not even opened, so a key path alone has no effect and
    // raises no error.
    if (options.certificateFile.isEmpty()) return;
    const QByteArray certificatePem =
        readWhole(options.certificateFile, QStringLiteral("certificate"));
    // The constructor does not throw on bad data; a null certificate is the only sign that the
    // file held no PEM certificate.
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    if (certificate.isNull())
        throw std::runtime_error(QStringLiteral("The certificate \"%1\" is not a PEM certificate")
                                     .arg(options.certificateFile)
                                     .toStdString());
    // One PEM file may hold both: with no key file given, the certificate's file is read a second
    // time for the key, and an error about the key then names that file.
    const QString keyFile = options.keyFile.isEmpty() ? options.certificateFile : options.keyFile;
    const QSslKey key = readPrivateKey(readWhole(keyFile, QStringLiteral("key")), passphrase);
    // A null key does not tell a bad file from a bad passphrase, so the message names both causes.
    if (key.isNull())
        throw std::runtime_error(
            QStringLiteral("The key \"%1\" cannot be opened (not a PEM private key, or its "
                           "passphrase is missing or wrong: see TLS Options)")
                .arg(keyFile)
                .toStdString());
    setup.certificate = certificate;
    setup.key = key;
}

// The server's own certificate and key are not part of this setup; TlsSide::prepareServerIdentity
// hands them to the server separately.
TlsServerSetup serverTlsSetupOf(const ServerTlsOptions& options)
{
    return {.clientCertificate = options.clientCertificate,
            .choices = {alpnListOf(options.alpn), options.versions}};
}
