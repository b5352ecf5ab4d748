/*
 * Moves the test into a private network namespace by running its executable a second time under
 * unshare, then drives python3 processes there as the other end of its traffic. enterOwnNetwork
 * has to run before anything else in main, since it replaces the whole process image and whatever
 * was done earlier is lost. A PythonPeer starts its script in the constructor and kills it in the
 * destructor. A receiving script prints "ready" once it is bound and joined, so a test reads that
 * line before it sends.
 */
#include "ownnetwork_fixture.h"

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
// The variable survives execvp, so the second run of main finds it set and goes on to the setup
// instead of calling unshare again without end.
const char* const InsideMark = "ORVANEL_OWN_NETWORK";

// The && chain stops at the first failing command and passes its status on. The nodad flag skips
// duplicate address detection, so the IPv6 addresses can be bound at once.
const char* const Setup = "ip link set lo up && ip link set lo multicast on && "
                          "ip link add va type veth peer name vb && "
                          "ip addr add 10.9.0.1/24 dev va && ip addr add 10.9.0.2/24 dev vb && "
                          "ip addr add fd09::1/64 dev va nodad && "
                          "ip addr add fd09::2/64 dev vb nodad && "
                          "ip link set va up && ip link set vb up && "
                          "ip route add default dev va";

// recv PORT [GROUP [SOURCE] IFNAME]: binds the wildcard of the group's (or
// IPv4's) family, joins, prints "ready", then for each datagram prints
// "got ..." and answers its sender with "re:" and the payload.
// send BIND_ADDR DEST PORT HEX [IFNAME]: one datagram, printed as "sent".
// tcp PORT: accepts one connection on 0.0.0.0 and prints its peer.
const char* const PeerScript = R"(
import socket, struct, sys
a = sys.argv[1:]
def family(text): return socket.AF_INET6 if ':' in text else socket.AF_INET
if a[0] == 'recv':
    port = int(a[1]); group = a[2] if len(a) > 2 else None
    fam = family(group) if group else socket.AF_INET
    s = socket.socket(fam, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('::' if fam == socket.AF_INET6 else '0.0.0.0', port))
    if fam == socket.AF_INET6: s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_RECVHOPLIMIT, 1)
    else: s.setsockopt(socket.IPPROTO_IP, getattr(socket, 'IP_RECVTTL', 12), 1)
    if group:
        idx = socket.if_nametoindex(a[-1])
        if fam == socket.AF_INET:
            s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                         struct.pack('4s4si', socket.inet_aton(group), b'\0' * 4, idx))
        else:
            s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_JOIN_GROUP,
                         socket.inet_pton(fam, group) + struct.pack('I', idx))
    print('ready', flush=True)
    while True:
        data, anc, _, peer = s.recvmsg(70000, 256)
        ttl = -1
        for level, kind, value in anc:
            ttl = struct.unpack('i', value[:4])[0] if len(value) >= 4 else value[0]
        print('got', data.hex() or '-', peer[0], peer[1], ttl, flush=True)
        s.sendto(b're:' + data, peer[:2])
elif a[0] == 'send':
    fam = family(a[2])
    s = socket.socket(fam, socket.SOCK_DGRAM)
    s.bind((a[1], 0))
    if len(a) > 5 and a[5]:
        idx = socket.if_nametoindex(a[5])
        if fam == socket.AF_INET:
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                         struct.pack('4s4si', b'\0' * 4, b'\0' * 4, idx))
        else:
            s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_IF, idx)
    count = int(a[6]) if len(a) > 6 else 1
    for _ in range(count): s.sendto(bytes.fromhex(a[4]), (a[2], int(a[3])))
    print('sent', a[4], a[2], a[3], count, flush=True)
elif a[0] == 'tcp':
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('0.0.0.0', int(a[1]))); s.listen(1); print('ready', flush=True)
    c, peer = s.accept(); print('accepted', '-', peer[0], peer[1], -1, flush=True)
    c.recv(10)
)";
} // namespace

void enterOwnNetwork(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet(InsideMark)) {
        ::setenv(InsideMark, "1", 1);
        // -r maps the user to root in a new user namespace, which grants the right to configure
        // the new network namespace that -n makes.
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("-rn")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp reads the list up to a null pointer. The result has the form: unshare -rn, the
        // test program, its own arguments.
        args.push_back(nullptr);
        ::execvp("unshare", args.data());
        // Reached only when execvp failed, because on success it does not return.
        std::fprintf(stderr, "cannot run unshare -rn: the test needs a network of its own\n");
        std::exit(1);
    }
    if (std::system(Setup) != 0) {
        std::fprintf(stderr, "cannot set up the test's own network (ip link/addr/route)\n");
        std::exit(1);
    }
}

struct PythonPeer::Process
{
    QProcess process;
};

PythonPeer::PythonPeer(const QStringList& arguments) : process(new Process)
{
    // A Python traceback thus shows up in the test's own output and never mixes with the lines
    // nextLine reads.
    process->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Does not wait for the start: a missing python3 shows up later as an empty line from
    // nextLine.
    process->process.start(QStringLiteral("python3"),
                           QStringList{QStringLiteral("-c"), QString::fromLatin1(PeerScript)} +
                               arguments);
}

PythonPeer::~PythonPeer()
{
    // A receiver loops forever, so it has to be killed. The wait lets the process go before its
    // QProcess is deleted.
    process->process.kill();
    process->process.waitForFinished(5000);
    delete process;
}

QByteArray PythonPeer::nextLine()
{
    QProcess& p = process->process;
    // Up to 100 waits of 100 ms, about 10 s in all. Data may arrive without its line end, so the
    // loop asks for a whole line. It stops early once the process is gone.
    for (int tries = 0; !p.canReadLine() && tries < 100; ++tries)
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning) break;
    // A line printed just before the exit is still returned.
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

bool PythonPeer::finished()
{
    // A script that dies of an exception exits with a code other than 0 and counts as failed.
    return process->process.waitForFinished(10000) && process->process.exitCode() == 0;
}
