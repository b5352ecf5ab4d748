// The server page's destinations, shown in its drop-down list: the TCP
// clients in order of acceptance, or the UDP peers in the order they were
// first heard. Each item is shown by its label (address:port) and carries its
// destination, so a send never parses the label back.
#pragma once

#include "net/WSocketServer.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;

struct Destination
{
    QPointer<TWSocketClient> client; // TCP: the accepted client
    QHostAddress address;            // UDP: the peer
    quint16 port = 0;
};

class ConnectionList
{
public:
    struct Entry
    {
        QString label;
        Destination to;
    };
    // The server's clients as they stand, oldest first; read only as far as needed.
    struct Roster
    {
        int count = 0;
        std::function<Entry(int index)> at;
    };

    explicit ConnectionList(QComboBox* view);

    // The roster's newest client was accepted. Added on its own while the
    // list holds exactly the clients before it; otherwise (after Close) the
    // list is rebuilt from the roster. The first item of an empty list is
    // selected; a newcomer never changes the selection, nor makes one.
    void clientConnected(const Roster& roster);
    // A client left: its item goes. Another item with the same label keeps
    // a selection that was on it; otherwise a selection on it goes too, so
    // that a send never reaches a client the user did not pick. A client not
    // listed rebuilds the list from the roster, leaving the departing one out.
    void clientDisconnected(const Roster& roster, const TWSocketClient* departing);
    // A UDP peer was heard: listed once; the first one heard is selected.
    // True when the peer is new to the list.
    bool peerHeard(const QHostAddress& address, quint16 port);
    void clear();

    int count() const { return int(entries.size()); }
    // Every item, in the list's order.
    const QList<Entry>& all() const { return entries; }
    // The item the user has selected, if any.
    std::optional<Entry> selected() const;

    // address (as Qt prints it) and port as the logs name them:
    // "address:port", an IPv6 address in brackets.
    static QString labelOf(const QString& address, const QString& port);

private:
    void append(const Entry& entry);
    void rebuild(const Roster& roster, const TWSocketClient* leaveOut);
    void removeRow(int row);
    void countLabel(const QString& label);
    void uncountLabel(const QString& label);

    QComboBox* view;
    QList<Entry> entries;       // row for row what the view shows
    QHash<QString, int> labels; // how many items show each label
};
