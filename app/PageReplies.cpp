#include "app/PageReplies.h"

#include "app/TrafficPage.h"
#include "log/LinkEvents.h"
#include "net/SocketError.h"
#include "panes/BPMemo.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Past this many links with part of a message kept, the oldest parts are
// given up: links that went away mid-message keep nothing for ever.
constexpr size_t MaxStreams = 4096;

} // namespace

PageReplies::PageReplies(TrafficPage& page) : page(page) {}

PageReplies::~PageReplies() = default;

void PageReplies::setFraming(const Framing& framing)
{
    rule = framing;
    streams.clear();
}

void PageReplies::setRules(std::vector<ReplyRule> rules, bool stopAtFirst)
{
    engine.stopAtFirst = stopAtFirst;
    engine.set(std::move(rules), page.encoding());
    if (!engine.active()) streams.clear();
}

void PageReplies::heard(quint64 serial, QObject* link, const QByteArray& block)
{
    if (!engine.active()) return;
    messages.clear();
    if (rule.kind() == Framing::Kind::Raw) {
        messages.push_back(block);
        answer([link] { return ReplySource{link, {}, 0}; }, messages);
        return;
    }
    auto found = streams.find(serial);
    if (found == streams.end()) {
        if (streams.size() >= MaxStreams) streams.clear();
        found = streams.emplace(serial, Stream{Framer(rule), {link, {}, 0}, nullptr}).first;
    }
    Stream& stream = found->second;
    stream.framer.feed(block, nowMs(), messages);
    if (rule.kind() == Framing::Kind::Idle) {
        if (!stream.idle) {
            stream.idle = std::make_unique<QTimer>();
            stream.idle->setSingleShot(true);
            stream.idle->setTimerType(Qt::PreciseTimer);
            connect(stream.idle.get(), &QTimer::timeout, this,
                    [this, serial] { idleEnded(serial); });
        }
        stream.idle->start(rule.idleMs());
    }
    if (messages.empty()) return;
    const ReplySource source = stream.source;
    // The messages are the framer's own memory: answered before it goes.
    answer([&source] { return source; }, messages);
    messages.clear();
    // Nothing kept: the next read starts afresh (answering may have changed the rules).
    found = streams.find(serial);
    if (found != streams.end() && rule.kind() != Framing::Kind::Idle &&
        !found->second.framer.pending())
        streams.erase(found);
}

void PageReplies::heardDatagram(const ReplySource& source, const QByteArray& datagram)
{
    if (!engine.active()) return;
    messages.clear();
    if (datagram.isEmpty()) messages.push_back(datagram); // an empty datagram is a message too
    Framer framer(rule);
    framer.feed(datagram, nowMs(), messages);
    answer([&source] { return source; }, messages);
    // Its messages are answered before the framer lets go of them.
    messages.clear();
    framer.flush(messages);
    answer([&source] { return source; }, messages);
}

void PageReplies::idleEnded(quint64 serial)
{
    const auto found = streams.find(serial);
    if (found == streams.end()) return;
    std::vector<QByteArray> ended;
    found->second.framer.flush(ended);
    const ReplySource source = found->second.source;
    found->second.idle.release()->deleteLater(); // its own timeout is running
    streams.erase(found);
    answer([&source] { return source; }, ended);
}

template <typename SourceOf>
void PageReplies::answer(const SourceOf& sourceOf, const std::vector<QByteArray>& messages)
{
    for (const QByteArray& message : messages) {
        const std::vector<ReplyToSend> replies = engine.answer(message);
        if (replies.empty()) continue;
        SendTarget target;
        try {
            target = targetFor(sourceOf());
        } catch (const SocketError&) {
            return; // the source went away: nothing to answer
        }
        for (const ReplyToSend& r : replies) {
            if (fired) fired(r.rule);
            // Named now: the rules may change before a delayed reply goes.
            const QString name = QStringLiteral("rule %1 %2")
                                     .arg(r.rule + 1)
                                     .arg(engine.rules()[size_t(r.rule)].matchText);
            if (r.delayMs == 0) {
                reply(target, name, r.data);
                continue;
            }
            QTimer::singleShot(r.delayMs, Qt::PreciseTimer, this,
                               [this, target, name, data = r.data] { reply(target, name, data); });
        }
    }
}

void PageReplies::reply(const SendTarget& target, const QString& name, const QByteArray& data)
{
    try {
        target.check(data);
    } catch (const SocketError& e) {
        page.logEvent(LinkEventKind::ReplyFired,
                      name + QStringLiteral(", not sent: ") + QString::fromStdString(e.what()));
        return;
    }
    page.logEvent(LinkEventKind::ReplyFired, name, &target.ends);
    page.logSend(target.label, target.ends, data);
    if (!data.isEmpty() || target.emptyGoes) target.send(data);
}
