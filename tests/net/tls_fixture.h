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

// `openssl s_server` on 127.0.0.1 with the named certificate: what a client
// sends comes out on its standard output, what is written to it goes to the
// client.
class OpenSslServer
{
public:
    // port 0: a free one.
    OpenSslServer(const TlsCertificates& certificates, const QString& name, quint16 port = 0);
    ~OpenSslServer();
    bool started() const { return listening; }
    quint16 port() const { return serverPort; }
    void send(const QByteArray& data);
    // Runs the event loop until count bytes came or 5 s went by.
    QByteArray receive(qsizetype count);

private:
    QProcess process;
    QByteArray received;
    quint16 serverPort = 0;
    bool listening = false;
};

// `openssl s_client` to 127.0.0.1:port, checking nothing of the server's
// certificate; what it receives comes out on its standard output.
class OpenSslClient
{
public:
    explicit OpenSslClient(quint16 port);
    ~OpenSslClient();
    void send(const QByteArray& data);
    QByteArray receive(qsizetype count);
    QProcess& process() { return client; }

private:
    QProcess client;
    QByteArray received;
};

// Whether something listens on 127.0.0.1:port (Linux's /proc/net/tcp).
bool tcpListening(quint16 port);
