#include "LinkEventTexts.h"

QString endText(const QHostAddress& address, quint16 port)
{
    return peerAddressText(plainIPv4(address).toString()) + QLatin1Char(':') +
           QString::number(port);
}

QString linkText(const LinkEnds& ends)
{
    return endText(ends.localAddress, ends.localPort) + QStringLiteral(" -> ") +
           endText(ends.peerAddress, ends.peerPort);
}

QString tlsText(const TlsLinkInfo& info)
{
    return info.version + QStringLiteral(", ") + info.cipher;
}

QString failureText(const std::exception& error)
{
    return QString::fromUtf8(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
}
