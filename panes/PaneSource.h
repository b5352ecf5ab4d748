// PaneSource: the text a pane shows. A pane of the window is a view of its
// page's traffic log (LogView), rendered on demand; a pane whose text is set
// or appended as a whole shows a text of its own (LogText). The pane reads
// both through one interface.
#pragma once

#include "LogText.h"
#include "LogView.h"

#include <memory>

class TrafficLog;

class PaneSource final : public PaneText
{
public:
    // Shows every entry the log keeps, and from then on what the log gets.
    void showLog(TrafficLog& log, LogRendering rendering);
    bool showsLog() const { return view != nullptr; }
    LogView* logView() const { return view.get(); }
    // The log is kept when the pane goes on with a text of its own, so that
    // the page can still hand it entries in its rendering.
    TrafficLog* log() const { return attachedLog; }
    LogRendering rendering() const { return attachedRendering; }

    // The pane's own text, starting from what it shows: the view's text is
    // copied once when the pane leaves the log.
    LogText& ownText();
    void setOwnText(QByteArrayView bytes);
    // Shows nothing; a held view still shows its pending entries later.
    void clear();

    qint64 size() const override { return current().size(); }
    qint64 read(qint64 pos, qint64 count, char* out) const override
    {
        return current().read(pos, count, out);
    }
    bool writeTo(QIODevice& device) const override { return current().writeTo(device); }
    qint64 lineCount() const override { return current().lineCount(); }
    qint64 lineFromChar(qint64 pos) const override { return current().lineFromChar(pos); }
    qint64 lineIndex(qint64 line) const override { return current().lineIndex(line); }
    qint64 lineLength(qint64 line) const override { return current().lineLength(line); }
    qint64 longestLine() const override { return current().longestLine(); }

private:
    const PaneText& current() const { return view ? static_cast<const PaneText&>(*view) : own; }

    LogText own;
    std::unique_ptr<LogView> view;
    TrafficLog* attachedLog = nullptr;
    LogRendering attachedRendering = LogRendering::String;
};
