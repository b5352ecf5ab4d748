/*
 * Builds the two dialogs from code and passes what the user does back to the caller. The size
 * dialog is an ordinary OK/Cancel form whose value is read through chosen(). The progress dialog
 * only displays and asks: show() moves its bar and text, and each way of dismissing it ends in
 * reject(), which emits cancelled() and leaves the window up for its owner to remove.
 */
#include "app/FileSendDialogs.h"

#include "net/Datagram.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

DatagramSizeDialog::DatagramSizeDialog(int current, const QString& side, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DatagramSize%1Dialog").arg(side));
    setWindowTitle(QStringLiteral("Send File"));
    setAccessibleName(QStringLiteral("Datagram size"));
    size = new QSpinBox(this);
    size->setObjectName(QStringLiteral("SpinBox%1DatagramSize").arg(side));
    size->setAccessibleName(QStringLiteral("Datagram size"));
    // The range comes before the value: a new spin box stops at 99 and setValue() clamps, so 1024
    // set first would become 99.
    size->setRange(1, MaxDatagramSize);
    size->setSuffix(QStringLiteral(" bytes"));
    size->setValue(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Datagram size"), size);
    form->addRow(buttons);
}

int DatagramSizeDialog::chosen() const
{
    return size->value();
}

FileSendProgress::FileSendProgress(const QString& side, const QString& fileName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SendFile%1Dialog").arg(side));
    setWindowTitle(QStringLiteral("Send File"));
    setAccessibleName(QStringLiteral("Sending ") + QFileInfo(fileName).fileName());
    text = new QLabel(this);
    text->setObjectName(QStringLiteral("Label%1SendFile").arg(side));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("Progress%1SendFile").arg(side));
    bar->setAccessibleName(QStringLiteral("Send File progress"));
    bar->setRange(0, 1000); // per mille: a file may be larger than an int counts
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button%1SendFileCancel").arg(side));
    cancel->setAccessibleName(QStringLiteral("Cancel Send File"));
    connect(cancel, &QPushButton::clicked, this, &FileSendProgress::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QFileInfo(fileName).fileName(), this));
    layout->addWidget(bar);
    layout->addWidget(text);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(320);
}

// Hides QWidget::show(), so putting the window on screen takes an explicit QDialog::show(). This
// one only refreshes the figures.
void FileSendProgress::show(qint64 sent, qint64 total)
{
    const QLocale locale = QLocale::c();
    // 1536 of 4096 bytes gives 375 per mille. The product is worked out in 64 bits and only the
    // quotient becomes an int; an empty file counts as full, which also avoids dividing by zero.
    bar->setValue(total > 0 ? int(sent * 1000 / total) : 1000);
    text->setText(
        QStringLiteral("%1 of %2 bytes").arg(locale.toString(sent), locale.toString(total)));
}

// QDialog::reject() is not called, so nothing hides here.
void FileSendProgress::reject()
{
    emit cancelled();
}
