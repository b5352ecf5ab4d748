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

OpenSslServer::OpenSslServer(const TlsCertificates& certificates, const QString& name, quint16 port)
    : serverPort(port != 0 ? port : freeTcpPort())
{
    process.start(QStringLiteral("openssl"),
                  {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(serverPort), "-cert",
                   certificates.certificate(name), "-key", certificates.key(name), "-quiet"});
    listening = process.waitForStarted() &&
                QTest::qWaitFor([this] { return tcpListening(serverPort); }, 10000);
}

OpenSslServer::~OpenSslServer()
{
    process.kill();
    process.waitForFinished();
}

void OpenSslServer::send(const QByteArray& data)
{
    process.write(data);
}

QByteArray OpenSslServer::receive(qsizetype count)
{
    // What came is the answer, short or not: the caller compares it.
    (void)QTest::qWaitFor(
        [&] {
            received += process.readAllStandardOutput();
            return received.size() >= count;
        },
        5000);
    return received.left(count);
}

OpenSslClient::OpenSslClient(quint16 port)
{
    client.start(QStringLiteral("openssl"),
                 {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(port), "-servername",
                  "localhost", "-quiet"});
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
