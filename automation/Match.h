// What a message must be for a rule to fire, parsed once from its text:
// `exact:`, `starts:`, `ends:` or `contains:` followed by a template that
// gives the same bytes every time (`contains:{hex 00 01}`), or `regex:`
// followed by a PCRE pattern run over the message read as Latin-1, each
// byte one character, so that \xHH, `.` and classes match bytes exactly.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <stdexcept>

class MatchError : public std::runtime_error
{
public:
    explicit MatchError(const QString& reason);
};

class Match
{
public:
    enum class Kind { Exact, Starts, Ends, Contains, Regex };

    // Matches nothing.
    Match() = default;
    // Throws MatchError (a template's TemplateError told as one) for a text
    // without a known prefix, a template that does not parse or changes
    // from one rendering to the next, a regex that does not compile.
    static Match parse(const QString& text, TextEncoding encoding);

    // When message matches: [0] the whole message, then a regex's groups
    // [1]...[9] (a group that took no part empty), as a reply renders them.
    std::optional<QList<QByteArray>> test(const QByteArray& message) const;

    Kind kind() const { return what; }

private:
    Kind what = Kind::Exact;
    bool none = true;
    QByteArray bytes;
    QRegularExpression regex;
};
