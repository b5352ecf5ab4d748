/*
 * Lists the certificates trusted always and lets the user forget them one at a time. The store's
 * file is the source: reload copies it into shown and fills the list in the same order, so a row
 * number serves as the index into shown. A change of row leads to showSelected, which fills the
 * details and enables Forget; forgetSelected changes the store and reloads.
 */
#include "app/TrustedCertificatesDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSslCertificate>
#include <QVBoxLayout>

// In the body, failed means the parameter, already moved from; use this->failed there. The
// callback may be empty, and forgetSelected tests it before calling.
TrustedCertificatesDialog::TrustedCertificatesDialog(const QString& storeFolder,
                                                     std::function<void(const QString&)> failed,
                                                     QWidget* parent)
    : QDialog(parent), store(storeFolder), failed(std::move(failed))
{
    setObjectName(QStringLiteral("TrustedCertificatesCliDialog"));
    setWindowTitle(QStringLiteral("Trusted Certificates"));
    setAccessibleName(windowTitle());
    auto* where = new QLabel(
        QStringLiteral("Trusted always, kept in %1:").arg(QDir::toNativeSeparators(store.path())),
        this);
    where->setObjectName(QStringLiteral("LabelCliTlsTrustedFile"));
    where->setAccessibleName(QStringLiteral("Kept in"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ListCliTlsTrusted"));
    list->setAccessibleName(QStringLiteral("Trusted certificates"));
    details = new QLabel(this);
    details->setObjectName(QStringLiteral("LabelCliTlsTrusted"));
    details->setAccessibleName(QStringLiteral("Certificate"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The width holds for short texts too, such as the one for an empty list, so the label does
    // not shrink with them.
    details->setMinimumWidth(details->fontMetrics().averageCharWidth() * 72);
    auto* buttons = new QDialogButtonBox(this);
    forget = buttons->addButton(QStringLiteral("Forget"), QDialogButtonBox::DestructiveRole);
    forget->setObjectName(QStringLiteral("ButtonCliTlsForget"));
    forget->setAccessibleName(QStringLiteral("Forget"));
    // With this off and Close as the default, Enter closes the dialog and does not forget a
    // certificate, even with the focus on Forget.
    forget->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("ButtonCliTlsClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(forget, &QPushButton::clicked, this, [this] { forgetSelected(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(list);
    layout->addWidget(details);
    layout->addWidget(buttons);
    // Comes last because it ends in showSelected, which needs the list, the details label and the
    // Forget button.
    reload();
}

QString TrustedCertificatesDialog::describe(const TlsTrustStore::Trusted& trusted)
{
    QStringList lines{trusted.peer,
                      QStringLiteral("SHA-256: ") + QString::fromLatin1(trusted.sha256)};
    // Reads PEM, the default format. The result is empty when no certificate is kept or the text
    // cannot be read, and both cases show the fingerprint alone.
    const QList<QSslCertificate> read = QSslCertificate::fromData(trusted.certificatePem);
    if (read.isEmpty()) {
        lines << QStringLiteral("(only the fingerprint is kept)");
        return lines.join(QLatin1Char('\n'));
    }
    const QSslCertificate& c = read.first();
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'");
    lines << QStringLiteral("Subject: ") + c.subjectDisplayName()
          << QStringLiteral("Issuer: ") + c.issuerDisplayName()
          << QStringLiteral("Valid from: ") + c.effectiveDate().toUTC().toString(when)
          << QStringLiteral("Valid until: ") + c.expiryDate().toUTC().toString(when);
    return lines.join(QLatin1Char('\n'));
}

// From the file each time: another window may have trusted one meanwhile.
void TrustedCertificatesDialog::reload()
{
    // Read before the clear, which loses the current row.
    const int row = list->currentRow();
    shown = store.all();
    list->clear();
    for (const TlsTrustStore::Trusted& trusted : shown)
        list->addItem(trusted.peer);
    // The selection stays near where it was: after forgetting row 2 of 0 to 2, two remain and row
    // 1 is selected. On the first call the row is -1 and becomes 0. An empty list must skip this,
    // as std::clamp does not allow an upper bound of -1 below 0.
    if (!shown.isEmpty()) list->setCurrentRow(std::clamp(row, 0, int(shown.size()) - 1));
    // Called directly as well, because an empty list or an unchanged row may send no
    // currentRowChanged.
    showSelected();
}

void TrustedCertificatesDialog::showSelected()
{
    const int row = list->currentRow();
    // The row is -1 without a selection. The upper bound matters while reload runs, when the list
    // and shown can differ in length.
    const bool any = row >= 0 && row < shown.size();
    details->setText(any ? describe(shown[row])
                         : QStringLiteral("No certificate is trusted always."));
    forget->setEnabled(any);
}

void TrustedCertificatesDialog::forgetSelected()
{
    const int row = list->currentRow();
    if (row < 0 || row >= shown.size()) return;
    QString why;
    // The store is asked by peer, not by row, since its file may have changed after the list was
    // filled. The reload follows a failure too, so the list shows what the file really holds.
    if (!store.forget(shown[row].peer, &why) && failed) failed(why);
    reload();
}
