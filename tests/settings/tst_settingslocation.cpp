// Where the settings file goes: beside the executable while that folder can
// be written, in the user's configuration folder once it cannot (an
// installed program), found by trying rather than by permission bits.
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsLocation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void chosenFolder_data();
    void chosenFolder();
    void probeLeavesNothingBehind();
    void readOnlyBitsDoNotDecideWhatTheSystemAllows();

private:
    std::unique_ptr<QTemporaryDir> temporary;
    QString root;
};

void TestSettingsLocation::init()
{
    temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary->isValid());
    root = temporary->path();
    // A folder under a plain file can never be written, not even by root:
    // the stand-in for /usr/bin as a user sees it.
    QFile plain(QDir(root).filePath(QStringLiteral("plainfile")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir(root).mkdir(QStringLiteral("bin")));
    // An install's layout: the program in bin, its menu entry under share.
    QVERIFY(QDir(root).mkpath(QStringLiteral("prefix/bin")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("prefix/share/applications")));
    QFile entry(QDir(root).filePath(QStringLiteral("prefix/share/applications/Orvanel.desktop")));
    QVERIFY(entry.open(QIODevice::WriteOnly));
}

void TestSettingsLocation::chosenFolder_data()
{
    QTest::addColumn<QString>("executableFolder"); // relative to the temporary root
    QTest::addColumn<QString>("userConfigFolder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("writable folder: beside the executable") << "bin"
                                                            << "config/Orvanel"
                                                            << "bin";
    QTest::newRow("unwritable folder: the user's folder") << "plainfile/bin"
                                                          << "config/Orvanel"
                                                          << "config/Orvanel";
    QTest::newRow("missing folder: the user's folder") << "gone/bin"
                                                       << "config/Orvanel"
                                                       << "config/Orvanel";
    QTest::newRow("installed, though writable: the user's folder") << "prefix/bin"
                                                                   << "config/Orvanel"
                                                                   << "config/Orvanel";
    QTest::newRow("no user folder known: beside the executable still") << "plainfile/bin"
                                                                       << ""
                                                                       << "plainfile/bin";
}

void TestSettingsLocation::chosenFolder()
{
    QFETCH(QString, executableFolder);
    QFETCH(QString, userConfigFolder);
    QFETCH(QString, expected);
    const QDir dir(root);
    const QString config = userConfigFolder.isEmpty() ? QString() : dir.filePath(userConfigFolder);
    QCOMPARE(settingsFolder(dir.filePath(executableFolder), config), dir.filePath(expected));
}

void TestSettingsLocation::probeLeavesNothingBehind()
{
    const QDir bin(QDir(root).filePath(QStringLiteral("bin")));
    QFile other(bin.filePath(QStringLiteral("Orvanel")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    QVERIFY(folderIsWritable(bin.path()));
    QVERIFY(!folderIsWritable(QDir(root).filePath(QStringLiteral("plainfile/bin"))));
    QVERIFY(!folderIsWritable(QString()));
    QCOMPARE(bin.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Orvanel")});
}

void TestSettingsLocation::readOnlyBitsDoNotDecideWhatTheSystemAllows()
{
    // Root writes into a folder whose bits say read-only, a user does not:
    // the answer must be what a real write does, whoever runs the tests.
    const QString folder = QDir(root).filePath(QStringLiteral("bin"));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    QFile attempt(QDir(folder).filePath(QStringLiteral("Orvanel.ini")));
    const bool systemAllows = attempt.open(QIODevice::WriteOnly);
    attempt.remove();

    QCOMPARE(folderIsWritable(folder), systemAllows);
    QCOMPARE(settingsFolder(folder, QDir(root).filePath(QStringLiteral("config"))) == folder,
             systemAllows);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
