// What a TWSocketClient holds, shared with the server that accepts it.
#pragma once

#include "ReadDispatcher.h"
#include "WSocketServer.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QTcpSocket;

struct TWSocketClient::Private
{
    explicit Private(TWSocketClient* q);

    // Takes an accepted connection: linger 0, keep-alive, peer recorded.
    void adopt(QTcpSocket* accepted);
    void onLinkEnded();
    void releaseSocket(bool endSending);
    void reportGone();
    bool hasPending() const;
    // Runs work for a signal of the socket; a handler's exception closes it.
    template <typename Work> void shielded(Work&& work);

    TWSocketClient* q;
    QTcpSocket* socket = nullptr;
    QString peerAddr;
    QString peerPort;
    // What the peer sent before closing and the handler has not read yet.
    QByteArray leftover;
    qsizetype leftoverAt = 0;
    bool ended = false;
    bool goneReported = false;
    // Set by the server: queues the client-disconnect event.
    std::function<void()> onGone;
    ReadDispatcher reader;
};
