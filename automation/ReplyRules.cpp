#include "automation/ReplyRules.h"

void ReplyRules::set(std::vector<ReplyRule> rules, TextEncoding encoding)
{
    anyUsable = false;
    for (ReplyRule& rule : rules) {
        rule.error.clear();
        rule.match = {};
        rule.reply = {};
        try {
            rule.match = Match::parse(rule.matchText, encoding);
            rule.reply = SendTemplate::parse(rule.replyText, encoding, TemplateUse::Reply);
        } catch (const MatchError& e) {
            rule.match = {};
            rule.error = QString::fromStdString(e.what());
        } catch (const TemplateError& e) {
            rule.match = {};
            rule.error = QStringLiteral("Reply: ") + QString::fromStdString(e.what());
        }
        rule.delayMs = std::max(0, rule.delayMs);
        anyUsable = anyUsable || (rule.enabled && rule.error.isEmpty());
    }
    list = std::move(rules);
}

std::vector<ReplyToSend> ReplyRules::answer(const QByteArray& message)
{
    std::vector<ReplyToSend> replies;
    for (int i = 0; i < int(list.size()); ++i) {
        ReplyRule& rule = list[size_t(i)];
        if (!rule.enabled || !rule.error.isEmpty()) continue;
        const std::optional<QList<QByteArray>> groups = rule.match.test(message);
        if (!groups) continue;
        ++rule.hits;
        TemplateContext context;
        context.counter = rule.hits;
        context.groups = *groups;
        replies.push_back({i, rule.delayMs, rule.reply.render(context)});
        if (stopAtFirst) break;
    }
    return replies;
}

void ReplyRules::resetHits()
{
    for (ReplyRule& rule : list)
        rule.hits = 0;
}
