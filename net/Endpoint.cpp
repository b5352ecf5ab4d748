// Address and port texts to socket addresses.
#include "net/Endpoint.h"

#include "net/SocketError.h"

#include <QHostInfo>
#include <arpa/inet.h>
#include <atomic>
#include <netdb.h>

PortReading readPortText(const QString& text, const QString& proto)
{
    if (text.isEmpty()) return {};
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (isDigit(text.front())) {
        quint32 port = 0;
        for (const QChar c : text) {
            if (!isDigit(c)) break;
            port = port * 10 + (c.unicode() - '0');
            if (port > 0xFFFF) return {PortReading::OutOfRange};
        }
        return {PortReading::Port, quint16(port)};
    }
    const QByteArray name = text.toLatin1();
    const QByteArray protocol = proto.toLower().toLatin1();
    const servent* service = getservbyname(name.constData(), protocol.constData());
    if (!service) return {};
    return {PortReading::Port, quint16(ntohs(quint16(service->s_port)))};
}

quint16 checkedPort(const QString& text, Protocol protocol, const QString& function,
                    const QString& role)
{
    const PortReading reading = readPortText(text, serviceProtocolName(protocol));
    if (reading.outcome == PortReading::OutOfRange) {
        const QString named = role.left(1).toUpper() + role.mid(1);
        throw SocketError(
            QStringLiteral("%1: %2 '%3' is out of range (0-65535)").arg(function, named, text));
    }
    if (reading.outcome == PortReading::Unknown)
        throw SocketError(QStringLiteral("%1: Cannot resolve %2 '%3'").arg(function, role, text));
    return reading.port;
}

QHostAddress plainIPv4(const QHostAddress& address)
{
    // Only ::ffff:a.b.c.d: Qt would also read "::" as 0.0.0.0, and "::" is
    // the IPv6 any-address.
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        for (int i = 0; i < 10; ++i)
            if (bytes[i] != 0) return address;
        if (bytes[10] != 0xff || bytes[11] != 0xff) return address;
    }
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4) : address;
}

namespace {

// The address inside "[...]", or the text as it is.
QString unbracketed(const QString& text)
{
    if (text.size() > 2 && text.front() == QLatin1Char('[') && text.back() == QLatin1Char(']'))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString typedAddressText(const QString& typed)
{
    QHostAddress literal;
    if (!literal.setAddress(unbracketed(typed)) ||
        literal.protocol() != QAbstractSocket::IPv6Protocol)
        return typed;
    return peerAddressText(unbracketed(typed));
}

QHostAddress listeningAddressFor(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol &&
        address == QHostAddress(QHostAddress::AnyIPv6))
        return QHostAddress(QHostAddress::Any);
    return address;
}

std::optional<QHostAddress> resolveAddress(const QString& text)
{
    QHostAddress literal;
    if (literal.setAddress(unbracketed(text))) return plainIPv4(literal);
    const QHostInfo info = QHostInfo::fromName(text);
    if (info.error() != QHostInfo::NoError) return std::nullopt;
    std::optional<QHostAddress> ipv6;
    for (const QHostAddress& address : info.addresses()) {
        const QHostAddress plain = plainIPv4(address);
        if (plain.protocol() == QAbstractSocket::IPv4Protocol) return plain;
        if (!ipv6 && plain.protocol() == QAbstractSocket::IPv6Protocol) ipv6 = plain;
    }
    return ipv6;
}

QHostAddress anyAddressFor(const QHostAddress& address)
{
    return QHostAddress(address.protocol() == QAbstractSocket::IPv6Protocol
                            ? QHostAddress::AnyIPv6
                            : QHostAddress::AnyIPv4);
}

PeerName peerNameOf(const QString& address, quint16 port, quint64 serial)
{
    return {peerAddressText(address), port, {addressPortText(address, port).toLatin1(), serial}};
}

const PeerName& SenderNames::of(const QHostAddress& address, quint16 port)
{
    // The scope too: a link-local address is another sender on another interface.
    if (name.address.isNull() || address != lastAddress ||
        address.scopeId() != lastAddress.scopeId()) {
        lastAddress = address;
        addressText = address.toString();
        name = peerNameOf(addressText, port, newEndsSerial());
    } else if (port != name.port) {
        name = peerNameOf(addressText, port, newEndsSerial());
    }
    return name;
}

quint64 newEndsSerial()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
