#include "app/CaptureSettings.h"

#include "capture/CaptureFolder.h"

namespace {
const QString EnabledKey = QStringLiteral("Capture/Enabled");
const QString FolderKey = QStringLiteral("Capture/Folder");
const QString BudgetKey = QStringLiteral("Capture/BudgetGiB");
} // namespace

QString CaptureSettings::folderInUse() const
{
    return folder.isEmpty() ? CaptureFolder::defaultPath() : CaptureFolder::expandHome(folder);
}

CaptureSettings CaptureSettings::readFrom(const MoreSettings& settings)
{
    CaptureSettings read;
    read.enabled = settings.flag(EnabledKey, true);
    read.folder = settings.value(FolderKey);
    read.budgetGiB = qBound<qint64>(1, settings.number(BudgetKey, DefaultBudgetGiB), MaxBudgetGiB);
    return read;
}

void CaptureSettings::writeTo(MoreSettings& settings) const
{
    settings.setFlag(EnabledKey, enabled);
    settings.setValue(FolderKey, folder);
    settings.setNumber(BudgetKey, budgetGiB);
}
