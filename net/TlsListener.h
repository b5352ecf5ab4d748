// The TLS server's listener: QSslServer, which hands out a client only once
// its handshake is done, telling also every client it drops before that and
// why. QSslServer drops a client whose first bytes are not a TLS handshake
// without a word; here that client is told as "not TLS" when it goes.
#pragma once

#include "net/Endpoint.h"

#include <QHash>
#include <QSslServer>

class TlsListener : public QSslServer
{
    Q_OBJECT
public:
    explicit TlsListener(QObject* parent = nullptr);

signals:
    // A client is accepted and its handshake starts.
    void clientStarted(const LinkEnds& ends);
    // peer: "address:port"; code: a TlsCode; alert: the one the client
    // sent, if any (peerAlertOf). The client is gone already.
    void clientFailed(const QString& peer, int code, const QString& alert);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void watch(QSslSocket* socket);
    void fail(QObject* socket, int code, const QString& alert = {});

    // Each client still in its handshake, by its peer as it was accepted
    // (a dropped socket no longer knows it).
    QHash<const QObject*, QString> inHandshake;
    // The receiver of the clients' signals: QSslServer cuts its own links
    // to a client it hands out, these stay until the listener goes.
    QObject watcher;
};
