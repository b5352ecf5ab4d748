/*
 * Connects each page's automatic replies to the sockets they go out on and to the settings that
 * keep them. The constructor gives both pages' replies a function that picks where a reply goes,
 * builds one window per page and adds the menu items and shortcut that open the shown page's
 * window. An edit there calls changed, which leads to keep; load reads the same keys back into the
 * windows. windowOf and keyOf tell the pages apart by address and take whatever is not clientPage
 * for the server's, so pass them only the two pages given at construction.
 */
#include "app/AutomationSide.h"

#include "app/AutomationWindow.h"
#include "app/ClientSide.h"
#include "app/FormSettings.h"
#include "app/ServerSendTarget.h"
#include "app/TrafficPage.h"
#include "app/UserDialogs.h"
#include "net/SocketError.h"
#include "net/WSocketServer.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

AutomationSide::AutomationSide(QWidget& window, UserDialogs& dialogs, FormSettings& settings,
                               ClientSide& client, TWSocketServer& server, TrafficPage& clientPage,
                               TrafficPage& serverPage, std::function<TrafficPage&()> shownPage)
    : settings(settings), clientPage(clientPage), serverPage(serverPage),
      shownPage(std::move(shownPage)), dialogs(dialogs)
{
    // Where the message came from is ignored: the client's send target is looked up anew for each
    // reply. The client is held by reference, so it must outlive the page's replies.
    clientPage.replies().targetFor = [&client](const ReplySource&) { return client.sendTarget(); };
    TWSocketServer* socket = &server;
    serverPage.replies().targetFor = [socket](const ReplySource& from) {
        // Without a link, the reply can only go as a datagram to the address and port the message
        // came from, so any protocol but UDP ends in an exception here.
        if (!from.link) {
            if (socket->protocol() != Protocol::Udp)
                throw SocketError(QStringLiteral("The server is no longer bound"));
            return sendTargetOf(socket, {ConnectionList::labelOf(from.address.toString(),
                                                                 QString::number(from.port)),
                                         {nullptr, from.address, from.port}});
        }
        // The cast gives null both for a link that is gone and for one of another type; either way
        // the reply is refused before Peer() is read.
        auto* accepted = qobject_cast<TWSocketClient*>(from.link.data());
        if (!accepted) throw SocketError(QStringLiteral("The client is no longer connected"));
        const PeerName& peer = accepted->Peer();
        return sendTargetOf(
            socket,
            {ConnectionList::labelOf(peer.address, QString::number(peer.port)), {accepted, {}, 0}});
    };
    clientWindow = new AutomationWindow(clientPage.replies(), QStringLiteral("Cli"), &window);
    serverWindow = new AutomationWindow(serverPage.replies(), QStringLiteral("Srv"), &window);
    for (const TrafficPage* page : {&clientPage, &serverPage})
        windowOf(*page)->changed = [this, page] {
            // The bare name dialogs would mean the constructor's parameter, which this lambda does
            // not capture. page is copied, so it outlasts the loop.
            runGuarded(this->dialogs, [this, page] { keep(*page); });
        };

    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    for (const char* name : {"PMMemoStr", "PMMemoHex"}) {
        // The menus are found by object name, so they must exist before this constructor runs; one
        // that is missing just gets no item.
        QMenu* menu = window.findChild<QMenu*>(QLatin1String(name));
        if (!menu) continue;
        menu->addSeparator();
        QAction* item = menu->addAction(QStringLiteral("Automation..."));
        item->setObjectName(menu->objectName() == QLatin1String("PMMemoStr")
                                ? QStringLiteral("AutomationStr")
                                : QStringLiteral("AutomationHex"));
        item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetShortcut); // shown here; the window's key opens it
        item->setShortcutVisibleInContextMenu(true);
        connectGuarded(item, &QAction::triggered, &window, dialogs, [this] { open(); });
    }
    // The only shortcut meant to act on this key: with a second one active in the window, Qt would
    // find the key ambiguous and not emit activated.
    auto* shortcut = new QShortcut(key, &window);
    connectGuarded(shortcut, &QShortcut::activated, &window, dialogs, [this] { open(); });
}

AutomationWindow* AutomationSide::windowOf(const TrafficPage& page) const
{
    return &page == &clientPage ? clientWindow : serverWindow;
}

QString AutomationSide::keyOf(const TrafficPage& page) const
{
    return &page == &clientPage ? QStringLiteral("Client") : QStringLiteral("Server");
}

void AutomationSide::open()
{
    // The page is asked for at each opening, so the window follows the tab shown at that moment.
    AutomationWindow* window = windowOf(shownPage());
    window->show();
    window->raise();
    window->activateWindow();
}

// "Client/Framing", "Client/ReplyStop", "Client/Replies" (how many), then
// "Client/Reply1/On", ".../Match", ".../Data", ".../DelayMs" for each.
void AutomationSide::load()
{
    const MoreSettings& more = settings.more();
    for (const TrafficPage* page : {&clientPage, &serverPage}) {
        const QString side = keyOf(*page);
        std::vector<ReplyRule> rules;
        // The clamp bounds the loop whatever the settings hold: -5 reads no rules and 5000 reads
        // 1000.
        const qint64 count =
            std::clamp<qint64>(more.number(side + QStringLiteral("/Replies"), 0), 0, 1000);
        for (qint64 i = 1; i <= count; ++i) {
            const QString key = side + QStringLiteral("/Reply%1/").arg(i);
            ReplyRule rule;
            rule.enabled = more.flag(key + QStringLiteral("On"), true);
            rule.matchText = more.value(key + QStringLiteral("Match"));
            rule.replyText = more.value(key + QStringLiteral("Data"));
            // Clamped as 64 bits before the cast: the upper end, one day or 86,400,000 ms, fits an
            // int, and a negative delay becomes 0.
            rule.delayMs = int(std::clamp<qint64>(more.number(key + QStringLiteral("DelayMs"), 0),
                                                  0, 24 * 3600 * 1000));
            rules.push_back(rule);
        }
        // The window applies what it is given without calling changed, so loading does not write
        // the settings again.
        windowOf(*page)->load(more.value(side + QStringLiteral("/Framing"), QStringLiteral("raw")),
                              rules, more.flag(side + QStringLiteral("/ReplyStop"), true));
    }
}

void AutomationSide::keep(const TrafficPage& page)
{
    MoreSettings& more = settings.more();
    const QString side = keyOf(page);
    const AutomationWindow* window = windowOf(page);
    const std::vector<ReplyRule> rules = window->tableRules();
    // This is the framing in use, not the text in the edit line, so one that failed to parse is
    // not kept.
    more.setValue(side + QStringLiteral("/Framing"), window->framingText());
    more.setFlag(side + QStringLiteral("/ReplyStop"), window->stopAtFirst());
    // load trusts this count. When five rules shrink to three, the keys of Reply4 and Reply5 are
    // not removed here, but load stops at Reply3.
    more.setNumber(side + QStringLiteral("/Replies"), qint64(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i) {
        // Keys count from 1 and the vector from 0: rules[0] goes under "Client/Reply1/".
        const QString key = side + QStringLiteral("/Reply%1/").arg(i + 1);
        more.setFlag(key + QStringLiteral("On"), rules[i].enabled);
        more.setValue(key + QStringLiteral("Match"), rules[i].matchText);
        more.setValue(key + QStringLiteral("Data"), rules[i].replyText);
        more.setNumber(key + QStringLiteral("DelayMs"), rules[i].delayMs);
    }
    settings.keepMore();
}
