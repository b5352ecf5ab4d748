// Framing and matches on any input: a framing text either parses or is
// refused, and what parses reads back as itself; the messages a stream is
// cut into do not depend on how its reads were split, never exceed the cap,
// and with the line ends put back (or the rest kept) give the stream again;
// a match text either parses or is refused, and an exact match of a
// message's bytes written as escapes takes that message.
#include "FuzzInput.h"
#include "automation/Framing.h"
#include "automation/Match.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

using Messages = std::vector<QByteArray>;

void checkFraming(const Framing& framing, const QByteArray& stream, FuzzInput& splits)
{
    Framer whole(framing), pieces(framing);
    Messages once, split, step;
    // A message lasts until its framer is fed again: each copied at once.
    const auto take = [&step](Messages& into) {
        for (const QByteArray& m : step)
            into.push_back(QByteArray(m.constData(), m.size()));
        step.clear();
    };
    whole.feed(stream, 0, step);
    take(once);
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = std::max<qsizetype>(1, splits.number<uint8_t>());
        pieces.feed(stream.mid(at, n), 0, step);
        take(split);
        at += n;
    }
    if (framing.kind() != Framing::Kind::Raw) FUZZ_CHECK(once == split);
    FUZZ_CHECK(whole.pending() == pieces.pending());
    for (const QByteArray& m : once)
        FUZZ_CHECK(m.size() <= Framer::MaxMessage);

    const bool rest = whole.pending();
    whole.flush(step);
    take(once);
    FUZZ_CHECK(!whole.pending());
    QByteArray again;
    const bool delimited = framing.kind() == Framing::Kind::Delimiter;
    for (size_t i = 0; i < once.size(); ++i) {
        again += once[i];
        // The last message is what flush handed over, when anything was kept.
        if (delimited && (i + 1 < once.size() || !rest)) again += framing.delimiter();
    }
    if (!delimited || stream.size() < Framer::MaxMessage) FUZZ_CHECK(again == stream);
}

void checkMatch(const QString& text, const QByteArray& message, TextEncoding encoding)
{
    try {
        const Match match = Match::parse(text, encoding);
        const std::optional<QList<QByteArray>> groups = match.test(message.left(256));
        if (groups) FUZZ_CHECK(!groups->isEmpty() && groups->front() == message.left(256));
        if (groups) FUZZ_CHECK(groups->size() <= 10);
    } catch (const MatchError& error) {
        FUZZ_CHECK(*error.what() != 0);
    }
    QString exact = QStringLiteral("exact:");
    for (const char byte : message)
        exact += QStringLiteral("\\x%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0'));
    const Match same = Match::parse(exact, encoding);
    FUZZ_CHECK(same.test(message).has_value());
    FUZZ_CHECK(!same.test(message + 'x').has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const auto flags = input.number<uint8_t>();
    const TextEncoding encoding = TextEncodings[flags % 3];
    const QString framingText = QString::fromLatin1(input.bytes());
    const QString matchText = QString::fromUtf8(input.bytes());
    const QByteArray splitBytes = input.bytes();
    const QByteArray stream = input.rest();
    try {
        const Framing framing = Framing::parse(framingText);
        FUZZ_CHECK(Framing::parse(framing.text()).text() == framing.text());
        FuzzInput splits(reinterpret_cast<const uint8_t*>(splitBytes.constData()),
                         size_t(splitBytes.size()));
        checkFraming(framing, stream, splits);
    } catch (const FramingError& error) {
        FUZZ_CHECK(*error.what() != 0);
    }
    checkMatch(matchText, stream.left(64), encoding);
    return 0;
}
