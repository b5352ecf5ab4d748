// SendHistory: what one page sent this session, for Up and Down in its send
// box. No widget: the page hands it the box's text and shows what it gives
// back. Kept in memory only.
#pragma once

#include <QString>
#include <deque>
#include <optional>

class SendHistory
{
public:
    // The oldest texts are forgotten beyond these, as the box's undo steps
    // are, so that a box filled with whole datagrams all day stays small.
    static constexpr int MaxTexts = 1000;
    static constexpr qsizetype MaxCharacters = 8 * 1024 * 1024;

    // A send box text that went out. An empty text, or the same text as the
    // newest, adds nothing. Either way the walk starts again from the line
    // being typed, which is empty after a send.
    void record(const QString& sent);

    // Up: the next older text, or nothing at the oldest (and with no
    // history). Leaving the line being typed keeps `current` as that line;
    // an edit made to a recalled text is not kept.
    std::optional<QString> older(const QString& current);
    // Down: the next newer text, past the newest the line that was being
    // typed, or nothing when that line is already shown.
    std::optional<QString> newer();

    qsizetype size() const { return qsizetype(texts.size()); }

private:
    std::deque<QString> texts; // newest first
    qsizetype characters = 0;
    qsizetype shown = -1; // index into texts; -1 is the line being typed
    QString typing;
};
