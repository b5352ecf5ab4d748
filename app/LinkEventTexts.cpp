#include "app/LinkEventTexts.h"

QString endText(const QHostAddress& address, quint16 port)
{
    return addressPortText(plainIPv4(address).toString(), port);
}

QString linkText(const LinkEnds& ends)
{
    return endText(ends.localAddress, ends.localPort) + QStringLiteral(" -> ") +
           endText(ends.peerAddress, ends.peerPort);
}

QString tlsText(const TlsLinkInfo& info)
{
    QString text = info.version + QStringLiteral(", ") + info.cipher;
    if (!info.alpn.isEmpty()) text += QStringLiteral(", ALPN ") + info.alpn;
    return text;
}

QString serverTlsText(const TlsLinkInfo& info)
{
    return info.peerSubject.isEmpty()
               ? tlsText(info)
               : tlsText(info) + QStringLiteral(", client ") + info.peerSubject;
}

QString failureText(const std::exception& error)
{
    return QString::fromUtf8(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
}
