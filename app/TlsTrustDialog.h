// The dialog a client page shows when a server's certificate fails the
// check: the certificate (subject, issuer, validity, SHA-256 fingerprint)
// and each error in words, with "Cancel", "Trust Once" and "Trust Always".
#pragma once

#include "TlsSession.h"

#include <QDialog>

class TlsTrustDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer { Cancel = 0, TrustOnce = 1, TrustAlways = 2 }; // the dialog's result

    TlsTrustDialog(const QString& peer, const TlsRefusal& refusal, QWidget* parent);

    // The text shown: what the user reads before answering.
    static QString describe(const QString& peer, const TlsRefusal& refusal);
};
