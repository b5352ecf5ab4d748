// A send template: text in the page's encoding with escapes (\r \n \t \0
// \\ \xHH) and fields in braces ({hex 0d 0a}, {counter}, {time}, {crc16modbus},
// {1}...). It is parsed once, when it is typed or loaded, and rendered for
// every send with what changes from one send to the next (TemplateContext).
// docs/automation.md is the syntax's reference.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

// Where a template does not parse: the characters [at, at + length) of its
// text (QString positions, for a selection), and why. what() reads
// "Template error at column 7: ..." with the column counted from 1.
class TemplateError : public std::runtime_error
{
public:
    TemplateError(qsizetype at, qsizetype length, const QString& reason);
    qsizetype at;
    qsizetype length;
    QString reason;
};

// What one rendering fills in.
struct TemplateContext
{
    // The item's own count of sends, this one included: 1 for the first.
    quint64 counter = 1;
    // The time of the send, local; left invalid, the time of the rendering.
    QDateTime time;
    // A reply's match: [0] the whole message, [1]...[9] its groups. A group
    // that is missing or did not take part renders empty.
    QList<QByteArray> groups;
    // N random bytes; left empty, the system's generator.
    std::function<QByteArray(int count)> random;
};

// Only a reply answers a message, so only a reply's template may name its
// groups; anywhere else {0}...{9} are refused when parsed.
enum class TemplateUse { Send, Reply };

class SendTemplate
{
public:
    // Renders nothing.
    SendTemplate() = default;
    // Throws TemplateError for the first place that does not parse: an
    // unknown escape or field, a bad argument, a brace left open or alone,
    // a character the encoding has no byte for.
    static SendTemplate parse(const QString& text, TextEncoding encoding,
                              TemplateUse use = TemplateUse::Send);

    QByteArray render(const TemplateContext& context) const;

    // True when every rendering gives the same bytes (no counter, time,
    // random bytes or groups): a match can then be compared as it is.
    bool isConstant() const;

private:
    enum class Kind : quint8 {
        Bytes,
        Counter,
        Counter8,
        Counter16be,
        Counter16le,
        Counter32be,
        Time,
        UnixTime,
        Random,
        Crc16Modbus,
        Crc16Ccitt,
        Crc32,
        Sum8,
        Xor8,
        Group,
    };
    struct Piece
    {
        Kind kind;
        int number = 0;   // counter width, random count or group index
        QByteArray bytes; // Bytes only
    };
    std::vector<Piece> pieces;
    friend class TemplateParser;
};
