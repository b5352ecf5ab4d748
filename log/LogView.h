// LogView: one pane's text rendered on demand from a page's traffic log,
// as characters (the string pane) or as hex items (the hex pane). It shows
// the entries [start, end): a held pane's end stays where it was while the
// log goes on, and clearing the pane moves the start past everything shown.
// Nothing is stored per view beyond the two ends; only what is read (painted,
// searched, copied, saved) is rendered. A log of plain text (a pane's text of
// its own) is shown the same way, as it is.
#pragma once

#include "log/LinkEvents.h"
#include "log/LogEntryText.h"
#include "log/PaneText.h"

#include <optional>
#include <vector>

class TrafficLog;

// The entry (numbered as the log numbers them) and the part of it that one
// character of a view shows.
struct LogPlace
{
    qint64 entry = -1;
    EntryPart part;
    bool operator==(const LogPlace&) const = default;
};

// A byte of an entry as locate maps a selection from one view to the
// other; byte may lie before the entry's first byte or past its last
// (LogEntryText::byteNear).
struct EntryByte
{
    qint64 entry = -1;
    qint64 byte = 0;
    bool operator==(const EntryByte&) const = default;
};

class LogView final : public PaneText
{
public:
    // Shows every entry the log keeps, and goes on from there.
    LogView(TrafficLog& log, LogRendering rendering);
    ~LogView() override;
    LogView(const LogView&) = delete;
    LogView& operator=(const LogView&) = delete;

    const TrafficLog* log() const { return source; }
    LogRendering rendering() const { return kind; }
    qint64 startEntry() const { return start; }
    qint64 endEntry() const { return end; }

    // The end moves to the log's end: every entry logged so far is shown.
    void showLogEnd();
    // Shows nothing of what was shown; entries after the end still come.
    void clear();
    // What showLogEnd() would add.
    QByteArray pendingText() const;
    // What the character at pos shows; none past the end of the text.
    std::optional<LogPlace> placeAt(qint64 pos) const;
    // The byte the character at pos stands for; none past the end of the text.
    std::optional<EntryByte> byteAt(qint64 pos) const;
    // Where the text of an entry, or of one of its bytes, starts in this
    // view; for entries in [startEntry(), endEntry()] only, the start of
    // endEntry() being the end of the text.
    qint64 entryStart(qint64 entry) const;
    qint64 charOf(EntryByte at) const;
    // The entry whose text begins the line; none for a line that continues
    // an entry, the empty line after the last one, or plain text.
    std::optional<qint64> entryBeginning(qint64 line) const;

    // The link's events this view shows: those since it was made or last
    // cleared, up to its end; each at the line where the entry after it
    // starts (the last line for one after every entry shown).
    bool hasEvents() const;
    std::vector<const LinkEvent*> eventsAtLine(qint64 line) const;
    // The lines in [firstLine, lastLine] that have events, in order, each
    // with the latest of them and how many there are.
    struct EventMark
    {
        qint64 line;
        const LinkEvent* latest;
        int count;
    };
    std::vector<EventMark> eventMarks(qint64 firstLine, qint64 lastLine) const;

    qint64 size() const override;
    qint64 read(qint64 pos, qint64 count, char* out) const override;
    qint64 readAsCame(qint64 pos, qint64 count, char* out) const override;
    qint64 lineCount() const override;
    qint64 lineFromChar(qint64 pos) const override;
    qint64 lineIndex(qint64 line) const override;
    qint64 lineLength(qint64 line) const override;
    qint64 longestLine() const override;

private:
    friend class TrafficLog;
    void logGone();
    qint64 firstChar() const;
    qint64 firstLine() const;
    // Renders the entries' text from global character pos on.
    qint64 render(qint64 pos, qint64 count, char* out, bool asCame = false) const;
    qint64 longestPlainLine() const;
    // The entry whose events show on the line (its start), clamped to [start, end].
    qint64 eventEntryAt(qint64 line) const;

    TrafficLog* source;
    LogRendering kind;
    qint64 start = 0;
    qint64 end = 0;
    qint64 eventsFrom = 0; // the first event shown, by its number
    // The longest line of the entries [start, scanned), found as they are asked about.
    mutable qint64 scanned = 0;
    mutable qint64 longest = 0;
    // In plain text: the lines [0, scannedLines) have been measured.
    mutable qint64 scannedLines = 0;
};
