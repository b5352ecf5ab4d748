// A network of the test's own: the test executable runs itself again in a
// new network namespace (unshare -rn) with loopback up (multicast on) and a
// veth pair, "va" 10.9.0.1/24 fd09::1/64 and "vb" 10.9.0.2/24 fd09::2/64,
// the default route on va. No datagram leaves the namespace.
#pragma once

#include <QByteArray>
#include <QStringList>

// Call first in main: returns only inside the namespace, once it is set up;
// exits with a message when it cannot be made.
void enterOwnNetwork(int argc, char** argv);

// A python3 UDP peer (PeerScript below) with its arguments; its output
// lines, each "<what> <hex payload> <address> <port> <ttl>".
class PythonPeer
{
public:
    explicit PythonPeer(const QStringList& arguments);
    ~PythonPeer();
    // The next line it printed, waiting for it; empty when none comes.
    QByteArray nextLine();
    // Waits for it to end (a sender ends by itself).
    bool finished();

private:
    struct Process;
    Process* process;
};
