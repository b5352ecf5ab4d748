// "Orvanel.ini": the connection controls of both pages, six CR LF lines of
// "^"-closed fields. This is the file format only; the window maps the
// fields to and from its controls.
#pragma once

#include <QByteArray>
#include <QString>

struct ClientSettings
{
    QByteArray address, port, fromPort;
    int protocol = 0; // -1: neither item selected
    bool locEcho = false, sendCR = false, sendLF = false;
};

struct ServerSettings
{
    QByteArray address, port;
    int protocol = 0;
    bool locEcho = false, sendCR = false, sendLF = false;
};

struct SettingsRecord
{
    ClientSettings client;
    ServerSettings server;
};

// The whole file, byte for byte.
QByteArray formatSettings(const SettingsRecord& record);

// Any bytes; lines end at CR LF or LF; missing lines give empty fields.
SettingsRecord parseSettings(const QByteArray& fileContents);

// A protocol field as the file holds it: not a number gives 0, 2 or more
// gives 1 (UDP), a negative number gives -1 (no item selected).
int parseProtocolIndex(const QByteArray& field);

// Reading and writing the file; failures throw std::runtime_error with the
// system's reason ("File not found", "File access denied", ...). A write
// replaces the file only once the new one is whole: when it fails (a full
// disk), the old file stays as it was.
SettingsRecord readSettingsFile(const QString& path);
void writeSettingsFile(const QString& path, const SettingsRecord& record);
