#include "PaneSource.h"

#include "TrafficLog.h"

void PaneSource::showLog(TrafficLog& log, LogRendering rendering)
{
    own.clear();
    view = std::make_unique<LogView>(log, rendering);
    attachedLog = &log;
    attachedRendering = rendering;
}

LogText& PaneSource::ownText()
{
    if (view) {
        own.setText(view->text());
        view.reset();
    }
    return own;
}

void PaneSource::setOwnText(QByteArrayView bytes)
{
    view.reset();
    own.setText(bytes);
}

void PaneSource::clear()
{
    if (view)
        view->clear();
    else
        own.clear();
}
