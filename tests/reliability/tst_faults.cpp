// Bad settings files at start-up: whatever "Orvanel.ini" holds, or if it is
// a folder, the window still comes up.
#include "reliability_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void startUpSurvivesABadSettingsFile_data();
    void startUpSurvivesABadSettingsFile();
};

void TestFaults::startUpSurvivesABadSettingsFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("clientAddress");
    QTest::newRow("binary garbage")
        << randomBytes(64 * 1024, 5).replace('\n', 'x').replace('^', 'y') << false << QString();
    QTest::newRow("huge first line") << QByteArray(32 << 20, 'A') + "^1^" << false << QString();
    QTest::newRow("only part of line 1")
        << QByteArray("10.0.0.7^50") << false << QStringLiteral("10.0.0.7");
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("a folder") << QByteArray() << true << QString();
}

void TestFaults::startUpSurvivesABadSettingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, folder);
    QFETCH(QString, clientAddress);
    QTemporaryDir work;
    if (folder) {
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Orvanel.ini")));
    } else {
        QFile file(QDir(work.path()).filePath(QStringLiteral("Orvanel.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    Window window(work.path());
    QVERIFY(window.form().isVisible());
    if (!clientAddress.isNull())
        QCOMPARE(control<QLineEdit>(window.form(), "EditCliAdr")->text(), clientAddress);
    // A folder is refused like any file that cannot be read; garbage is not an error.
    QCOMPARE(window.dialogs().errors.size(), folder ? 1 : 0);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
