/*
 * Keeps sent texts newest first and walks them with one index, which older() raises and newer()
 * lowers back to -1.
 */
#include "widgets/SendHistory.h"

void SendHistory::record(const QString& sent)
{
    shown = -1;
    typing.clear();
    if (sent.isEmpty() || (!texts.empty() && texts.front() == sent)) return;
    texts.push_front(sent);
    characters += sent.size();
    // The newest stays even when it alone is over the limit.
    while (texts.size() > 1 && (int(texts.size()) > MaxTexts || characters > MaxCharacters)) {
        characters -= texts.back().size();
        texts.pop_back();
    }
}

std::optional<QString> SendHistory::older(const QString& current)
{
    // With no history, shown + 1 is 0 and equals size(), so this returns before typing is
    // overwritten.
    if (shown + 1 >= size()) return std::nullopt;
    if (shown < 0) typing = current;
    return texts[size_t(++shown)];
}

std::optional<QString> SendHistory::newer()
{
    if (shown < 0) return std::nullopt;
    --shown;
    return shown < 0 ? typing : texts[size_t(shown)];
}
