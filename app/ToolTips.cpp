#include "app/ToolTips.h"

#include "app/TrafficPage.h"
#include "widgets/RadioGroup.h"
#include "widgets/SendBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void setToolTips(const TrafficPage& clientPage, const TrafficPage& serverPage,
                 const ClientControls& cli, const ServerControls& srv)
{
    for (const TrafficPage* page : {&clientPage, &serverPage}) {
        page->sendBox()->setToolTip(
            QObject::tr("Text to send: Enter sends it as String, Alt+Enter as HEX; "
                        "Up and Down bring back what was sent"));
        page->stringButton()->setToolTip(
            QObject::tr("Send the text as typed, with CR and LF when ticked"));
        page->hexButton()->setToolTip(QObject::tr(
            "Send the bytes written as hex digits, e.g. \"0d 0a\"; CR and LF are not added"));
        page->locEcho()->setToolTip(
            QObject::tr("Local echo: show each send in the panes (otherwise an empty line)"));
        page->sendCR()->setToolTip(QObject::tr("Add a carriage return (0x0D) to each String send"));
        page->sendLF()->setToolTip(QObject::tr("Add a line feed (0x0A) to each String send"));
    }
    cli.EditCliFromPort->setToolTip(
        QObject::tr("Local port to connect from; 0 lets the system choose one"));
    cli.RadioGroupCliProto->setToolTip(
        QObject::tr("TCP connects to the server; UDP sends datagrams to it; "
                    "TLS connects as TCP does, then encrypts the link"));
    srv.CBoxSrvAdr->setToolTip(
        QObject::tr("Local address to listen on; 0.0.0.0 listens on every IPv4 address, "
                    ":: on every address"));
    srv.CBoxSrvConn->setToolTip(QObject::tr(
        "The connected clients (UDP: the peers heard from); sends go to the one shown"));
    srv.RadioGroupSrvProto->setToolTip(
        QObject::tr("TCP accepts connections; UDP receives datagrams; "
                    "TLS accepts connections as TCP does, each one encrypted"));
}
