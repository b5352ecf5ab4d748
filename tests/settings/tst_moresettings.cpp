// The file of the settings Orvanel.ini has no line for: values of any text
// come back as they were written, and keys this copy does not know survive
// its read and write.
#include "settings/MoreSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

class TestMoreSettings : public QObject
{
    Q_OBJECT
private slots:
    void valuesComeBack_data();
    void valuesComeBack();
    void unknownKeysSurviveAndGarbageIsSkipped();
    void missingFileGivesDefaultsAndAFailedWriteSaysWhy();
};

void TestMoreSettings::valuesComeBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("/home/me/captures");
    QTest::newRow("equals and spaces") << QStringLiteral(" a=b = c ");
    QTest::newRow("line ends") << QStringLiteral("one\ntwo\r\nthree\\n");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\\\n\\");
    QTest::newRow("non-ASCII") << QStringLiteral("Журнал é €");
    QTest::newRow("empty") << QString();
}

void TestMoreSettings::valuesComeBack()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(MoreSettingsFileName);
    MoreSettings written;
    written.setValue(QStringLiteral("Capture/Folder"), value);
    written.setFlag(QStringLiteral("Capture/Enabled"), false);
    written.setNumber(QStringLiteral("Capture/Budget"), 10LL << 30);
    written.write(path);

    const MoreSettings read = MoreSettings::read(path);
    QCOMPARE(read.value(QStringLiteral("Capture/Folder"), QStringLiteral("unset")), value);
    QCOMPARE(read.flag(QStringLiteral("Capture/Enabled"), true), false);
    QCOMPARE(read.number(QStringLiteral("Capture/Budget"), 0), 10LL << 30);
    QCOMPARE(read.format(), written.format());
}

void TestMoreSettings::unknownKeysSurviveAndGarbageIsSkipped()
{
    MoreSettings settings = MoreSettings::parse("no equals sign\n=no key\nFuture/Thing=x=y\r\n"
                                                "Pane/Times=1\nPane/Times=0\n\xff\xfe\n");
    QCOMPARE(settings.flag(QStringLiteral("Pane/Times"), true), false); // the later line wins
    QCOMPARE(settings.value(QStringLiteral("Future/Thing")), QStringLiteral("x=y"));
    QCOMPARE(settings.number(QStringLiteral("Future/Thing"), 7), 7); // not a number
    settings.setFlag(QStringLiteral("Pane/Times"), true);
    QCOMPARE(settings.format(), QByteArray("Future/Thing=x=y\nPane/Times=1\n"));
}

void TestMoreSettings::missingFileGivesDefaultsAndAFailedWriteSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(MoreSettings::read(dir.filePath(QStringLiteral("none.ini"))).isEmpty());
    QCOMPARE(moreSettingsBeside(dir.filePath(QStringLiteral("Orvanel.ini"))),
             dir.filePath(MoreSettingsFileName));
    MoreSettings settings;
    settings.setFlag(QStringLiteral("A/B"), true);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             settings.write(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
}

QTEST_GUILESS_MAIN(TestMoreSettings)
#include "tst_moresettings.moc"
