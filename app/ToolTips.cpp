// Short tips for the controls whose caption does not say what they do.
#include "RadioGroup.h"
#include "SendBox.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void TForm1::setToolTips()
{
    for (const TrafficPage* page : {clientPage.get(), serverPage.get()}) {
        page->sendBox()->setToolTip(tr("Text to send: Enter sends it as String, Alt+Enter as HEX; "
                                       "Up and Down bring back what was sent"));
        page->stringButton()->setToolTip(tr("Send the text as typed, with CR and LF when ticked"));
        page->hexButton()->setToolTip(
            tr("Send the bytes written as hex digits, e.g. \"0d 0a\"; CR and LF are not added"));
        page->locEcho()->setToolTip(
            tr("Local echo: show each send in the panes (otherwise an empty line)"));
        page->sendCR()->setToolTip(tr("Add a carriage return (0x0D) to each String send"));
        page->sendLF()->setToolTip(tr("Add a line feed (0x0A) to each String send"));
    }
    EditCliFromPort->setToolTip(tr("Local port to connect from; 0 lets the system choose one"));
    RadioGroupCliProto->setToolTip(tr("TCP connects to the server; UDP sends datagrams to it; "
                                      "TLS connects as TCP does, then encrypts the link"));
    CBoxSrvAdr->setToolTip(tr("Local address to listen on; 0.0.0.0 listens on all of them"));
    CBoxSrvConn->setToolTip(
        tr("The connected clients (UDP: the peers heard from); sends go to the one shown"));
    RadioGroupSrvProto->setToolTip(tr("TCP accepts connections; UDP receives datagrams; "
                                      "TLS accepts connections as TCP does, each one encrypted"));
}
