// A page's reply rules: each an enabled flag, a match, a reply template
// and a delay; given a message, the engine says which replies go after
// which delay, in the rules' order, and counts each rule's hits.
#pragma once

#include "automation/Match.h"
#include "automation/SendTemplate.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct ReplyRule
{
    bool enabled = true;
    QString matchText;
    QString replyText;
    int delayMs = 0;

    // Parsed from the texts by ReplyRules::set; a rule whose texts do not
    // parse has its reason here and never fires.
    Match match;
    SendTemplate reply;
    QString error;
    quint64 hits = 0;
};

struct ReplyToSend
{
    int rule;
    int delayMs;
    QByteArray data;
};

class ReplyRules
{
public:
    // Rules with their texts only: each parsed here in the page's encoding.
    void set(std::vector<ReplyRule> rules, TextEncoding encoding);
    const std::vector<ReplyRule>& rules() const { return list; }
    // True when some rule can fire: only then is what comes framed.
    bool active() const { return anyUsable; }

    // Matching stops at the first rule that fires (else every rule that
    // matches replies).
    bool stopAtFirst = true;

    // The replies message calls for; each rule that fires counts a hit,
    // its reply rendered with that count as its {counter}.
    std::vector<ReplyToSend> answer(const QByteArray& message);
    void resetHits();

private:
    std::vector<ReplyRule> list;
    bool anyUsable = false;
};
