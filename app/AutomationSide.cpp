// Each page's automation: its reply rules and framing, answered where the
// message came from, shown in the page's "Automation" window (from the
// pane menus and Ctrl+Shift+A) and kept among the more settings.
#include "AutomationWindow.h"
#include "ServerSendTarget.h"
#include "SocketError.h"
#include "Unit1.h"
#include "WSocketServer.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

namespace {

QString sideKey(const TrafficPage& page, const TForm1& form)
{
    return &page == &const_cast<TForm1&>(form).ClientPage() ? QStringLiteral("Client")
                                                            : QStringLiteral("Server");
}

} // namespace

void TForm1::buildAutomation()
{
    clientPage->replies.targetFor = [this](const ReplySource&) { return clientSendTarget(); };
    serverPage->replies.targetFor = [this](const ReplySource& from) {
        if (!from.link) {
            if (WSocketServer->protocol() != Protocol::Udp)
                throw SocketError(QStringLiteral("The server is no longer bound"));
            return sendTargetOf(WSocketServer, {ConnectionList::labelOf(from.address.toString(),
                                                                        QString::number(from.port)),
                                                {nullptr, from.address, from.port}});
        }
        auto* client = qobject_cast<TWSocketClient*>(from.link.data());
        if (!client) throw SocketError(QStringLiteral("The client is no longer connected"));
        const PeerName& peer = client->Peer();
        return sendTargetOf(
            WSocketServer,
            {ConnectionList::labelOf(peer.address, QString::number(peer.port)), {client, {}, 0}});
    };
    clientAutomation = new AutomationWindow(clientPage->replies, QStringLiteral("Cli"), this);
    serverAutomation = new AutomationWindow(serverPage->replies, QStringLiteral("Srv"), this);
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        AutomationWindow* window = page == clientPage.get() ? clientAutomation : serverAutomation;
        window->setWindowTitle(QStringLiteral("Automation"));
        window->changed = [this, page] { RunAction([this, page] { keepAutomation(*page); }); };
    }
    for (QMenu* menu : {PMMemoStr, PMMemoHex}) {
        menu->addSeparator();
        QAction* open = menu->addAction(QStringLiteral("Automation..."));
        open->setObjectName(menu == PMMemoStr ? QStringLiteral("AutomationStr")
                                              : QStringLiteral("AutomationHex"));
        open->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
        open->setShortcutContext(Qt::WidgetShortcut); // shown here; the window's key opens it
        open->setShortcutVisibleInContextMenu(true);
        connect(open, &QAction::triggered, this,
                [this] { RunAction([this] { AutomationClick(); }); });
    }
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    connect(key, &QShortcut::activated, this, [this] { RunAction([this] { AutomationClick(); }); });
}

void TForm1::AutomationClick()
{
    AutomationWindow* window =
        &ShownPage() == clientPage.get() ? clientAutomation : serverAutomation;
    window->show();
    window->raise();
    window->activateWindow();
}

// "Client/Framing", "Client/ReplyStop", "Client/Replies" (how many), then
// "Client/Reply1/On", ".../Match", ".../Data", ".../DelayMs" for each.
void TForm1::loadAutomation()
{
    for (TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        const QString side = sideKey(*page, *this);
        std::vector<ReplyRule> rules;
        const qint64 count =
            std::clamp<qint64>(moreSettings.number(side + QStringLiteral("/Replies"), 0), 0, 1000);
        for (qint64 i = 1; i <= count; ++i) {
            const QString key = side + QStringLiteral("/Reply%1/").arg(i);
            ReplyRule rule;
            rule.enabled = moreSettings.flag(key + QStringLiteral("On"), true);
            rule.matchText = moreSettings.value(key + QStringLiteral("Match"));
            rule.replyText = moreSettings.value(key + QStringLiteral("Data"));
            rule.delayMs = int(std::clamp<qint64>(
                moreSettings.number(key + QStringLiteral("DelayMs"), 0), 0, 24 * 3600 * 1000));
            rules.push_back(rule);
        }
        AutomationWindow* window = page == clientPage.get() ? clientAutomation : serverAutomation;
        window->load(moreSettings.value(side + QStringLiteral("/Framing"), QStringLiteral("raw")),
                     rules, moreSettings.flag(side + QStringLiteral("/ReplyStop"), true));
    }
}

void TForm1::keepAutomation(TrafficPage& page)
{
    const QString side = sideKey(page, *this);
    const AutomationWindow* window =
        &page == clientPage.get() ? clientAutomation : serverAutomation;
    const std::vector<ReplyRule> rules = window->tableRules();
    moreSettings.setValue(side + QStringLiteral("/Framing"), window->framingText());
    moreSettings.setFlag(side + QStringLiteral("/ReplyStop"), window->stopAtFirst());
    moreSettings.setNumber(side + QStringLiteral("/Replies"), qint64(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i) {
        const QString key = side + QStringLiteral("/Reply%1/").arg(i + 1);
        moreSettings.setFlag(key + QStringLiteral("On"), rules[i].enabled);
        moreSettings.setValue(key + QStringLiteral("Match"), rules[i].matchText);
        moreSettings.setValue(key + QStringLiteral("Data"), rules[i].replyText);
        moreSettings.setNumber(key + QStringLiteral("DelayMs"), rules[i].delayMs);
    }
    KeepMoreSettings();
}
