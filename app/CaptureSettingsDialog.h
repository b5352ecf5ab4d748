// "Capture Settings": capturing on or off, the folder (with Browse...) and
// the budget in GiB. It does not hold the window: traffic goes on being
// logged while it is open, and the window applies the choice on OK.
#pragma once

#include "app/CaptureSettings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class CaptureSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // askFolder: the folder chooser behind Browse... (empty: cancelled).
    CaptureSettingsDialog(const CaptureSettings& current,
                          std::function<QString(const QString&)> askFolder, QWidget* parent);
    // What the controls say now; an empty folder or the default one's path
    // is the default.
    CaptureSettings chosen() const;

private:
    QCheckBox* enabled;
    QLineEdit* folder;
    QSpinBox* budget;
};
