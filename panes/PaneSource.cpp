#include "panes/PaneSource.h"

namespace {
// A pane's own text is usually small: no chunk of the traffic's size for it.
constexpr qint64 OwnTextChunkSize = 64 << 10;
} // namespace

PaneSource::PaneSource()
{
    startOwnText();
}

void PaneSource::startOwnText()
{
    view.reset();
    own = std::make_unique<TrafficLog>(OwnTextChunkSize, LogContent::PlainText);
    view = std::make_unique<LogView>(*own, LogRendering::String);
}

void PaneSource::showLog(TrafficLog& log, LogRendering rendering)
{
    view = std::make_unique<LogView>(log, rendering);
    own.reset();
}

void PaneSource::setOwnText(QByteArrayView bytes)
{
    startOwnText();
    appendOwnText(bytes);
}

void PaneSource::appendOwnText(QByteArrayView bytes)
{
    if (!own) {
        const QByteArray shown = view->text();
        startOwnText();
        own->appendPlain(shown);
    }
    own->appendPlain(bytes);
    view->showLogEnd();
}

void PaneSource::clear()
{
    if (own)
        startOwnText();
    else
        view->clear();
}
