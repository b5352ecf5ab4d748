// The server page's destination list on its own: a plain drop-down list and
// clients that stand for accepted ones, no window and no sockets.
#include "app/ConnectionList.h"

#include <QComboBox>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// The server's clients as the list is told of them, oldest first.
struct Clients
{
    // Held by pointer so that a client stays at its address when the vector grows: the tests keep
    // plain pointers to clients while accepting more. labels[i] belongs to all[i], and both change
    // together.
    std::vector<std::unique_ptr<TWSocketClient>> all;
    QStringList labels;

    TWSocketClient* accept(const QString& label)
    {
        all.push_back(std::make_unique<TWSocketClient>());
        labels << label;
        return all.back().get();
    }
    // Destroys the client, so pointers to it must not be followed afterwards. An unknown one
    // changes nothing.
    void forget(const TWSocketClient* client)
    {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].get() == client) {
                all.erase(all.begin() + qsizetype(i));
                labels.removeAt(qsizetype(i));
                return;
            }
    }
    // The count is taken now, but the function reads the clients through this when it is called. A
    // roster is therefore good until the next accept or forget, and the tests make a new one for
    // each call.
    ConnectionList::Roster roster() const
    {
        return {int(all.size()), [this](int i) {
                    return ConnectionList::Entry{labels[i], {all[size_t(i)].get(), {}, 0}};
                }};
    }
};

QStringList shown(const QComboBox& view)
{
    QStringList items;
    for (int i = 0; i < view.count(); ++i)
        items << view.itemText(i);
    return items;
}

} // namespace

class TestConnectionList : public QObject
{
    Q_OBJECT
private slots:
    void clientsAreListedInOrderAndTheFirstSelected();
    void departures_data();
    void departures();
    void afterClearADepartureRebuildsFromTheClientsLeft();
    void peersAreListedOnceWithTheirAddress();
};

void TestConnectionList::clientsAreListedInOrderAndTheFirstSelected()
{
    QComboBox view;
    ConnectionList list(&view);
    Clients clients;
    TWSocketClient* a = clients.accept(QStringLiteral("127.0.0.1:1001"));
    list.clientConnected(clients.roster());
    clients.accept(QStringLiteral("127.0.0.1:1002"));
    list.clientConnected(clients.roster());
    QCOMPARE(shown(view), clients.labels);
    QCOMPARE(view.currentIndex(), 0);
    // The second arrival must not move the selection: it stays with the first client, found by its
    // pointer and not just by its label.
    QCOMPARE(list.selected()->to.client.data(), a);
    QCOMPARE(list.selected()->label, QStringLiteral("127.0.0.1:1001"));
}

void TestConnectionList::departures_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("leaving");
    QTest::addColumn<int>("selectedAfter");
    const QString a = QStringLiteral("127.0.0.1:1");
    const QString b = QStringLiteral("127.0.0.1:2");
    const QString c = QStringLiteral("127.0.0.1:3");
    // c is selected at 2; when a leaves from 0, c moves up to 1 and the selection has to move with
    // it.
    QTest::newRow("another item keeps its selection") << QStringList{a, b, c} << 2 << 0 << 1;
    // The selection does not slip to a neighbour, which would send the next text to a client
    // nobody chose.
    QTest::newRow("the selected one leaves: none") << QStringList{a, b, c} << 1 << 1 << -1;
    QTest::newRow("none selected, another leaves: none") << QStringList{a, b, c} << -1 << 0 << -1;
    // b stands at 1 and 3. When the selected one at 1 leaves, the other moves from 3 to 2 and is
    // selected, as it reads the same.
    QTest::newRow("the same label elsewhere keeps it") << QStringList{a, b, c, b} << 1 << 1 << 2;
    QTest::newRow("the last one leaves: none") << QStringList{a} << 0 << 0 << -1;
}

void TestConnectionList::departures()
{
    QFETCH(QStringList, labels);
    QFETCH(int, selected);
    QFETCH(int, leaving);
    QFETCH(int, selectedAfter);
    QComboBox view;
    ConnectionList list(&view);
    Clients clients;
    for (const QString& label : labels) {
        clients.accept(label);
        list.clientConnected(clients.roster());
    }
    view.setCurrentIndex(selected);
    const TWSocketClient* departing = clients.all[size_t(leaving)].get();
    const QString remembered = view.currentText();
    // The roster still holds the departing client at this point, so it is passed by itself for the
    // list to leave out.
    list.clientDisconnected(clients.roster(), departing);
    labels.removeAt(leaving);
    QCOMPARE(shown(view), labels);
    QCOMPARE(view.currentIndex(), selectedAfter);
    // With a label that occurs twice the text alone proves nothing; the entry must belong to a
    // client that is still there.
    if (selectedAfter >= 0) QVERIFY(list.selected()->to.client != departing);
    if (selectedAfter >= 0 && labels.contains(remembered)) QCOMPARE(view.currentText(), remembered);
}

// Close empties the list while its clients are still being closed; each
// departure then shows the clients that are left.
void TestConnectionList::afterClearADepartureRebuildsFromTheClientsLeft()
{
    QComboBox view;
    ConnectionList list(&view);
    Clients clients;
    for (const char* label : {"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"}) {
        clients.accept(QLatin1String(label));
        list.clientConnected(clients.roster());
    }
    list.clear();
    QCOMPARE(view.count(), 0);
    QVERIFY(!list.selected());
    const TWSocketClient* first = clients.all[0].get();
    list.clientDisconnected(clients.roster(), first);
    QCOMPARE(shown(view), (QStringList{"127.0.0.1:2", "127.0.0.1:3"}));
    // After a rebuild from an emptied list the first client is selected, whereas a selected
    // client's departure from a filled list leaves none.
    QCOMPARE(view.currentIndex(), 0);
    // Forgotten after the list has been told, the order the list is used in throughout: the client
    // is still alive during clientDisconnected.
    clients.forget(first);
    // A newcomer while the list is out of step is shown with the others.
    clients.accept(QStringLiteral("127.0.0.1:4"));
    list.clientConnected(clients.roster());
    QCOMPARE(shown(view), (QStringList{"127.0.0.1:2", "127.0.0.1:3", "127.0.0.1:4"}));
}

void TestConnectionList::peersAreListedOnceWithTheirAddress()
{
    QComboBox view;
    ConnectionList list(&view);
    const QHostAddress loopback(QHostAddress::LocalHost);
    list.peerHeard(loopback, 7000);
    list.peerHeard(loopback, 7001);
    // The same address and port again adds no item, while another port on the same address, as
    // above, is a peer of its own.
    list.peerHeard(loopback, 7000);
    QCOMPARE(shown(view), (QStringList{"127.0.0.1:7000", "127.0.0.1:7001"}));
    QCOMPARE(view.currentIndex(), 0);
    view.setCurrentIndex(1);
    const std::optional<ConnectionList::Entry> to = list.selected();
    // A peer is told from a client by its null client pointer; its address and port then say where
    // to send.
    QVERIFY(to && !to->to.client);
    QCOMPARE(to->to.address, loopback);
    QCOMPARE(to->to.port, quint16(7001));
}

// A QComboBox is a widget and needs a QApplication, which this macro makes when the test is built
// with Qt Widgets.
QTEST_MAIN(TestConnectionList)
#include "tst_connectionlist.moc"
