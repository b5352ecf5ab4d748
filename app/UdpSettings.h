// Where each page's UDP choices and the client page's local address live
// among the more settings (OrvanelMore.ini).
#pragma once

#include "net/UdpOptions.h"
#include "settings/MoreSettings.h"

#include <QString>

inline const QString ClientLocalAddressKey = QStringLiteral("Client/LocalAddress");

// page: "Client" or "Server". What was never chosen reads as the defaults.
UdpOptions readUdpOptions(const MoreSettings& settings, const QString& page);
void writeUdpOptions(MoreSettings& settings, const QString& page, const UdpOptions& options);
