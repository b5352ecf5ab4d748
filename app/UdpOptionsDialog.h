// "UDP Options": a page's broadcast, receive buffer and multicast choices
// (and on the client page, whether datagrams from others than the peer are
// heard). Groups are joined and left in the list; the window applies the
// whole choice on OK, to the open socket at once.
#pragma once

#include "net/UdpOptions.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

class UdpOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // infix: "Cli" or "Srv", in each control's name; interfaces: those a
    // group may be joined on, by name.
    UdpOptionsDialog(const UdpOptions& current, const QString& infix, bool clientPage,
                     const QStringList& interfaces, QWidget* parent);
    UdpOptions chosen() const;

    // The group and source boxes' group into the list; false (and the reason
    // shown) for a text that names no group.
    bool joinTyped();
    void leaveSelected();

private:
    void showGroups();

    QCheckBox* broadcast;
    QCheckBox* onlyFromPeer = nullptr;
    QSpinBox* receiveBuffer;
    QComboBox* interfaceChoice;
    QSpinBox* hops;
    QCheckBox* loop;
    QLineEdit* groupText;
    QLineEdit* sourceText;
    QListWidget* groupList;
    QLabel* problem;
    QList<MulticastGroup> groups;
};

// The interfaces of this host that can join a group, by name.
QStringList multicastInterfaces();
