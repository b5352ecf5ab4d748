// A bound UDP socket on QUdpSocket.
#include "UdpPort.h"

#include "Datagram.h"
#include "Endpoint.h"
#include "NativeSocket.h"
#include "SocketCodes.h"
#include "SocketError.h"

#include <QUdpSocket>

UdpPort::UdpPort(QObject* owner, std::function<void()> dataAvailable)
    : owner(owner), reader(owner, ReadDispatcher::Source::Datagrams, std::move(dataAvailable),
                           [this] { return hasPending(); })
{}

UdpPort::~UdpPort()
{
    close();
}

void UdpPort::bind(const QHostAddress& address, quint16 port)
{
    close();
    auto taken = std::make_unique<QUdpSocket>();
    // Qt's default mode sets SO_REUSEADDR, with which two UDP sockets share a
    // port on Unix; a port in use must fail here.
    if (!taken->bind(address, port, QAbstractSocket::DontShareAddress))
        throw SocketError(WinSockCodeOf(*taken), QStringLiteral("Bind"));
    socket.reset(taken.release());
    QObject::connect(socket.get(), &QUdpSocket::readyRead, owner, [this] { reader.dispatch(); });
}

void UdpPort::close()
{
    if (LaterOwned<QUdpSocket> gone = detach(socket, owner)) gone->abort();
}

quint16 UdpPort::localPort() const
{
    return socket ? socket->localPort() : 0;
}

QHostAddress UdpPort::localAddress() const
{
    return socket ? plainIPv4(socket->localAddress()) : QHostAddress();
}

bool UdpPort::hasPending() const
{
    return socket && socket->hasPendingDatagrams();
}

int UdpPort::read(char* buffer, int size, QHostAddress* from, quint16* fromPort)
{
    if (!buffer || size <= 0 || !hasPending()) return -1;
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 count = socket->readDatagram(buffer, size, &sender, &senderPort);
    if (count < 0) return -1;
    reader.noteRead(count);
    if (from) *from = plainIPv4(sender);
    if (fromPort) *fromPort = senderPort;
    return int(count);
}

void UdpPort::send(const QByteArray& data, const QHostAddress& to, quint16 port)
{
    checkDatagramSize(data.size());
    if (!socket) throw SocketError(WsaeNotConn, QStringLiteral("SendTo"));
    const int refusal = sendDatagram(socket->socketDescriptor(), data, plainIPv4(to), port);
    if (refusal != 0) throw SocketError(refusal, QStringLiteral("SendTo"));
}
