#include "tls_fixture.h"

#include "loopback_fixture.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

TlsCertificates::TlsCertificates()
{
    const auto at = [this](const QString& file) { return folder.filePath(file); };
    const QString ec = QStringLiteral("ec_paramgen_curve:P-256");
    made = run({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", at("ca.key"),
                "-out", at("ca.pem"), "-subj", "/CN=Orvanel Test CA", "-days", "2"});
    for (const QString& self : {QStringLiteral("self"), QStringLiteral("self2")})
        made = made && run({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout",
                            at(self + ".key"), "-out", at(self + ".pem"), "-subj", "/CN=localhost",
                            "-days", "2", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // One key for the CA-signed certificates: trusted, expired, wrong name
    // (in the common name too), and one whose common name is the host but
    // whose alternative names are not: those alone count.
    made = made && run({"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", at("leaf.key"),
                        "-out", at("localhost.csr"), "-subj", "/CN=localhost"});
    made = made && run({"req", "-new", "-key", at("leaf.key"), "-out", at("other.example.csr"),
                        "-subj", "/CN=other.example"});
    const struct
    {
        const char* name;
        const char* subject;
        const char* names;
        const char* days;
    } signedOnes[] = {{"trusted", "localhost", "DNS:localhost,IP:127.0.0.1", "2"},
                      {"expired", "localhost", "DNS:localhost,IP:127.0.0.1", "-1"},
                      {"wrongname", "other.example", "DNS:other.example", "2"},
                      {"namemix", "localhost", "DNS:other.example", "2"}};
    for (const auto& one : signedOnes) {
        const QString name = QLatin1String(one.name);
        const QString request = at(QLatin1String(one.subject) + QStringLiteral(".csr"));
        QFile extension(at(name + ".ext"));
        made = made && extension.open(QIODevice::WriteOnly) &&
               extension.write(QByteArray("subjectAltName=") + one.names + "\n") > 0;
        extension.close();
        made = made &&
               run({"x509", "-req", "-in", request, "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
                    "-CAcreateserial", "-days", one.days, "-extfile", at(name + ".ext"), "-out",
                    at(name + ".pem")}) &&
               QFile::copy(at("leaf.key"), at(name + ".key"));
    }
}

bool TlsCertificates::run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

QString TlsCertificates::certificate(const QString& name) const
{
    return folder.filePath(name + QStringLiteral(".pem"));
}

QString TlsCertificates::key(const QString& name) const
{
    return folder.filePath(name + QStringLiteral(".key"));
}

void TlsCertificates::trustTestCa() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslCertificate::fromPath(folder.filePath("ca.pem")));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

namespace {

// openssl's -state lines name each alert it reads and writes.
TlsEnding openSslEnding(QProcess& process)
{
    const QByteArray said = process.readAllStandardError();
    if (said.contains("SSL3 alert read:warning:close notify"))
        return QStringLiteral("close_notify");
    if (said.contains("unexpected eof")) return QStringLiteral("eof");
    return QString::fromLocal8Bit(said.right(300));
}

// Run as `python3 -c PEER server|client PORT flood|calm [CERTIFICATE KEY]`.
const char* const PythonPeer = R"(
import select, socket, ssl, sys
role, port, flood = sys.argv[1], int(sys.argv[2]), sys.argv[3] == 'flood'
if role == 'server':
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    listener = socket.create_server(('127.0.0.1', port))
    print('listening', flush=True)
    raw, _ = listener.accept()
    link = context.wrap_socket(raw, server_side=True, suppress_ragged_eofs=False)
else:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    link = context.wrap_socket(socket.create_connection(('127.0.0.1', port)),
                               suppress_ragged_eofs=False)
try:
    link.sendall(b'ping\n')
    got = b''
    while b'pong' not in got:
        more = link.recv(65536)
        if not more:
            raise EOFError('ended before pong')
        got += more
    link.setblocking(False)
    while True:
        readable, writable, _ = select.select([link], [link] if flood else [], [], 10)
        if not readable and not writable:
            raise TimeoutError('the link never ended')
        if writable:
            try:
                link.send(b'x' * 16384)
            except (ssl.SSLWantReadError, ssl.SSLWantWriteError):
                pass
        if readable or link.pending():
            try:
                if not link.recv(65536):
                    break
            except (ssl.SSLWantReadError, ssl.SSLWantWriteError):
                pass
    print('close_notify', flush=True)
    link.setblocking(True)
    link.unwrap()
except ssl.SSLEOFError:
    print('eof', flush=True)
except ConnectionResetError:
    print('reset', flush=True)
except Exception as error:
    print(type(error).__name__, error, flush=True)
)";

} // namespace

OpenSslServer::OpenSslServer(const TlsCertificates& certificates, const QString& name, quint16 port,
                             bool once, const QStringList& more)
    : serverPort(port != 0 ? port : freeTcpPort())
{
    QStringList arguments{"s_server",
                          "-accept",
                          QStringLiteral("127.0.0.1:%1").arg(serverPort),
                          "-cert",
                          certificates.certificate(name),
                          "-key",
                          certificates.key(name),
                          "-quiet",
                          "-state"};
    if (once)
        arguments << "-naccept"
                  << "1";
    arguments << more;
    server.start(QStringLiteral("openssl"), arguments);
    listening = server.waitForStarted() &&
                QTest::qWaitFor([this] { return tcpListening(serverPort); }, 10000);
}

OpenSslServer::~OpenSslServer()
{
    server.kill();
    server.waitForFinished();
}

void OpenSslServer::send(const QByteArray& data)
{
    server.write(data);
}

QByteArray OpenSslServer::receive(qsizetype count)
{
    // What came is the answer, short or not: the caller compares it.
    (void)QTest::qWaitFor(
        [&] {
            received += server.readAllStandardOutput();
            return received.size() >= count;
        },
        5000);
    return received.left(count);
}

TlsEnding OpenSslServer::ending()
{
    return openSslEnding(server);
}

OpenSslClient::OpenSslClient(quint16 port, const QStringList& more, const QString& host)
{
    client.start(QStringLiteral("openssl"),
                 QStringList{"s_client", "-connect", QStringLiteral("%1:%2").arg(host).arg(port),
                             "-servername", "localhost", "-quiet", "-state"} +
                     more);
    client.waitForStarted();
}

OpenSslClient::~OpenSslClient()
{
    client.kill();
    client.waitForFinished();
}

void OpenSslClient::send(const QByteArray& data)
{
    client.write(data);
}

QByteArray OpenSslClient::receive(qsizetype count)
{
    // What came is the answer, short or not: the caller compares it.
    (void)QTest::qWaitFor(
        [&] {
            received += client.readAllStandardOutput();
            return received.size() >= count;
        },
        5000);
    return received.left(count);
}

TlsEnding OpenSslClient::ending()
{
    return openSslEnding(client);
}

PythonTlsPeer::PythonTlsPeer(Role role, quint16 port, const TlsCertificates* certificates,
                             bool flood)
{
    const bool server = role == Role::Server;
    QStringList arguments{QStringLiteral("-c"), QLatin1String(PythonPeer),
                          server ? QStringLiteral("server") : QStringLiteral("client"),
                          QString::number(port),
                          flood ? QStringLiteral("flood") : QStringLiteral("calm")};
    if (server)
        arguments << certificates->certificate(QStringLiteral("trusted"))
                  << certificates->key(QStringLiteral("trusted"));
    peer.start(QStringLiteral("python3"), arguments);
    started = peer.waitForStarted() &&
              (!server || (QTest::qWaitFor([this] { return peer.canReadLine(); }, 20000) &&
                           peer.readLine() == "listening\n"));
}

PythonTlsPeer::~PythonTlsPeer()
{
    peer.kill();
    peer.waitForFinished();
}

TlsEnding PythonTlsPeer::ending()
{
    const QByteArray said = peer.readAllStandardOutput().trimmed();
    return QString::fromLocal8Bit(said + peer.readAllStandardError().right(300));
}

bool tcpListening(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    const QByteArray local =
        QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") return true;
    }
    return false;
}
