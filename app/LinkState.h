// A page's link state: up (connected, listening) or not. The page's button
// shows it in its caption, and the protocol cannot be changed while it is up.
#pragma once

#include "net/Protocol.h"

#include <QString>

class QPushButton;
class RadioGroup;

class LinkState
{
public:
    LinkState(QPushButton* button, RadioGroup* protocol, const QString& downCaption,
              const QString& upCaption);

    bool isUp() const { return up; }
    void set(bool isUp);
    // The selected protocol; neither selected (a settings file can do that) selects TCP.
    Protocol chosenProtocol() const;

private:
    QPushButton* button;
    RadioGroup* protocol;
    QString downCaption;
    QString upCaption;
    bool up = false;
};
