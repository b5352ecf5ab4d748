// A page's replies: what its links hear is cut into messages by the page's
// framing, each message shown to the reply rules, and each reply they call
// for sent back where the message came from (the TCP link; a datagram's
// sender) after its delay, logged as a send with a mark at it naming the
// rule. Nothing is framed while no rule can fire.
#pragma once

#include "app/SendTarget.h"
#include "automation/Framing.h"
#include "automation/ReplyRules.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>

class QTimer;
class TrafficPage;

// Where a message came from: a TCP link (a socket or an accepted client),
// or, for a datagram, its sender.
struct ReplySource
{
    QPointer<QObject> link;
    QHostAddress address;
    quint16 port = 0;
};

class PageReplies : public QObject
{
public:
    explicit PageReplies(TrafficPage& page);
    ~PageReplies() override;

    // Where a reply to source goes; set by the page's side. It throws the
    // SocketError a send would when the source is gone.
    std::function<SendTarget(const ReplySource&)> targetFor;
    // A rule fired: its hits changed.
    std::function<void(int rule)> fired;

    void setFraming(const Framing& framing);
    const Framing& framing() const { return rule; }
    // The rules' texts, parsed in the page's encoding; hits start again.
    void setRules(std::vector<ReplyRule> rules, bool stopAtFirst);
    const ReplyRules& rules() const { return engine; }
    bool active() const { return engine.active(); }

    // A read of link, a TCP link numbered serial (its ends' serial).
    void heard(quint64 serial, QObject* link, const QByteArray& block);
    // A datagram: a message source of its own.
    void heardDatagram(const ReplySource& source, const QByteArray& datagram);

private:
    struct Stream
    {
        Framer framer;
        ReplySource source;
        std::unique_ptr<QTimer> idle;
    };
    // sourceOf() names the source, made only for a message that is answered.
    template <typename SourceOf>
    void answer(const SourceOf& sourceOf, const std::vector<QByteArray>& messages);
    void reply(const SendTarget& target, const QString& name, const QByteArray& data);
    void idleEnded(quint64 serial);

    TrafficPage& page;
    Framing rule;
    ReplyRules engine;
    // The TCP links with part of a message kept, by serial.
    std::unordered_map<quint64, Stream> streams;
    std::vector<QByteArray> messages; // kept between reads
};
