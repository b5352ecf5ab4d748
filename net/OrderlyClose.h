// OrderlyClose: ends a Qt socket's link in order once its component has let
// go of it. What is queued goes out, over TLS the close alert (close_notify)
// after it, then a FIN; what the peer still sends is read and dropped until
// its own end, because closing a socket that holds unread bytes makes the
// system reset the link, which may cost the peer the alert. A second
// descriptor keeps the link open after Qt closes its own, for that FIN and
// that reading. A peer that never ends its side is left after a while.
#pragma once

#include "net/LaterOwned.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class QSocketNotifier;

class OrderlyClose : public QObject
{
public:
    // Takes the socket (connected, no longer wired to its component) and a
    // second descriptor on its link, or -1 for one made here; it deletes
    // itself when done.
    static void start(LaterOwned<QTcpSocket> socket, qintptr held);
    // The program ends: every close still under way is taken to its end
    // before this returns, waiting at most ms in all.
    static void finishAll(int ms);

    ~OrderlyClose() override;

private:
    OrderlyClose(LaterOwned<QTcpSocket> socket, qintptr held);
    void qtDone();
    void drain();
    void finish();

    LaterOwned<QTcpSocket> socket;
    qintptr held = -1;
    QSocketNotifier* readable = nullptr;
    QTimer deadline;
};
