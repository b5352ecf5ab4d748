// Address and port texts to socket addresses.
#include "Endpoint.h"

#include <QHostInfo>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

std::optional<quint16> parsePortText(const QString& text, const QString& proto)
{
    if (text.isEmpty()) return std::nullopt;
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (isDigit(text.front())) {
        quint32 port = 0;
        for (const QChar c : text) {
            if (!isDigit(c)) break;
            port =
                (port * 10 + (c.unicode() - '0')) & 0xFFFF; // modular: same as masking at the end
        }
        return quint16(port);
    }
    const QByteArray name = text.toLatin1();
    const QByteArray protocol = proto.toLower().toLatin1();
    const servent* service = getservbyname(name.constData(), protocol.constData());
    if (!service) return std::nullopt;
    return quint16(ntohs(quint16(service->s_port)));
}

QHostAddress plainIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4) : address;
}

std::optional<QHostAddress> resolveIPv4(const QString& text)
{
    QHostAddress literal;
    if (literal.setAddress(text) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal;
    const QHostInfo info = QHostInfo::fromName(text);
    if (info.error() != QHostInfo::NoError) return std::nullopt;
    for (const QHostAddress& address : info.addresses()) {
        const QHostAddress ipv4 = plainIPv4(address);
        if (ipv4.protocol() == QAbstractSocket::IPv4Protocol) return ipv4;
    }
    return std::nullopt;
}
