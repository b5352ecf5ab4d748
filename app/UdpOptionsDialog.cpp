/*
 * Shows one page's UDP choices as a form and gives the edited set back through chosen(). The
 * constructor fills the widgets from the current UdpOptions, and most choices then live in their
 * widgets until chosen() reads them. The groups are the exception: they are kept in a list of
 * their own, which joinTyped and leaveSelected change and showGroups copies to the screen. No
 * socket or setting is touched here, so a cancelled dialog changes nothing outside itself.
 */
#include "app/UdpOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Puts the infix in place of %1 and returns the widget with its own type, so that making and
// naming it fit in one expression. With "Cli", "ChBox%1Broadcast" becomes "ChBoxCliBroadcast".
template <typename T>
T* named(T* widget, const QString& infix, const char* name, const QString& accessible)
{
    widget->setObjectName(QString::fromLatin1(name).arg(infix));
    widget->setAccessibleName(accessible);
    return widget;
}
} // namespace

UdpOptionsDialog::UdpOptionsDialog(const UdpOptions& current, const QString& infix, bool clientPage,
                                   const QStringList& interfaces, QWidget* parent)
    : QDialog(parent), groups(current.groups)
{
    setObjectName(QStringLiteral("UdpOptions%1Dialog").arg(infix));
    setWindowTitle(QStringLiteral("UDP Options"));
    setAccessibleName(windowTitle());

    broadcast = named(new QCheckBox(QStringLiteral("Allow sends to a broadcast address"), this),
                      infix, "ChBox%1Broadcast", QStringLiteral("Allow broadcast"));
    broadcast->setChecked(current.broadcast);
    // On the server page the pointer stays null, so each later use of onlyFromPeer has to test it
    // first.
    if (clientPage) {
        onlyFromPeer =
            named(new QCheckBox(QStringLiteral("Accept datagrams only from the peer"), this), infix,
                  "ChBox%1OnlyFromPeer", QStringLiteral("Accept only from the peer"));
        onlyFromPeer->setChecked(current.onlyFromPeer);
    }
    receiveBuffer =
        named(new QSpinBox(this), infix, "SpinBox%1RcvBuf", QStringLiteral("Receive buffer"));
    // In KiB: the top, 262144, is 268435456 bytes, which still fits an int when chosen()
    // multiplies it by 1024.
    receiveBuffer->setRange(0, 256 * 1024);
    receiveBuffer->setSuffix(QStringLiteral(" KiB"));
    // Shown in place of the range's minimum, so 0 stands for leaving the size to the system.
    receiveBuffer->setSpecialValueText(QStringLiteral("System default"));
    // Whole KiB only: 65536 bytes show as 64, and a remainder below 1024 is cut off.
    receiveBuffer->setValue(current.receiveBufferBytes / 1024);
    receiveBuffer->setToolTip(
        QStringLiteral("A larger buffer rides out a burst of datagrams; the tab counts the drops"));

    interfaceChoice =
        named(new QComboBox(this), infix, "CBox%1McastIf", QStringLiteral("Multicast interface"));
    // The item's data carries the name that chosen() returns, not its text; empty data is the
    // system's choice.
    interfaceChoice->addItem(QStringLiteral("System's choice"), QString());
    for (const QString& name : interfaces)
        interfaceChoice->addItem(name, name);
    // A kept interface that the host does not list now is added all the same. Without it findData
    // would give -1, no item would be current, and OK would replace the user's choice with an
    // empty name.
    if (!current.multicastInterface.isEmpty() &&
        interfaceChoice->findData(current.multicastInterface) < 0)
        interfaceChoice->addItem(current.multicastInterface, current.multicastInterface);
    interfaceChoice->setCurrentIndex(interfaceChoice->findData(current.multicastInterface));
    hops =
        named(new QSpinBox(this), infix, "SpinBox%1McastHops", QStringLiteral("TTL / hop limit"));
    hops->setRange(0, 255);
    hops->setValue(current.multicastHops);
    loop = named(new QCheckBox(QStringLiteral("Group sends are heard on this host"), this), infix,
                 "ChBox%1McastLoop", QStringLiteral("Multicast loopback"));
    loop->setChecked(current.multicastLoop);

    groupText =
        named(new QLineEdit(this), infix, "Edit%1McastGroup", QStringLiteral("Multicast group"));
    groupText->setPlaceholderText(QStringLiteral("239.1.2.3 or ff15::1"));
    sourceText =
        named(new QLineEdit(this), infix, "Edit%1McastSource", QStringLiteral("Multicast source"));
    sourceText->setPlaceholderText(QStringLiteral("any source"));
    auto* join = named(new QPushButton(QStringLiteral("Join"), this), infix, "Button%1McastJoin",
                       QStringLiteral("Join group"));
    auto* leave = named(new QPushButton(QStringLiteral("Leave"), this), infix, "Button%1McastLeave",
                        QStringLiteral("Leave group"));
    connect(join, &QPushButton::clicked, this, [this] { joinTyped(); });
    connect(leave, &QPushButton::clicked, this, [this] { leaveSelected(); });
    groupList =
        named(new QListWidget(this), infix, "List%1McastGroups", QStringLiteral("Joined groups"));
    groupList->setMaximumHeight(90);
    problem =
        named(new QLabel(this), infix, "Label%1McastProblem", QStringLiteral("Group problem"));
    // The list member already holds the current groups from the initialiser list, so they are on
    // screen from the start.
    showGroups();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("UdpOptions%1Buttons").arg(infix));
    // OK does not join what is still typed in the group box; just the groups already joined are
    // part of the choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(groupText, 2);
    groupRow->addWidget(new QLabel(QStringLiteral("from"), this));
    groupRow->addWidget(sourceText, 2);
    groupRow->addWidget(join);
    groupRow->addWidget(leave);

    auto* form = new QFormLayout(this);
    form->addRow(broadcast);
    if (onlyFromPeer) form->addRow(onlyFromPeer);
    form->addRow(QStringLiteral("Receive buffer"), receiveBuffer);
    form->addRow(QStringLiteral("Multicast interface"), interfaceChoice);
    form->addRow(QStringLiteral("TTL / hop limit"), hops);
    form->addRow(loop);
    form->addRow(QStringLiteral("Group"), groupRow);
    form->addRow(QStringLiteral("Joined groups"), groupList);
    form->addRow(problem);
    form->addRow(buttons);
}

bool UdpOptionsDialog::joinTyped()
{
    QString text = groupText->text().trimmed();
    if (!sourceText->text().trimmed().isEmpty())
        text += QStringLiteral(" from ") + sourceText->text().trimmed();
    const std::optional<MulticastGroup> group = multicastGroupOf(text);
    if (!group) {
        problem->setText(QStringLiteral("'%1' is not a multicast group (with a source of its "
                                        "family)")
                             .arg(text));
        // The typed text and the list stay as they are, so that the user can correct the entry.
        return false;
    }
    problem->clear();
    // A group already in the list is not added twice, and joining it again still counts as
    // success.
    if (!groups.contains(*group)) groups << *group;
    showGroups();
    return true;
}

void UdpOptionsDialog::leaveSelected()
{
    // A row of the list is also the index in groups, because showGroups adds them in that order.
    // Without a current row this is -1, and nothing is removed.
    const int row = groupList->currentRow();
    if (row < 0 || row >= groups.size()) return;
    groups.removeAt(row);
    showGroups();
}

// Must run after each change of groups: leaveSelected relies on rows and indexes matching.
void UdpOptionsDialog::showGroups()
{
    groupList->clear();
    for (const MulticastGroup& group : groups)
        groupList->addItem(multicastGroupText(group));
}

UdpOptions UdpOptionsDialog::chosen() const
{
    UdpOptions options;
    options.broadcast = broadcast->isChecked();
    // False on the server page, where the box was not made.
    options.onlyFromPeer = onlyFromPeer && onlyFromPeer->isChecked();
    options.receiveBufferBytes = receiveBuffer->value() * 1024;
    options.multicastInterface = interfaceChoice->currentData().toString();
    options.multicastHops = hops->value();
    options.multicastLoop = loop->isChecked();
    options.groups = groups;
    return options;
}

// Loopback interfaces are taken even without the multicast flag. Whether an interface is up is not
// asked, so one that is down can be listed too.
QStringList multicastInterfaces()
{
    QStringList names;
    for (const QNetworkInterface& found : QNetworkInterface::allInterfaces())
        if (found.flags().testFlag(QNetworkInterface::CanMulticast) ||
            found.flags().testFlag(QNetworkInterface::IsLoopBack))
            names << found.name();
    return names;
}
