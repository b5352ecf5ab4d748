// LinkEndProbe: tells whether a TCP link ended with the peer's reset or in
// order. Qt's sockets read a reset as the end of the stream and close their
// descriptor before anyone can ask, so the probe keeps a second descriptor
// on the same socket from when the link is up: once the socket object has
// let go, the system still says what state the link ended in
// (endedByReset). A socket whose descriptor is our own needs no probe.
#pragma once

#include <QtGlobal>

class LinkEndProbe
{
public:
    LinkEndProbe() = default;
    ~LinkEndProbe() { release(); }
    LinkEndProbe(const LinkEndProbe&) = delete;
    LinkEndProbe& operator=(const LinkEndProbe&) = delete;

    // Keeps a second descriptor on the socket (any earlier one let go).
    void watch(qintptr descriptor);
    // True when the link was torn down (a reset) rather than ended by the
    // peer's FIN; false with no descriptor watched.
    bool wasReset() const;
    // Lets the second descriptor go. The socket closes once both are gone,
    // so call it wherever the link is closed.
    void release();
    // Hands the second descriptor over (-1 when none is held).
    qintptr take();

private:
    qintptr held = -1;
};
