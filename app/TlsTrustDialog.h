// The dialog a client page shows when a server's certificate fails the
// check: the certificate (subject, issuer, validity, SHA-256 fingerprint)
// and each error in words, with "Cancel", "Trust Once" and "Trust Always".
// For a host and port whose certificate is trusted always and which shows
// another one, it shows both fingerprints and the file that keeps the
// trusted ones, and offers to trust the new one in the old one's place.
#pragma once

#include "net/TlsSession.h"

#include <QDialog>

class TlsTrustDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer { Cancel = 0, TrustOnce = 1, TrustAlways = 2 }; // the dialog's result

    // What the host and port were trusted with always, for a changed certificate.
    struct Pinned
    {
        QByteArray fingerprint;
        QString file; // the trust store
        bool isSet() const { return !fingerprint.isEmpty(); }
    };

    TlsTrustDialog(const QString& peer, const TlsRefusal& refusal, const Pinned& pinned,
                   QWidget* parent);

    // The text shown: what the user reads before answering.
    static QString describe(const QString& peer, const TlsRefusal& refusal,
                            const Pinned& pinned = {});
};
