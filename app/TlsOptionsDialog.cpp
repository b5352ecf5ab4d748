// The TLS Options dialog of either page: a form of named controls.
#include "app/TlsOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The versions as the combo boxes list them, with the value each stands for.
const QList<std::pair<QString, int>>& versionItems()
{
    // The number becomes the combo box item's data, which versions() reads back, so the texts can
    // change freely but the numbers have to stay those of tlsVersionOf.
    static const QList<std::pair<QString, int>> items{{QStringLiteral("Any"), 0},
                                                      {QStringLiteral("TLS 1.2"), 12},
                                                      {QStringLiteral("TLS 1.3"), 13}};
    return items;
}

} // namespace

// Fills the form from top to bottom in the order of the calls. clientCertificate stays null here,
// which is how serverOptions() knows that this is the client page's dialog. The edits are made
// without a parent; they get the dialog as theirs when finish() installs the layout.
TlsOptionsDialog::TlsOptionsDialog(const ClientTlsOptions& options, const QByteArray& passphrase,
                                   AskFile askFile, QWidget* parent)
    : QDialog(parent), askFile(std::move(askFile)), form(new QFormLayout)
{
    const QString page = QStringLiteral("Cli");
    setObjectName(QStringLiteral("DialogCliTlsOptions"));
    setWindowTitle(QStringLiteral("Client TLS Options"));
    certificate =
        addEdit(page, QStringLiteral("Certificate"), QStringLiteral("Client certificate (PEM)"),
                options.certificateFile, QStringLiteral("Client certificate (PEM)"));
    key = addEdit(page, QStringLiteral("Key"), QStringLiteral("Its private key (PEM)"),
                  options.keyFile, QStringLiteral("Private key (PEM) of the certificate"));
    // The passphrase goes in and comes out as UTF-8, see passphrase(), so one with non-ASCII
    // letters is unchanged by opening the dialog and pressing OK.
    passphraseEdit =
        addEdit(page, QStringLiteral("Passphrase"), QStringLiteral("Key passphrase (not kept)"),
                QString::fromUtf8(passphrase));
    passphraseEdit->setEchoMode(QLineEdit::Password);
    serverName = addEdit(page, QStringLiteral("ServerName"), QStringLiteral("Server name (SNI)"),
                         options.serverName);
    // The placeholders here and at the verified name tell what an empty box stands for; they are
    // not part of text(), so clientOptions() still returns an empty name.
    serverName->setPlaceholderText(QStringLiteral("the address"));
    verifyName = addEdit(page, QStringLiteral("VerifyName"),
                         QStringLiteral("Name to verify on the certificate"), options.verifyName);
    verifyName->setPlaceholderText(QStringLiteral("the server name"));
    addAlpnAndVersions(page, QStringLiteral("ALPN protocols offered"), options.alpn,
                       options.versions);
}

// Leaves the client page's edits null and askFile empty; clientOptions() and passphrase() check
// for that and return defaults.
TlsOptionsDialog::TlsOptionsDialog(const ServerTlsOptions& options, QWidget* parent)
    : QDialog(parent), form(new QFormLayout)
{
    const QString page = QStringLiteral("Srv");
    setObjectName(QStringLiteral("DialogSrvTlsOptions"));
    setWindowTitle(QStringLiteral("Server TLS Options"));
    clientCertificate = new QComboBox;
    clientCertificate->setObjectName(QStringLiteral("CBoxSrvTlsClientCertificate"));
    // The order has to follow the numeric values of ClientCertificate: the enum's value picks the
    // index below, and serverOptions() casts the index back. An item put in between would change
    // the meaning of those after it.
    clientCertificate->addItems(
        {QStringLiteral("Do not ask"), QStringLiteral("Request"), QStringLiteral("Require")});
    clientCertificate->setCurrentIndex(int(options.clientCertificate));
    clientCertificate->setAccessibleName(QStringLiteral("Client certificate"));
    form->addRow(QStringLiteral("Client certificate"), clientCertificate);
    addAlpnAndVersions(page, QStringLiteral("ALPN protocols taken"), options.alpn,
                       options.versions);
}

// The rows both pages have, last, then the buttons.
void TlsOptionsDialog::addAlpnAndVersions(const QString& page, const QString& alpnLabel,
                                          const QString& protocols, const TlsVersions& range)
{
    // Both constructors end in this method, so rows of one page alone have to be added before it
    // is called; it closes the form with finish().
    alpn = addEdit(page, QStringLiteral("Alpn"), alpnLabel, protocols);
    alpn->setPlaceholderText(QStringLiteral("h2, http/1.1"));
    minVersion =
        addVersion(page, QStringLiteral("MinVersion"), QStringLiteral("Lowest version"), range.min);
    maxVersion = addVersion(page, QStringLiteral("MaxVersion"), QStringLiteral("Highest version"),
                            range.max);
    finish();
}

// Page and role make the object name: "Cli" and "Alpn" give "EditCliTlsAlpn". The label serves as
// the accessible name too. The caller keeps the returned pointer to read the text later.
QLineEdit* TlsOptionsDialog::addEdit(const QString& page, const QString& role, const QString& label,
                                     const QString& text, const QString& browseCaption)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("Edit%1Tls%2").arg(page, role));
    edit->setAccessibleName(label);
    edit->setMinimumWidth(280);
    if (browseCaption.isEmpty()) {
        form->addRow(label, edit);
        return edit;
    }
    // The edit takes all the spare width (stretch 1), and the button keeps its own size beside it
    // in the same form row.
    auto* pair = new QHBoxLayout;
    pair->addWidget(edit, 1);
    pair->addWidget(browseButton(edit, page, role, browseCaption));
    form->addRow(label, pair);
    return edit;
}

// The caption serves twice, as the title handed to askFile and, after "Choose ", as the button's
// accessible name, since "..." says nothing to a screen reader.
QPushButton* TlsOptionsDialog::browseButton(QLineEdit* edit, const QString& page,
                                            const QString& role, const QString& caption)
{
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("Button%1Tls%2").arg(page, role));
    browse->setAccessibleName(QStringLiteral("Choose ") + caption);
    connect(browse, &QPushButton::clicked, this, [this, edit, caption] {
        // Calling an empty std::function would throw, so a dialog without askFile acts as if the
        // choice was cancelled; a cancelled choice leaves the typed path alone.
        const QString chosen = askFile ? askFile(caption) : QString();
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    return browse;
}

QComboBox* TlsOptionsDialog::addVersion(const QString& page, const QString& role,
                                        const QString& label, int version)
{
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("CBox%1Tls%2").arg(page, role));
    box->setAccessibleName(label);
    // The first item added becomes the current one, so a version not in the list shows as "Any".
    // For 13 the match comes when the box holds three items, and index 2 is chosen.
    for (const auto& [text, value] : versionItems()) {
        box->addItem(text, value);
        if (value == version) box->setCurrentIndex(box->count() - 1);
    }
    form->addRow(label, box);
    return box;
}

void TlsOptionsDialog::finish()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("TlsOptionsButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Giving the layout the dialog as parent installs it, and the form's controls and the buttons
    // become the dialog's children, deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TlsVersions TlsOptionsDialog::versions() const
{
    return {minVersion->currentData().toInt(), maxVersion->currentData().toInt()};
}

// A null certificate edit marks the server page's dialog, where the other client edits are null as
// well. Texts are trimmed, so a box of blanks counts as empty and means the default.
ClientTlsOptions TlsOptionsDialog::clientOptions() const
{
    if (!certificate) return {};
    return {.certificateFile = certificate->text().trimmed(),
            .keyFile = key->text().trimmed(),
            .serverName = serverName->text().trimmed(),
            .verifyName = verifyName->text().trimmed(),
            .alpn = alpn->text().trimmed(),
            .versions = versions()};
}

// Not trimmed, unlike the other texts: a blank at either end may belong to the passphrase.
QByteArray TlsOptionsDialog::passphrase() const
{
    return passphraseEdit ? passphraseEdit->text().toUtf8() : QByteArray();
}

// The counterpart of clientOptions(): without the combo box this is the client page's dialog, and
// the defaults are returned.
ServerTlsOptions TlsOptionsDialog::serverOptions() const
{
    if (!clientCertificate) return {};
    return {.clientCertificate =
                TlsServerSetup::ClientCertificate(clientCertificate->currentIndex()),
            .alpn = alpn->text().trimmed(),
            .versions = versions()};
}
