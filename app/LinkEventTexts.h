// The texts the page's link events carry (LinkEvents): the ends of a link
// as the panes name peers, and a TLS link's version and cipher.
#pragma once

#include "net/Endpoint.h"
#include "net/TlsSession.h"

#include <QString>

// "127.0.0.1:5000", "[::1]:5000".
QString endText(const QHostAddress& address, quint16 port);
// "127.0.0.1:40000 -> 127.0.0.1:5000": this program's end, then the peer's.
QString linkText(const LinkEnds& ends);
// "TLS 1.3, TLS_AES_256_GCM_SHA384".
// ", ALPN h2" after it when ALPN chose a protocol.
QString tlsText(const TlsLinkInfo& info);
// The same, then the client's certificate: ", client CN=device-17".
QString serverTlsText(const TlsLinkInfo& info);
// A socket's failure in one line: "Error 10049 in function Connect: Cannot
// assign requested address", or the component's own words.
QString failureText(const std::exception& error);
