// What the user chose about captures, kept in OrvanelMore.ini: whether the
// pages capture at all, the folder (empty: the default one) and the budget
// past which the oldest captures are removed.
#pragma once

#include "settings/MoreSettings.h"

#include <QString>

struct CaptureSettings
{
    static constexpr qint64 DefaultBudgetGiB = 10;
    static constexpr qint64 MaxBudgetGiB = 1 << 20;

    bool enabled = true;
    QString folder; // empty: CaptureFolder::defaultPath()
    qint64 budgetGiB = DefaultBudgetGiB;

    // The folder captures go to now ("~" and "~/..." in the home folder).
    QString folderInUse() const;
    qint64 budgetBytes() const { return budgetGiB << 30; }

    // Missing or unreadable values keep their defaults; the budget is held
    // within 1 GiB .. MaxBudgetGiB.
    static CaptureSettings readFrom(const MoreSettings& settings);
    void writeTo(MoreSettings& settings) const;
    bool operator==(const CaptureSettings&) const = default;
};
