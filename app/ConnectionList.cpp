#include "app/ConnectionList.h"

#include "net/Endpoint.h"
#include "traffic/PeerText.h"

#include <QComboBox>

ConnectionList::ConnectionList(QComboBox* view) : view(view) {}

QString ConnectionList::labelOf(const QString& address, const QString& port)
{
    return addressPortText(address, port);
}

void ConnectionList::countLabel(const QString& label)
{
    ++labels[label];
}

void ConnectionList::uncountLabel(const QString& label)
{
    const auto it = labels.find(label);
    if (it != labels.end() && --it.value() == 0) labels.erase(it);
}

void ConnectionList::append(const Entry& entry)
{
    entries.append(entry);
    countLabel(entry.label);
    view->addItem(entry.label);
}

void ConnectionList::clientConnected(const Roster& roster)
{
    const int last = roster.count - 1;
    const bool inStep = last >= 0 && entries.size() == last &&
                        (last == 0 || entries.back().to.client == roster.at(last - 1).to.client);
    if (!inStep) {
        rebuild(roster, nullptr);
        return;
    }
    append(roster.at(last));
    // Only the first item of an empty list is selected on its own.
    if (entries.size() == 1) view->setCurrentIndex(0);
}

void ConnectionList::clientDisconnected(const Roster& roster, const TWSocketClient* departing)
{
    for (int row = 0; row < entries.size(); ++row) {
        if (entries[row].to.client == departing) {
            removeRow(row);
            return;
        }
    }
    rebuild(roster, departing);
}

void ConnectionList::removeRow(int row)
{
    const bool wasSelected = view->currentIndex() == row;
    const QString label = entries[row].label;
    entries.removeAt(row);
    view->removeItem(row);
    uncountLabel(label);
    if (!wasSelected) return;
    // The view would move the selection to a neighbour the user never chose.
    int same = -1;
    if (labels.contains(label)) {
        for (int i = 0; i < entries.size() && same < 0; ++i)
            if (entries[i].label == label) same = i;
    }
    view->setCurrentIndex(same);
}

// The full rebuild keeps the selected label where it can. Only a list that
// was empty selects its first item; one whose selected client left selects none.
void ConnectionList::rebuild(const Roster& roster, const TWSocketClient* leaveOut)
{
    const bool wasEmpty = view->count() == 0;
    const QString remembered = view->currentIndex() >= 0 ? view->currentText() : QString();
    clear();
    QStringList shown;
    for (int i = 0; i < roster.count; ++i) {
        Entry entry = roster.at(i);
        if (entry.to.client == leaveOut) continue;
        shown << entry.label;
        entries.append(entry);
        countLabel(entry.label);
    }
    view->addItems(shown);
    const int index = remembered.isEmpty()
                          ? -1
                          : view->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    view->setCurrentIndex(index >= 0 ? index : (wasEmpty && !entries.isEmpty() ? 0 : -1));
}

bool ConnectionList::peerHeard(const QHostAddress& address, quint16 port)
{
    const QString label = labelOf(address.toString(), QString::number(port));
    if (labels.contains(label)) return false;
    append({label, {nullptr, address, port}});
    if (entries.size() == 1) view->setCurrentIndex(0);
    return true;
}

void ConnectionList::clear()
{
    entries.clear();
    labels.clear();
    view->clear();
}

std::optional<ConnectionList::Entry> ConnectionList::selected() const
{
    const int row = view->currentIndex();
    if (row < 0 || row >= entries.size()) return std::nullopt;
    return entries[row];
}
