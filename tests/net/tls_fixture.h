// TLS peers we did not write, for the tests: certificates made by the
// openssl program in a temporary folder (a test CA and the chains it signs,
// an expired one, one for another name, self-signed ones), and
// `openssl s_server` / `openssl s_client` run as processes on 127.0.0.1.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TlsCertificates
{
public:
    // Makes them all; ok() tells whether openssl did.
    TlsCertificates();
    bool ok() const { return made; }
    // "<name>.pem" and "<name>.key": "trusted" (signed by the test CA, for
    // localhost and 127.0.0.1), "expired", "wrongname" (for other.example), "namemix"
    // (common name localhost, alternative name other.example),
    // "self" and "self2" (self-signed, for localhost and 127.0.0.1).
    QString certificate(const QString& name) const;
    QString key(const QString& name) const;
    // The program trusts the test CA (and only it) from now on, as it would
    // a CA in the system's store; nothing of the system is touched.
    void trustTestCa() const;

private:
    bool run(const QStringList& arguments);
    QTemporaryDir folder;
    bool made = false;
};

// How a TLS peer saw its link end, read once its process is over: the close
// alert came ("close_notify"), the TCP link ended without it ("eof"), it was
// reset ("reset"), or what else the peer said.
using TlsEnding = QString;

// `openssl s_server` on 127.0.0.1 with the named certificate: what a client
// sends comes out on its standard output, what is written to it goes to the
// client.
class OpenSslServer
{
public:
    // port 0: a free one. once: it ends with its first client's link.
    // more: further s_server options ("-Verify", "1", "-alpn", "h2", ...).
    OpenSslServer(const TlsCertificates& certificates, const QString& name, quint16 port = 0,
                  bool once = false, const QStringList& more = {});
    ~OpenSslServer();
    bool started() const { return listening; }
    quint16 port() const { return serverPort; }
    void send(const QByteArray& data);
    // Runs the event loop until count bytes came or 5 s went by.
    QByteArray receive(qsizetype count);
    QProcess& process() { return server; }
    // Once the process is over (a server made with once).
    TlsEnding ending();

private:
    QProcess server;
    QByteArray received;
    quint16 serverPort = 0;
    bool listening = false;
};

// `openssl s_client` to 127.0.0.1:port (or host:port), checking nothing of
// the server's certificate unless told by more arguments; what it receives
// comes out on its standard output. It ends with its link.
class OpenSslClient
{
public:
    explicit OpenSslClient(quint16 port, const QStringList& more = {},
                           const QString& host = QStringLiteral("127.0.0.1"));
    ~OpenSslClient();
    void send(const QByteArray& data);
    QByteArray receive(qsizetype count);
    QProcess& process() { return client; }
    // Once the process is over.
    TlsEnding ending();

private:
    QProcess client;
    QByteArray received;
};

// A Python ssl peer on 127.0.0.1:port, as the server (with the named
// certificate) or as a client checking nothing: once the link is up it
// sends "ping\n", reads until "pong" came, then reads on to the link's end
// (flooding it with 'x' meanwhile, when asked), answers a close alert with
// its own and ends.
class PythonTlsPeer
{
public:
    enum class Role { Server, Client };
    // The server listens before this returns (ready() tells).
    PythonTlsPeer(Role role, quint16 port, const TlsCertificates* certificates = nullptr,
                  bool flood = false);
    ~PythonTlsPeer();
    bool ready() const { return started; }
    QProcess& process() { return peer; }
    // Once the process is over.
    TlsEnding ending();

private:
    QProcess peer;
    bool started = false;
};

// Whether something listens on 127.0.0.1:port (Linux's /proc/net/tcp).
bool tcpListening(quint16 port);
