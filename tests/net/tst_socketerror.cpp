// The texts the socket layer hands to the window: error messages with
// WinSock numbers, and the port texts the user types.
#include "net/Endpoint.h"
#include "net/SocketCodes.h"
#include "net/SocketError.h"

#include <QTest>
#include <cerrno>

class TestSocketError : public QObject
{
    Q_OBJECT

private slots:
    void messageNamesCodeFunctionAndDescription_data();
    void messageNamesCodeFunctionAndDescription();
    void ownMessageIsKeptAsIs();
    void qtFailuresMapToWinSockCodes_data();
    void qtFailuresMapToWinSockCodes();
    void systemErrorsMapToWinSockCodes_data();
    void systemErrorsMapToWinSockCodes();
    void portText_data();
    void portText();
};

void TestSocketError::messageNamesCodeFunctionAndDescription_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("message");
    QTest::newRow("in use") << 10048 << "Bind"
                            << "Error 10048 in function Bind\r\nAddress already in use";
    QTest::newRow("not available") << 10049 << "Bind"
                                   << "Error 10049 in function Bind\r\nAddress not available";
    QTest::newRow("refused") << 10061 << "Connect"
                             << "Error 10061 in function Connect\r\nConnection refused";
    QTest::newRow("timed out") << 10060 << "Connect"
                               << "Error 10060 in function Connect\r\nConnection timed out";
    QTest::newRow("host") << 11001 << "Connect"
                          << "Error 11001 in function Connect\r\nHost not found";
    QTest::newRow("not connected") << 10057 << "Send"
                                   << "Error 10057 in function Send\r\nSocket is not connected";
}

void TestSocketError::messageNamesCodeFunctionAndDescription()
{
    QFETCH(int, code);
    QFETCH(QString, function);
    QFETCH(QString, message);
    const SocketError error(code, function);
    QCOMPARE(QString::fromUtf8(error.what()), message);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.function(), function);
}

void TestSocketError::ownMessageIsKeptAsIs()
{
    const SocketError error(QStringLiteral("Connect: No Port Specified"));
    QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Connect: No Port Specified"));
    QCOMPARE(error.code(), 0);
    // Caught as the standard exception the window's guards catch.
    try {
        throw error;
    } catch (const std::exception& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Connect: No Port Specified"));
    }
}

void TestSocketError::qtFailuresMapToWinSockCodes_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    using S = QAbstractSocket;
    QTest::newRow("refused") << S::ConnectionRefusedError << "Connection refused" << 10061;
    QTest::newRow("in use") << S::AddressInUseError << "The bound address is already in use"
                            << 10048;
    QTest::newRow("not available")
        << S::SocketAddressNotAvailableError << "The address is not available" << 10049;
    QTest::newRow("host") << S::HostNotFoundError << "Host not found" << 11001;
    QTest::newRow("time-out") << S::SocketTimeoutError << "Connection timed out" << 10060;
    QTest::newRow("reset") << S::RemoteHostClosedError << "The remote host closed the connection"
                           << 10054;
    QTest::newRow("too large") << S::DatagramTooLargeError << "Datagram was too large to send"
                               << 10040;
    // Qt folds these system errors into NetworkError.
    QTest::newRow("net unreachable") << S::NetworkError << "Network unreachable" << 10051;
    QTest::newRow("host unreachable") << S::NetworkError << "Host unreachable" << 10065;
    QTest::newRow("connect timed out") << S::NetworkError << "Connection timed out" << 10060;
    QTest::newRow("other network") << S::NetworkError << "Something else" << 10050;
    QTest::newRow("unknown") << S::UnknownSocketError << "Unknown error" << 10022;
}

void TestSocketError::qtFailuresMapToWinSockCodes()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(winSockCodeOf(error, text), code);
}

void TestSocketError::systemErrorsMapToWinSockCodes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::newRow("invalid") << EINVAL << 10022;
    QTest::newRow("too long") << EMSGSIZE << 10040;
    QTest::newRow("would block") << EAGAIN << 10035;
    QTest::newRow("firewall") << EPERM << 10013;
    QTest::newRow("no route") << EHOSTUNREACH << 10065;
    QTest::newRow("refused") << ECONNREFUSED << 10061;
    QTest::newRow("anything else") << ENOENT << 10050;
}

void TestSocketError::systemErrorsMapToWinSockCodes()
{
    QFETCH(int, error);
    QFETCH(int, code);
    QCOMPARE(winSockCodeOfSystemError(error), code);
}

void TestSocketError::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("reading");
    QTest::newRow("number") << "8080"
                            << "tcp"
                            << "8080";
    QTest::newRow("leading digits") << "80abc"
                                    << "tcp"
                                    << "80";
    QTest::newRow("leading zeros") << "000080"
                                   << "udp"
                                   << "80";
    QTest::newRow("zero") << "0"
                          << "tcp"
                          << "0";
    QTest::newRow("the highest") << "65535"
                                 << "udp"
                                 << "65535";
    QTest::newRow("one above") << "65536"
                               << "udp"
                               << "out of range";
    QTest::newRow("would wrap to 4465") << "70001"
                                        << "tcp"
                                        << "out of range";
    QTest::newRow("very long") << "123456789012345678901234567890"
                               << "tcp"
                               << "out of range";
    QTest::newRow("service") << "echo"
                             << "udp"
                             << "7";
    QTest::newRow("unknown service") << "no-such-service"
                                     << "tcp"
                                     << "unknown";
    QTest::newRow("digit not first") << "x80"
                                     << "tcp"
                                     << "unknown";
    QTest::newRow("empty") << ""
                           << "tcp"
                           << "unknown";
}

void TestSocketError::portText()
{
    QFETCH(QString, text);
    QFETCH(QString, proto);
    QFETCH(QString, reading);
    const PortReading read = readPortText(text, proto);
    const QString got = read.outcome == PortReading::Port         ? QString::number(read.port)
                        : read.outcome == PortReading::OutOfRange ? QStringLiteral("out of range")
                                                                  : QStringLiteral("unknown");
    QCOMPARE(got, reading);
}

QTEST_GUILESS_MAIN(TestSocketError)
#include "tst_socketerror.moc"
