// The protocols a socket component speaks, named once for the whole program:
// the pages choose one, the components carry it.
#pragma once

#include <QString>
#include <optional>

enum class Protocol { Tcp, Udp };

// "tcp" or "udp": the text form of the components' protocol setting, and the
// name a service is looked up under.
QString protocolName(Protocol protocol);
// The protocol a text names, in any case and with blanks around; nothing
// for any other text.
std::optional<Protocol> protocolNamed(const QString& name);
