#include "app/CaptureSettingsDialog.h"

#include "capture/CaptureFolder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

CaptureSettingsDialog::CaptureSettingsDialog(const CaptureSettings& current,
                                             std::function<QString(const QString&)> askFolder,
                                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CaptureSettingsDialog"));
    setWindowTitle(QStringLiteral("Capture Settings"));

    enabled = new QCheckBox(QStringLiteral("Capture each page's traffic to a file"), this);
    enabled->setObjectName(QStringLiteral("CaptureEnabled"));
    enabled->setChecked(current.enabled);

    folder = new QLineEdit(current.folderInUse(), this);
    folder->setObjectName(QStringLiteral("CaptureFolder"));
    folder->setAccessibleName(QStringLiteral("Folder"));
    folder->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("CaptureBrowse"));
    connect(browse, &QPushButton::clicked, this, [this, askFolder] {
        const QString picked = askFolder(folder->text());
        if (!picked.isEmpty()) folder->setText(picked);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);

    budget = new QSpinBox(this);
    budget->setObjectName(QStringLiteral("CaptureBudget"));
    budget->setAccessibleName(QStringLiteral("Budget"));
    budget->setRange(1, int(CaptureSettings::MaxBudgetGiB));
    budget->setSuffix(QStringLiteral(" GiB"));
    budget->setValue(int(current.budgetGiB));
    budget->setToolTip(QStringLiteral("Past this, the oldest captures are removed"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("CaptureButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(enabled);
    form->addRow(QStringLiteral("Folder"), folderRow);
    form->addRow(QStringLiteral("Budget"), budget);
    form->addRow(buttons);
}

CaptureSettings CaptureSettingsDialog::chosen() const
{
    CaptureSettings settings;
    settings.enabled = enabled->isChecked();
    const QString text = folder->text().trimmed();
    settings.folder = text == CaptureFolder::defaultPath() ? QString() : text;
    settings.budgetGiB = budget->value();
    return settings;
}
