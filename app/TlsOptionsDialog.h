// "TLS Options...": one page's TLS choices beyond the defaults. The client
// page's: our own certificate and key (and the key's passphrase, kept in
// memory only), the server name sent, the name verified, ALPN and the
// versions; the server page's: whether a client's certificate is asked for,
// ALPN and the versions.
#pragma once

#include "app/TlsOptions.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;

class TlsOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // askFile: the open-file dialog, given its caption ("" when cancelled).
    using AskFile = std::function<QString(const QString& caption)>;
    TlsOptionsDialog(const ClientTlsOptions& options, const QByteArray& passphrase, AskFile askFile,
                     QWidget* parent);
    TlsOptionsDialog(const ServerTlsOptions& options, QWidget* parent);

    ClientTlsOptions clientOptions() const;
    QByteArray passphrase() const;
    ServerTlsOptions serverOptions() const;

private:
    // With a browse button when browseCaption is given.
    QLineEdit* addEdit(const QString& page, const QString& role, const QString& label,
                       const QString& text, const QString& browseCaption = {});
    QComboBox* addVersion(const QString& page, const QString& role, const QString& label,
                          int version);
    class QPushButton* browseButton(QLineEdit* edit, const QString& page, const QString& role,
                                    const QString& caption);
    void addAlpnAndVersions(const QString& page, const QString& alpnLabel, const QString& protocols,
                            const TlsVersions& range);
    void finish();
    TlsVersions versions() const;

    AskFile askFile;
    class QFormLayout* form;
    QLineEdit* certificate = nullptr;
    QLineEdit* key = nullptr;
    QLineEdit* passphraseEdit = nullptr;
    QLineEdit* serverName = nullptr;
    QLineEdit* verifyName = nullptr;
    QComboBox* clientCertificate = nullptr;
    QLineEdit* alpn = nullptr;
    QComboBox* minVersion = nullptr;
    QComboBox* maxVersion = nullptr;
};
