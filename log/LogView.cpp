#include "log/LogView.h"

#include "log/TrafficLog.h"

#include <algorithm>

LogView::LogView(TrafficLog& log, LogRendering rendering)
    : source(&log), kind(rendering), start(log.firstEntry()), end(log.endEntry()),
      eventsFrom(log.events().first()), scanned(start)
{
    log.attach(this);
}

LogView::~LogView()
{
    if (source) source->detach(this);
}

void LogView::logGone()
{
    source = nullptr;
    start = end = scanned = scannedLines = 0;
    longest = 0;
}

void LogView::showLogEnd()
{
    if (source) end = source->endEntry();
}

void LogView::clear()
{
    start = scanned = end;
    if (source) eventsFrom = source->events().end();
    scannedLines = 0;
    longest = 0;
    if (source) source->release();
}

QByteArray LogView::pendingText() const
{
    if (!source || end == source->endEntry()) return {};
    const qint64 from = source->charStart(kind, end);
    QByteArray text(source->charStart(kind, source->endEntry()) - from, Qt::Uninitialized);
    render(from, text.size(), text.data());
    return text;
}

std::optional<LogPlace> LogView::placeAt(qint64 pos) const
{
    if (pos < 0 || pos >= size()) return std::nullopt;
    const TrafficLog& log = *source;
    const qint64 global = firstChar() + pos;
    const qint64 entry = log.entryAtChar(kind, global, start, end);
    return LogPlace{entry, log.entryText(entry).partAt(kind, global - log.charStart(kind, entry))};
}

std::optional<EntryByte> LogView::byteAt(qint64 pos) const
{
    const std::optional<LogPlace> place = placeAt(pos);
    if (!place) return std::nullopt;
    if (place->part.kind == EntryPart::Byte) return EntryByte{place->entry, place->part.byte};
    const qint64 inEntry = pos - entryStart(place->entry);
    return EntryByte{place->entry, source->entryText(place->entry).byteNear(kind, inEntry)};
}

qint64 LogView::entryStart(qint64 entry) const
{
    return source ? source->charStart(kind, entry) - firstChar() : 0;
}

qint64 LogView::charOf(EntryByte at) const
{
    if (!source) return 0;
    return entryStart(at.entry) + source->entryText(at.entry).byteStart(kind, at.byte);
}

qint64 LogView::firstChar() const
{
    return source ? source->charStart(kind, start) : 0;
}

qint64 LogView::firstLine() const
{
    return source ? source->lineStart(start) : 0;
}

qint64 LogView::size() const
{
    return source ? source->charStart(kind, end) - firstChar() : 0;
}

qint64 LogView::read(qint64 pos, qint64 count, char* out) const
{
    const qint64 length = size();
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    return render(firstChar() + pos, count, out);
}

qint64 LogView::readAsCame(qint64 pos, qint64 count, char* out) const
{
    const qint64 length = size();
    pos = std::clamp<qint64>(pos, 0, length);
    count = std::clamp<qint64>(count, 0, length - pos);
    return render(firstChar() + pos, count, out, true);
}

qint64 LogView::render(qint64 pos, qint64 count, char* out, bool asCame) const
{
    if (count <= 0) return 0;
    const TrafficLog& log = *source;
    qint64 entry = log.entryAtChar(kind, pos, start, log.endEntry());
    qint64 from = pos - log.charStart(kind, entry);
    qint64 left = count;
    LogEntryText text = log.entryText(entry);
    for (;;) {
        const qint64 n = text.render(kind, from, left, out, asCame);
        out += n;
        left -= n;
        from = 0;
        if (left <= 0) break;
        text = log.entryText(++entry);
    }
    return count;
}

qint64 LogView::lineCount() const
{
    return source ? source->lineStart(end) - firstLine() + 1 : 1;
}

qint64 LogView::lineFromChar(qint64 pos) const
{
    pos = std::max<qint64>(pos, 0);
    if (pos >= size()) return lineCount() - 1; // the empty line after the last CR LF
    const TrafficLog& log = *source;
    const qint64 global = firstChar() + pos;
    const qint64 entry = log.entryAtChar(kind, global, start, end);
    const qint64 inner = log.entryText(entry).lineOf(kind, global - log.charStart(kind, entry));
    return log.lineStart(entry) - firstLine() + inner;
}

// Line k > 0 starts after the k-th line end; the entry that holds it is the
// last one with fewer line ends before it. In traffic that end is often the
// closing CR LF of the entry before a line's own; in plain text a line may
// start anywhere in a piece.
qint64 LogView::lineIndex(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return -1;
    if (line == 0) return 0;
    const TrafficLog& log = *source;
    const qint64 global = firstLine() + line;
    const qint64 entry = log.entryAtLine(global - 1, start, end);
    const qint64 inner = global - log.lineStart(entry);
    const LogEntryText text = log.entryText(entry);
    const qint64 inEntry =
        inner <= text.innerLines() ? text.lineStart(kind, inner) : text.length(kind);
    return log.charStart(kind, entry) - firstChar() + inEntry;
}

std::optional<qint64> LogView::entryBeginning(qint64 line) const
{
    if (!source || source->plainText() || line < 0 || start >= end) return std::nullopt;
    const qint64 global = firstLine() + line;
    const qint64 entry = source->entryAtLine(global, start, end);
    if (source->lineStart(entry) != global) return std::nullopt;
    return entry;
}

bool LogView::hasEvents() const
{
    if (!source) return false;
    const LinkEvents& events = source->events();
    const qint64 from = std::max(eventsFrom, events.first());
    return from < events.end() && events.at(from).entry <= end;
}

// An entry's events show where it starts; the lines of the entry before it
// and the last line after every entry lead to it.
qint64 LogView::eventEntryAt(qint64 line) const
{
    if (start >= end || line >= lineCount() - 1) return end;
    const qint64 global = firstLine() + std::max<qint64>(line, 0);
    return source->entryAtLine(global, start, end);
}

std::vector<LogView::EventMark> LogView::eventMarks(qint64 firstLine, qint64 lastLine) const
{
    std::vector<EventMark> marks;
    if (!hasEvents() || lastLine < firstLine) return marks;
    const LinkEvents& events = source->events();
    const qint64 lastEntry = eventEntryAt(lastLine);
    const qint64 top = this->firstLine();
    for (qint64 n = events.firstFrom(std::max(eventsFrom, events.first()), eventEntryAt(firstLine));
         n < events.end(); ++n) {
        const LinkEvent& event = events.at(n);
        if (event.entry > lastEntry) break;
        if (event.entry < start) continue;
        const qint64 line = source->lineStart(event.entry) - top;
        if (line < firstLine || line > lastLine) continue;
        if (!marks.empty() && marks.back().line == line) {
            marks.back().latest = &event;
            ++marks.back().count;
        } else {
            marks.push_back({line, &event, 1});
        }
    }
    return marks;
}

std::vector<const LinkEvent*> LogView::eventsAtLine(qint64 line) const
{
    std::vector<const LinkEvent*> found;
    if (!hasEvents() || line < 0 || line >= lineCount()) return found;
    const LinkEvents& events = source->events();
    const qint64 entry = eventEntryAt(line);
    if (source->lineStart(entry) - firstLine() != line) return found;
    for (qint64 n = events.firstFrom(std::max(eventsFrom, events.first()), entry);
         n < events.end() && events.at(n).entry == entry; ++n)
        found.push_back(&events.at(n));
    return found;
}

qint64 LogView::lineLength(qint64 line) const
{
    if (line < 0 || line >= lineCount()) return 0;
    const qint64 next = line + 1 < lineCount() ? lineIndex(line + 1) - 2 : size();
    return next - lineIndex(line);
}

qint64 LogView::longestLine() const
{
    if (!source) return 0;
    if (source->plainText()) return longestPlainLine();
    scanned = std::max(scanned, start);
    if (scanned < end) longest = source->longestLine(kind, scanned, end, longest);
    scanned = end;
    return longest;
}

// Every line but the last is closed and keeps its length; only the last one
// is measured again as the text grows.
qint64 LogView::longestPlainLine() const
{
    const qint64 last = lineCount() - 1;
    for (; scannedLines < last; ++scannedLines)
        longest = std::max(longest, lineLength(scannedLines));
    return std::max(longest, lineLength(last));
}
