// LinkEvents: what happened to a page's link between its entries (connected,
// closed, a client joined, a TLS handshake done, ...), kept beside the
// traffic log with no widget in it. An event belongs before the entry logged
// after it: its mark sits on the line where that entry starts, which is the
// last, empty line of a pane until the entry comes. Events are numbered from
// 0 in the order they happened; a view shows those from a number on, so
// that clearing a pane empties its marks too.
#pragma once

#include "log/LinkFields.h"

#include <QString>
#include <deque>
#include <vector>

enum class LinkEventKind : quint8 {
    Connected = 1,
    ClosedByUser = 2,
    ClosedByPeer = 3,
    Reset = 4,
    Failed = 5,
    Listening = 6,
    ListenClosed = 7,
    ClientJoined = 8,
    ClientLeft = 9,
    TlsDone = 10,
    // Capturing turned off and on again: the panes hold what came between.
    CapturePaused = 11,
    CaptureResumed = 12,
    Connecting = 13,      // an attempt started
    TlsStarted = 14,      // the TCP link is up, the TLS handshake under way
    GivenUp = 15,         // an attempt given up by the user
    TrustAsked = 16,      // the user is asked whether to trust a certificate
    TrustedOnce = 17,     // ... and trusts it for this connect
    TrustedAlways = 18,   // ... and trusts it from now on
    EndOfStreamSent = 19, // a half-close: our FIN, the link still read
    ReplyFired = 20,      // a reply rule answered the message before it
};
inline constexpr quint8 LinkEventKindCount = 20; // codes 1..20
inline bool isLinkEventKind(quint8 code)
{
    return code >= 1 && code <= LinkEventKindCount;
}

struct LinkEvent
{
    qint64 entry = 0; // the entry logged after it
    qint64 timeMicros = 0;
    LinkEventKind kind = LinkEventKind::Connected;
    QString text; // what there is to add: both ends, the reason, the cipher
    // The link it happened to, when it is about one (a connect, a close, a
    // client, its TLS handshake): its transport and both ends as its
    // entries have them.
    bool hasLink = false;
    LinkFields link{};
};

// "connected", "closed by you", ...
QString linkEventName(LinkEventKind kind);
// One line: "12:00:01.234 connected 127.0.0.1:40000 -> 127.0.0.1:5000".
QString linkEventLine(const LinkEvent& event);
// The lines of events at one place, one under the other.
QString linkEventLines(const std::vector<const LinkEvent*>& events);

class LinkEvents
{
public:
    void append(LinkEvent event) { list.push_back(std::move(event)); }
    qint64 first() const { return given; }
    qint64 end() const { return given + qint64(list.size()); }
    const LinkEvent& at(qint64 number) const { return list[size_t(number - given)]; }
    // The first event numbered from `from` on whose entry is at least entry
    // (entries only grow from one event to the next); end() for none.
    qint64 firstFrom(qint64 from, qint64 entry) const;
    // Gives back the events numbered before number.
    void dropBefore(qint64 number);

private:
    std::deque<LinkEvent> list;
    qint64 given = 0;
};
