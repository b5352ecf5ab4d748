// Reads the address and port texts the user types into what a socket needs,
// and prints peers the way the panes show them (dotted IPv4).
#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

// The decimal number the leading digits form, kept to 16 bits; without a
// leading digit, the port of that service name for proto ("tcp"/"udp").
// Nothing when it is neither.
std::optional<quint16> parsePortText(const QString& text, const QString& proto);

// Dotted IPv4 as is; otherwise a host name, looked up (blocking) and its
// first IPv4 address used. Nothing when the look-up fails.
std::optional<QHostAddress> resolveIPv4(const QString& text);

// The address as plain IPv4 ("::ffff:1.2.3.4" becomes 1.2.3.4).
QHostAddress plainIPv4(const QHostAddress& address);
