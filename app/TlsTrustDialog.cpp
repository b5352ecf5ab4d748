#include "app/TlsTrustDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TlsTrustDialog::describe(const QString& peer, const TlsRefusal& refusal,
                                 const Pinned& pinned)
{
    const QSslCertificate& c = refusal.certificate;
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'");
    QStringList lines;
    if (pinned.isSet()) {
        lines << QStringLiteral("The certificate of %1 is not the one you trust always for it.")
                     .arg(peer)
              << QStringLiteral("Trusted: SHA-256 ") + QString::fromLatin1(pinned.fingerprint)
              << QStringLiteral("Shown now: SHA-256 ") + QString::fromLatin1(sha256Fingerprint(c))
              << QStringLiteral("The certificates trusted always are kept in %1.")
                     .arg(QDir::toNativeSeparators(pinned.file));
        if (!refusal.errors.isEmpty())
            lines << QString()
                  << QStringLiteral("The new certificate did not pass the check either:");
    } else {
        lines << QStringLiteral("The certificate of %1 did not pass the check:").arg(peer);
    }
    for (const QSslError& error : refusal.errors)
        lines << QStringLiteral("  - ") + error.errorString();
    lines << QString()
          << QStringLiteral("Subject: ") + c.subjectDisplayName() + QStringLiteral(" (") +
                 c.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")) +
                 QLatin1Char(')')
          << QStringLiteral("Issuer: ") + c.issuerDisplayName()
          << QStringLiteral("Valid from: ") + c.effectiveDate().toUTC().toString(when)
          << QStringLiteral("Valid until: ") + c.expiryDate().toUTC().toString(when);
    if (!pinned.isSet())
        lines << QStringLiteral("SHA-256: ") + QString::fromLatin1(sha256Fingerprint(c));
    return lines.join(QLatin1Char('\n'));
}

TlsTrustDialog::TlsTrustDialog(const QString& peer, const TlsRefusal& refusal, const Pinned& pinned,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TlsTrustDialog"));
    setWindowTitle(pinned.isSet() ? QStringLiteral("Certificate changed")
                                  : QStringLiteral("Certificate not trusted"));
    auto* text = new QLabel(describe(peer, refusal, pinned), this);
    text->setObjectName(QStringLiteral("LabelTlsCertificate"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    const auto add = [this, buttons](const QString& caption, const char* name, Answer answer,
                                     QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(caption, role);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        // A trust button that has the focus does not become the default.
        button->setAutoDefault(answer == Cancel);
        return button;
    };
    // Enter does not trust by accident.
    QPushButton* cancel =
        add(QStringLiteral("Cancel"), "ButtonTlsCancel", Cancel, QDialogButtonBox::RejectRole);
    cancel->setDefault(true);
    cancel->setFocus();
    if (pinned.isSet()) {
        // Kept in the old one's place: the host and port have one trusted certificate.
        add(QStringLiteral("Trust the New One Always"), "ButtonTlsTrustNew", TrustAlways,
            QDialogButtonBox::AcceptRole);
    } else {
        add(QStringLiteral("Trust Once"), "ButtonTlsTrustOnce", TrustOnce,
            QDialogButtonBox::AcceptRole);
        add(QStringLiteral("Trust Always"), "ButtonTlsTrustAlways", TrustAlways,
            QDialogButtonBox::AcceptRole);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
