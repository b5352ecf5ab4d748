// The panes' pop-up menus. Which pane pair a command acts on is decided by
// the page shown when it runs.
#include "BPMemo.h"
#include "Unit1.h"

#include <QMenu>

void TForm1::buildPaneMenus()
{
    PMMemoStr = new QMenu(this);
    PMMemoStr->setObjectName(QStringLiteral("PMMemoStr"));
    PMMemoHex = new QMenu(this);
    PMMemoHex->setObjectName(QStringLiteral("PMMemoHex"));
}
