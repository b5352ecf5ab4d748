// "Trusted Certificates...": the certificates the client page trusts always,
// one per host and port. The list names each; the one selected is shown
// (its fingerprint, and its subject, issuer and validity where the
// certificate was kept); "Forget" takes it off, so that the next connect
// there asks again.
#pragma once

#include "settings/TlsTrustStore.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TrustedCertificatesDialog : public QDialog
{
    Q_OBJECT
public:
    // failed: told why a forget could not be written.
    TrustedCertificatesDialog(const QString& storeFolder,
                              std::function<void(const QString& why)> failed, QWidget* parent);

    // What the dialog shows of one of them.
    static QString describe(const TlsTrustStore::Trusted& trusted);

private:
    void reload();
    void showSelected();
    void forgetSelected();

    TlsTrustStore store;
    std::function<void(const QString&)> failed;
    QList<TlsTrustStore::Trusted> shown;
    QListWidget* list;
    QLabel* details;
    QPushButton* forget;
};
