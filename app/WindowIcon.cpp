#include "app/WindowIcon.h"

QIcon orvanelIcon()
{
    // The resource sits in a static library: named here, it is linked in.
    Q_INIT_RESOURCE(orvanel_icons);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/orvanel-%1.png").arg(size), QSize(size, size));
    return icon;
}
