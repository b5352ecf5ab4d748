// The protocols a socket component speaks, named once for the whole program:
// the pages choose one, the components carry it.
#pragma once

#include <QString>
#include <optional>

// Tls: TCP with a TLS handshake before any byte of the application.
enum class Protocol { Tcp, Udp, Tls };

// "tcp", "udp" or "tls": the text form of the components' protocol setting.
QString protocolName(Protocol protocol);
// The protocol a text names, in any case and with blanks around; nothing
// for any other text.
std::optional<Protocol> protocolNamed(const QString& name);
// The name a service's port is looked up under: TLS runs over TCP.
QString serviceProtocolName(Protocol protocol);
