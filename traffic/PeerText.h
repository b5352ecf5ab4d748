// How the logs, the captures and the window name one end of a link:
// "address:port", an IPv6 address in brackets so that the port reads apart;
// and a peer's text as the log and the capture take it, with a serial that
// tells the same text again without reading it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// An address text as the panes name a peer: IPv4 as it is, IPv6 (any text
// with a ':') in brackets ("[::1]").
QString peerAddressText(const QString& address);
// "address:port", the address as peerAddressText() prints it; the port a
// number or the text the user typed.
QString addressPortText(const QString& address, QStringView port);
QString addressPortText(const QString& address, quint16 port);

// The peer of an entry: "address:port", or the destination as the user
// named it.
struct PeerText
{
    QByteArray text;
    // Given anew whenever a text is made for a link or a sender: the same
    // non-zero serial is the same text. 0: only the text tells.
    quint64 serial = 0;
};

// The peer the last entry had, to tell whether the next one has the same:
// by serial where it has one, else by its text.
class LastPeer
{
public:
    bool same(const PeerText& peer) const
    {
        return known &&
               ((peer.serial != 0 && peer.serial == last.serial) || peer.text == last.text);
    }
    // Keeps a copy of the text, so that a text over bytes of others (a
    // capture's map) may go.
    void remember(const PeerText& peer);
    void forget() { known = false; }

private:
    PeerText last;
    bool known = false;
};
