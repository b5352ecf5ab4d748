// A TCP connection the server accepted, read and written on its descriptor
// as a SocketPoller reports it ready. Like Qt's sockets it keeps what
// arrives in a buffer of bounded size and stops reading once that is full,
// so a link nobody reads costs nothing per turn, and it notices the peer's
// end while reading. Its calls mirror the QTcpSocket ones TcpLink uses.
#pragma once

#include "net/PlainListener.h"
#include "net/SocketPoller.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <memory>

class PolledSocket : public QObject
{
    Q_OBJECT
public:
    // Takes the descriptor (closed with the socket) and keeps the ends it
    // was accepted with; readBufferSize: the most kept unread.
    PolledSocket(const AcceptedLink& accepted, std::shared_ptr<SocketPoller> poller,
                 qint64 readBufferSize);
    ~PolledSocket() override; // as abort()

    qintptr socketDescriptor() const { return descriptor; }
    // Open and neither ended by the peer nor failed.
    bool isConnected() const { return descriptor >= 0 && !ended; }
    QHostAddress peerAddress() const { return peer; }
    quint16 peerPort() const { return peerPort_; }
    QHostAddress localAddress() const { return local; }
    quint16 localPort() const { return localPort_; }

    qint64 bytesAvailable() const { return buffer.size() - bufferAt; }
    qint64 read(char* data, qint64 size);
    // What is buffered and what the system still holds for us.
    QByteArray readAll();
    // Queued; what the system does not take at once goes when it can.
    qint64 write(const QByteArray& data);
    // Hands the system what it takes now of what is queued.
    void flush();
    // Queued and not yet taken by the system.
    qint64 bytesToWrite() const { return unsent.size(); }
    // Nothing queued is waiting for the system.
    bool allSent() const { return unsent.isEmpty(); }
    // What is buffered, without asking the system for more.
    QByteArray takeBuffered();
    // Gives the descriptor up, open, to its next owner; no more events.
    qintptr release();
    // The sending direction ends (a FIN) once what is queued has gone.
    void endSending();
    // Closes the descriptor: with linger off a FIN after what the system
    // took, with linger 0 a reset.
    void abort();

signals:
    void readyRead();
    // The peer ended or reset the link, or a send failed; what was buffered
    // stays readable.
    void disconnected();

private:
    void onReady(SocketPoller::Ready ready);
    bool fill(qint64 limit);
    void end();
    void watch();

    qintptr descriptor;
    std::shared_ptr<SocketPoller> poller;
    quint64 key = 0;
    qint64 readBufferSize;
    bool ended = false;
    bool peerEnded = false;
    bool endWanted = false; // the FIN goes once unsent is empty
    QByteArray buffer;
    qsizetype bufferAt = 0;
    QByteArray unsent;
    QHostAddress peer;
    quint16 peerPort_ = 0;
    QHostAddress local;
    quint16 localPort_ = 0;
};
