/*
 * Builds the menu entries that choose how times are shown and that jump to an entry by its time.
 * Style choices read the current style from the string pane and write the changed one to both
 * panes, so the two stay alike. The jump takes the typed text through parsing in the pane's style,
 * a search of the log and a move of the pane. Pages and panes are reached through callables run
 * when a menu opens or an action is triggered, so the entries act on whichever page or pane is
 * returned then.
 */
#include "app/TimeCommands.h"

#include "app/LogPanes.h"
#include "app/UserDialogs.h"
#include "log/LogView.h"
#include "log/TrafficLog.h"
#include "panes/BPMemo.h"
#include "panes/PaneSearch.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace TimeCommands {

// Both panes must get the same style, since the menu's checks and changes read it back from the
// string pane alone.
void setStyle(const LogPanes& panes, TimeStyle style)
{
    panes.stringPane()->SetTimesStyle(style);
    panes.hexPane()->SetTimesStyle(style);
}

// Returns the five checkable actions, bases first and then units. Their object names extend the
// menu's: "Absolute" is appended to name for the first.
QList<QAction*> addStyleChoice(QMenu* menu, const QString& name, std::function<LogPanes*()> panes)
{
    QMenu* choice = menu->addMenu(QStringLiteral("Time Format"));
    choice->setObjectName(name);
    choice->menuAction()->setObjectName(name);
    QList<QAction*> checks;
    const auto add = [&](QActionGroup* group, const char* suffix, const QString& text,
                         std::function<TimeStyle(TimeStyle)> apply,
                         std::function<bool(TimeStyle)> chosen) {
        QAction* check = choice->addAction(text);
        check->setObjectName(name + QLatin1String(suffix));
        check->setCheckable(true);
        group->addAction(check);
        // The checks are brought up to date each time the menu opens, as the style may have
        // changed elsewhere or another page may be current. setChecked does not emit triggered, so
        // this refresh applies no style.
        QObject::connect(choice, &QMenu::aboutToShow, check, [check, panes, chosen] {
            check->setChecked(chosen(panes()->stringPane()->TimesStyle()));
        });
        // apply gets the style in force and replaces one half of it: with Relative and Micros set,
        // picking Delta gives Delta and Micros.
        QObject::connect(check, &QAction::triggered, check, [panes, apply] {
            LogPanes& page = *panes();
            setStyle(page, apply(page.stringPane()->TimesStyle()));
        });
        checks << check;
    };
    // Base and unit need a group each: an action group is exclusive by default, so a single one
    // would let a unit uncheck the base.
    auto* bases = new QActionGroup(choice);
    const std::pair<TimeBase, std::pair<const char*, QString>> baseTexts[] = {
        {TimeBase::Absolute, {"Absolute", QStringLiteral("Absolute")}},
        {TimeBase::Relative, {"Relative", QStringLiteral("Relative to First Entry")}},
        {TimeBase::Delta, {"Delta", QStringLiteral("Since Previous Entry")}}};
    for (const auto& [base, texts] : baseTexts)
        add(
            bases, texts.first, texts.second,
            [base](TimeStyle style) {
                return TimeStyle{base, style.unit};
            },
            [base](TimeStyle style) { return style.base == base; });
    choice->addSeparator();
    auto* units = new QActionGroup(choice);
    const std::pair<TimeUnit, std::pair<const char*, QString>> unitTexts[] = {
        {TimeUnit::Millis, {"Ms", QStringLiteral("Milliseconds")}},
        {TimeUnit::Micros, {"Us", QStringLiteral("Microseconds")}}};
    for (const auto& [unit, texts] : unitTexts)
        add(
            units, texts.first, texts.second,
            [unit](TimeStyle style) {
                return TimeStyle{style.base, unit};
            },
            [unit](TimeStyle style) { return style.unit == unit; });
    return checks;
}

// What the question shows of the form to type.
static QString formHint(TimeStyle style)
{
    // The hint shows as many fraction digits as the unit has: three for milliseconds, six for
    // microseconds.
    const QString fraction =
        style.unit == TimeUnit::Millis ? QStringLiteral("mmm") : QStringLiteral("uuuuuu");
    switch (style.base) {
    case TimeBase::Absolute:
        return QStringLiteral("Time of day (HH:MM:SS.") + fraction + ')';
    case TimeBase::Relative:
        return QStringLiteral("Seconds since the first entry (S.") + fraction + ')';
    case TimeBase::Delta:
        return QStringLiteral("Seconds since the previous entry (S.") + fraction + ')';
    }
    // Reached only by a value outside the enumerators, for which the hint is empty.
    return {};
}

void goToTime(UserDialogs& dialogs, TBPMemo& pane)
{
    const LogView* view = pane.ShownView();
    // Without a view or a log, or with a log of plain text, the command ends before anything is
    // asked.
    if (!view || !view->log() || view->log()->plainText()) return;
    const TimeStyle style = pane.TimesStyle();
    const QString typed = dialogs.AskText(QStringLiteral("Go to Time"), formHint(style));
    // Blank input ends the command silently, while text that does not parse is answered with a
    // message.
    if (typed.trimmed().isEmpty()) return;
    const std::optional<qint64> time = parseTimeText(typed, style);
    if (!time) {
        dialogs.ShowMessage(QStringLiteral("Not a time: ") + typed.trimmed());
        return;
    }
    // The style is passed on because the same number means different things under each base: a
    // time of day, an offset from the first entry or a gap since the previous one. The view's own
    // start and end entries bound the search.
    const std::optional<qint64> entry =
        entryAtTime(*view->log(), *time, style, view->startEntry(), view->endEntry());
    if (!entry) {
        dialogs.ShowMessage(QStringLiteral("No entry at or after ") + typed.trimmed());
        return;
    }
    // The entry found is an index in the log; entryStart turns it into the view's own position.
    locateIn(pane, {view->entryStart(*entry), 0});
}

QAction* addGoToTime(QMenu* menu, const QString& name, UserDialogs& dialogs,
                     std::function<TBPMemo*()> pane)
{
    QAction* action = menu->addAction(QStringLiteral("Go to Time..."));
    action->setObjectName(name);
    // dialogs is captured by reference and must outlive the action, while pane is copied and asked
    // anew at each click.
    QObject::connect(action, &QAction::triggered, action, [&dialogs, pane] {
        runGuarded(dialogs, [&] { goToTime(dialogs, *pane()); });
    });
    return action;
}

// Only the style checks are returned, without the Go to Time action. With prefix "A" and side "B"
// the object names are "ATimeFormatB" and "AGoToTimeB".
QList<QAction*> addEntries(QMenu* menu, const QString& prefix, const QString& side,
                           UserDialogs& dialogs, std::function<LogPanes*()> panes,
                           std::function<TBPMemo*()> pane)
{
    const QList<QAction*> checks =
        addStyleChoice(menu, prefix + QStringLiteral("TimeFormat") + side, std::move(panes));
    addGoToTime(menu, prefix + QStringLiteral("GoToTime") + side, dialogs, std::move(pane));
    return checks;
}

} // namespace TimeCommands
