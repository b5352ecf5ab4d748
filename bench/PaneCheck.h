// Reads a page's two panes back entry by entry and checks that they agree:
// the hex pane decoded gives each received block, and the string pane holds
// the same block (0x00 shown as 0x01) on the same lines. A fast wrong
// answer cannot pass the benchmark.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class TBPMemo;

// Calls onBlock(peer label, block) for each receive entry in order; send
// lines are not expected. False, with the reason, at the first fault.
bool walkReceiveEntries(const TBPMemo& hex, const TBPMemo& string,
                        const std::function<bool(const QByteArray&, const QByteArray&)>& onBlock,
                        QString* why);
