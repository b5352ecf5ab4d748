// PaneSource: the text a pane shows, always a view of a log (LogView). A pane
// of the window views its page's traffic log; a pane whose text is set or
// appended as a whole views a log of its own holding that plain text, so
// both are painted, searched, held and saved through the same code.
#pragma once

#include "log/LogView.h"
#include "log/TrafficLog.h"

#include <memory>

class PaneSource final : public PaneText
{
public:
    PaneSource();

    // Shows every entry the log keeps, and from then on what the log gets.
    void showLog(TrafficLog& log, LogRendering rendering);
    bool showsLog() const { return !own; }
    // The view of the page's log; none once the pane has a text of its own.
    LogView* logView() const { return own ? nullptr : view.get(); }
    // The view the pane shows, of the page's log or of its own text.
    LogView& shown() const { return *view; }

    // A text of its own, in place of whatever the pane showed.
    void setOwnText(QByteArrayView bytes);
    // Appends to the pane's own text, which starts as a copy of what the
    // pane shows when it leaves its page's log.
    void appendOwnText(QByteArrayView bytes);
    // Shows nothing; a held view of the page's log still shows its pending
    // entries later.
    void clear();

    qint64 size() const override { return view->size(); }
    qint64 read(qint64 pos, qint64 count, char* out) const override
    {
        return view->read(pos, count, out);
    }
    qint64 readAsCame(qint64 pos, qint64 count, char* out) const override
    {
        return view->readAsCame(pos, count, out);
    }
    bool writeTo(QIODevice& device) const override { return view->writeTo(device); }
    qint64 lineCount() const override { return view->lineCount(); }
    qint64 lineFromChar(qint64 pos) const override { return view->lineFromChar(pos); }
    qint64 lineIndex(qint64 line) const override { return view->lineIndex(line); }
    qint64 lineLength(qint64 line) const override { return view->lineLength(line); }
    qint64 longestLine() const override { return view->longestLine(); }

private:
    // A new, empty log of the pane's own; the view shows it.
    void startOwnText();

    std::unique_ptr<TrafficLog> own; // declared before the view: it outlives it
    std::unique_ptr<LogView> view;
};
