#include "TlsTrustDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TlsTrustDialog::describe(const QString& peer, const TlsRefusal& refusal)
{
    const QSslCertificate& c = refusal.certificate;
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'");
    QStringList lines;
    lines << QStringLiteral("The certificate of %1 did not pass the check:").arg(peer);
    for (const QSslError& error : refusal.errors)
        lines << QStringLiteral("  - ") + error.errorString();
    lines << QString()
          << QStringLiteral("Subject: ") + c.subjectDisplayName() + QStringLiteral(" (") +
                 c.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")) +
                 QLatin1Char(')')
          << QStringLiteral("Issuer: ") + c.issuerDisplayName()
          << QStringLiteral("Valid from: ") + c.effectiveDate().toUTC().toString(when)
          << QStringLiteral("Valid until: ") + c.expiryDate().toUTC().toString(when)
          << QStringLiteral("SHA-256: ") + QString::fromLatin1(sha256Fingerprint(c));
    return lines.join(QLatin1Char('\n'));
}

TlsTrustDialog::TlsTrustDialog(const QString& peer, const TlsRefusal& refusal, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TlsTrustDialog"));
    setWindowTitle(QStringLiteral("Certificate not trusted"));
    auto* text = new QLabel(describe(peer, refusal), this);
    text->setObjectName(QStringLiteral("LabelTlsCertificate"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    const auto add = [this, buttons](const QString& caption, const char* name, Answer answer,
                                     QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(caption, role);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        return button;
    };
    add(QStringLiteral("Cancel"), "ButtonTlsCancel", Cancel, QDialogButtonBox::RejectRole)
        ->setDefault(true); // Enter does not trust by accident
    add(QStringLiteral("Trust Once"), "ButtonTlsTrustOnce", TrustOnce,
        QDialogButtonBox::AcceptRole);
    add(QStringLiteral("Trust Always"), "ButtonTlsTrustAlways", TrustAlways,
        QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
