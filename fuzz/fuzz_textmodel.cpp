// The log pane's text fed a script of appends, added lines, replacements,
// clears, selections and look-ups, held against a plain byte string. The
// pane's own text and a log of plain text with tiny chunks, so that every
// read crosses chunk edges, get the same script.
#include "FuzzInput.h"
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QApplication* app = nullptr;

// The pane gets the uncut bytes while the expected text gets these, which holds the pane to
// stopping at the first NUL: "ab\0cd" counts as "ab".
QByteArray cutAtNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The selection runs between anchor and caret, both within 0 and the text's size. The caret may
// lie before the anchor, so checkSelection takes the lower of the two as the start.
struct Expected
{
    QByteArray text;
    qint64 anchor = 0;
    qint64 caret = 0;

    qint64 clamp(qint64 pos) const { return std::clamp<qint64>(pos, 0, text.size()); }
};

// A log of plain text in tiny chunks and its view, started over on a clear.
struct SmallText
{
    explicit SmallText(qint64 chunkSize) : chunkSize(chunkSize) { clear(); }
    void clear()
    {
        // The view is built on the log, so it has to go before the assignment below destroys the
        // old one.
        view.reset();
        log = std::make_unique<TrafficLog>(chunkSize, LogContent::PlainText);
        view = std::make_unique<LogView>(*log, LogRendering::String);
    }
    void append(const QByteArray& bytes)
    {
        log->appendPlain(bytes);
        // Until this call the appended text is only pending in the view and not part of its text.
        view->showLogEnd();
    }

    qint64 chunkSize;
    // Declared before the view, so that destruction in reverse order takes the view first.
    std::unique_ptr<TrafficLog> log;
    std::unique_ptr<LogView> view;
};

void checkLines(const PaneText& model, const QByteArray& text)
{
    FUZZ_CHECK(model.equals(text));
    FUZZ_CHECK(model.text() == text);
    FUZZ_CHECK(model.lineCount() == text.count("\r\n") + 1);
    qint64 start = 0;
    qint64 longest = 0;
    for (qint64 n = 0; n < model.lineCount(); ++n) {
        FUZZ_CHECK(model.lineIndex(n) == start);
        FUZZ_CHECK(model.lineFromChar(model.lineIndex(n)) == n);
        const qsizetype end = text.indexOf("\r\n", start);
        const qint64 length = (end < 0 ? text.size() : end) - start;
        FUZZ_CHECK(model.lineLength(n) == length);
        FUZZ_CHECK(model.line(n) == text.mid(start, length));
        // Every position of the line and its line end maps back to it.
        const qint64 next = end < 0 ? text.size() + 1 : end + 2;
        for (qint64 pos = start; pos < next && pos <= text.size(); ++pos)
            FUZZ_CHECK(model.lineFromChar(pos) == n);
        longest = std::max(longest, length);
        start = next;
    }
    FUZZ_CHECK(model.longestLine() == longest);
    FUZZ_CHECK(model.lineIndex(-1) == -1 && model.lineIndex(model.lineCount()) == -1);
    FUZZ_CHECK(model.line(model.lineCount()).isEmpty());
    FUZZ_CHECK(model.endsWithLineEnd() == text.endsWith("\r\n"));
}

void checkSelection(const TBPMemo& pane, const Expected& expected)
{
    const qint64 start = std::min(expected.anchor, expected.caret);
    const qint64 length = std::abs(expected.caret - expected.anchor);
    FUZZ_CHECK(pane.SelStart() == start);
    FUZZ_CHECK(pane.SelLength() == length);
    FUZZ_CHECK(pane.SelText() == expected.text.mid(start, length));
}

// The narrow form gives -32768 to 32767, near a short text and on both sides of its start; the
// wide one reaches the limits of qint64.
qint64 position(FuzzInput& in, bool wide)
{
    return wide ? in.number<qint64>() : qint64(in.number<int16_t>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QApplication picks its platform while it is constructed, so this must come first; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc, so it gets the caller's own and not a local copy.
    app = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    auto pane = std::make_unique<TBPMemo>();
    SmallText small(1 + (in.number<uint8_t>() & 15));
    Expected expected;

    while (!in.empty()) {
        const auto op = in.number<uint8_t>();
        // The top bit is free for this because the operation uses only the low three: 0x84 is
        // operation 4 with a wide position.
        const bool wide = op & 0x80;
        switch (op % 8) {
        case 0: {
            const QByteArray bytes = in.bytes();
            pane->AppendText(bytes);
            small.append(cutAtNul(bytes));
            // Anchor and caret stay put: an append must not move the selection, while an added
            // line puts the caret at the end.
            expected.text += cutAtNul(bytes);
            break;
        }
        case 1: {
            const QByteArray line = in.bytes();
            const bool atLineStart = expected.text.isEmpty() || expected.text.endsWith("\r\n");
            // Adding "cd" to "ab" gives "ab\r\ncd", with no line end after it; adding it to
            // "ab\r\n" gives "ab\r\ncd\r\n". The cut comes after the join, so a NUL in the line
            // also drops the line end behind it.
            const QByteArray added = atLineStart ? line + "\r\n" : "\r\n" + line;
            pane->AddLine(line);
            small.append(cutAtNul(added));
            expected.text += cutAtNul(added);
            expected.anchor = expected.caret = expected.text.size();
            break;
        }
        case 2: {
            const QByteArray bytes = in.bytes();
            pane->SetText(bytes);
            small.clear();
            small.append(cutAtNul(bytes));
            // Setting the text it already has must leave the selection alone; any other text puts
            // it back to 0.
            if (expected.text != cutAtNul(bytes)) {
                expected.text = cutAtNul(bytes);
                expected.anchor = expected.caret = 0;
            }
            break;
        }
        case 3:
            pane->Clear();
            small.clear();
            expected = Expected{};
            break;
        case 4: {
            const qint64 pos = position(in, wide);
            pane->SetSelStart(pos);
            expected.anchor = expected.caret = expected.clamp(pos);
            break;
        }
        case 5: {
            const qint64 length = position(in, wide);
            // The length counts from the selection's lower end, and a negative one selects
            // backwards: with 5 to 8 selected in ten bytes, -2 puts the anchor at 5 and the caret
            // at 3.
            const qint64 start = std::min(expected.anchor, expected.caret);
            pane->SetSelLength(length);
            expected.anchor = start;
            // A length past either end selects to that end (no overflow near qint64's edge).
            const qint64 n = expected.text.size();
            expected.caret = length > n ? n : length < -n ? 0 : expected.clamp(start + length);
            break;
        }
        case 6:
            pane->SelectAll();
            expected.anchor = 0;
            expected.caret = expected.text.size();
            break;
        case 7: {
            const qint64 pos = position(in, wide);
            const qint64 line = pane->LineFromChar(pos);
            FUZZ_CHECK(line >= 0 && line < pane->LineCount());
            const qint64 clamped = expected.clamp(pos);
            FUZZ_CHECK(pane->LineIndex(line) <= clamped);
            // The last line is let through first, since the index of the line after it is -1 and
            // would fail the comparison.
            FUZZ_CHECK(line + 1 == pane->LineCount() || pane->LineIndex(line + 1) > clamped);
            FUZZ_CHECK(pane->LineFromChar(pane->LineIndex(line)) == line);
            FUZZ_CHECK(pane->Line(line) == small.view->line(line));
            break;
        }
        }
        FUZZ_CHECK(pane->TextLength() == expected.text.size());
        checkSelection(*pane, expected);
    }
    FUZZ_CHECK(pane->Text() == expected.text);
    checkLines(pane->Model(), expected.text);
    checkLines(*small.view, expected.text);
    return 0;
}
