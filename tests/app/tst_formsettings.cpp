// Both pages come back as they were left: "Orvanel.ini" through a close and
// a new start, and what a bad or missing file does to the window.
#include "widgets/RadioGroup.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFormSettings : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughCloseAndStart();
    void exampleFileWrittenByteForByte();
    void noFileKeepsDesignValues();
    void onlyLineOneSetsServerFromEmptyFields();
    void protocolFields_data();
    void protocolFields();
    void unknownServerAddressLeavesNoSelection();
    void caretInABoxShiftsTheFields();
    void unreadableFileShowsTheErrorAndTheWindowOpens();
    void unwritableFolderShowsTheErrorAndTheWindowCloses();
    void installedProgramKeepsTheFileInTheUserFolder();
    void startedFromAnotherFolder_data();
    void startedFromAnotherFolder();
};

void TestFormSettings::roundTripThroughCloseAndStart()
{
    QTemporaryDir dir;
    {
        WindowFixture f(dir.path());
        TForm1& w = f.form();
        control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("10.0.0.7"));
        control<QLineEdit>(w, "EditCliPort")->setText(QStringLiteral("5000"));
        control<QLineEdit>(w, "EditCliFromPort")->setText(QStringLiteral("4000"));
        control<RadioGroup>(w, "RadioGroupCliProto")->SetItemIndex(1);
        control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
        control<QCheckBox>(w, "ChBoxCliLF")->setChecked(true);
        control<QComboBox>(w, "CBoxSrvAdr")->setCurrentIndex(1);
        control<QLineEdit>(w, "EditSrvPort")->setText(QStringLiteral("6000"));
        control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(1);
        control<QCheckBox>(w, "ChBoxSrvCR")->setChecked(true);
        QVERIFY(w.close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    WindowFixture f(dir.path());
    TForm1& w = f.form();
    QCOMPARE(control<QLineEdit>(w, "EditCliAdr")->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(control<QLineEdit>(w, "EditCliPort")->text(), QStringLiteral("5000"));
    QCOMPARE(control<QLineEdit>(w, "EditCliFromPort")->text(), QStringLiteral("4000"));
    QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 1);
    QVERIFY(control<QCheckBox>(w, "ChBoxCliLocEcho")->isChecked());
    QVERIFY(!control<QCheckBox>(w, "ChBoxCliCR")->isChecked());
    QVERIFY(control<QCheckBox>(w, "ChBoxCliLF")->isChecked());
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(control<QLineEdit>(w, "EditSrvPort")->text(), QStringLiteral("6000"));
    QCOMPARE(control<RadioGroup>(w, "RadioGroupSrvProto")->ItemIndex(), 1);
    QCOMPARE(control<QLabel>(w, "LabelSrvConn")->text(), QStringLiteral("Send Datagram to:"));
    QVERIFY(!control<QCheckBox>(w, "ChBoxSrvLocEcho")->isChecked());
    QVERIFY(control<QCheckBox>(w, "ChBoxSrvCR")->isChecked());
    QVERIFY(!control<QCheckBox>(w, "ChBoxSrvLF")->isChecked());
}

void TestFormSettings::exampleFileWrittenByteForByte()
{
    QTemporaryDir dir;
    WindowFixture f(dir.path());
    TForm1& w = f.form();
    control<QLineEdit>(w, "EditCliAdr")->setText(QStringLiteral("10.0.0.7"));
    control<QLineEdit>(w, "EditCliPort")->setText(QStringLiteral("5000"));
    control<QCheckBox>(w, "ChBoxCliLocEcho")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliCR")->setChecked(true);
    control<QCheckBox>(w, "ChBoxCliLF")->setChecked(true);
    control<QLineEdit>(w, "EditSrvPort")->setText(QStringLiteral("6000"));
    control<RadioGroup>(w, "RadioGroupSrvProto")->SetItemIndex(1);
    QVERIFY(w.close());
    QCOMPARE(readFile(QDir(dir.path()).filePath(QStringLiteral("Orvanel.ini"))),
             QByteArray("10.0.0.7^5000^0^0^1^1^1^\r\n0.0.0.0^6000^1^0^0^0^\r\n\r\n\r\n\r\n\r\n"));
}

void TestFormSettings::noFileKeepsDesignValues()
{
    WindowFixture f;
    TForm1& w = f.form();
    QCOMPARE(control<QLineEdit>(w, "EditCliFromPort")->text(), QStringLiteral("0"));
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->currentText(), QStringLiteral("0.0.0.0"));
    QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 0);
    QCOMPARE(control<RadioGroup>(w, "RadioGroupSrvProto")->ItemIndex(), 0);
    QVERIFY(f.dialogs().errors.isEmpty());
}

void TestFormSettings::onlyLineOneSetsServerFromEmptyFields()
{
    QTemporaryDir dir;
    writeFile(QDir(dir.path()).filePath(QStringLiteral("Orvanel.ini")), "1.2.3.4^80^0^1^0^0^1^\n");
    WindowFixture f(dir.path());
    TForm1& w = f.form();
    QCOMPARE(control<QLineEdit>(w, "EditCliAdr")->text(), QStringLiteral("1.2.3.4"));
    QCOMPARE(control<QLineEdit>(w, "EditCliPort")->text(), QStringLiteral("80"));
    QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 1);
    QVERIFY(control<QCheckBox>(w, "ChBoxCliLF")->isChecked());
    QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->currentIndex(), -1);
    QVERIFY(control<QLineEdit>(w, "EditSrvPort")->text().isEmpty());
    QCOMPARE(control<RadioGroup>(w, "RadioGroupSrvProto")->ItemIndex(), 0);
    QVERIFY(!control<QCheckBox>(w, "ChBoxSrvLocEcho")->isChecked());
}

void TestFormSettings::protocolFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("index");
    QTest::newRow("not a number") << QByteArray("x") << 0;
    QTest::newRow("seven") << QByteArray("7") << 1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
}

void TestFormSettings::protocolFields()
{
    QFETCH(QByteArray, field);
    QFETCH(int, index);
    QTemporaryDir dir;
    writeFile(QDir(dir.path()).filePath(QStringLiteral("Orvanel.ini")),
              "a^1^0^" + field + "^0^0^0^\r\n0.0.0.0^2^" + field + "^0^0^0^\r\n");
    WindowFixture f(dir.path());
    QCOMPARE(control<RadioGroup>(f.form(), "RadioGroupCliProto")->ItemIndex(), index);
    QCOMPARE(control<RadioGroup>(f.form(), "RadioGroupSrvProto")->ItemIndex(), index);
}

void TestFormSettings::unknownServerAddressLeavesNoSelection()
{
    QTemporaryDir dir;
    writeFile(QDir(dir.path()).filePath(QStringLiteral("Orvanel.ini")),
              "^^0^0^0^0^0^\r\n203.0.113.250^7^0^0^0^0^\r\n");
    WindowFixture f(dir.path());
    QCOMPARE(control<QComboBox>(f.form(), "CBoxSrvAdr")->currentIndex(), -1);
    QCOMPARE(control<QLineEdit>(f.form(), "EditSrvPort")->text(), QStringLiteral("7"));
}

void TestFormSettings::caretInABoxShiftsTheFields()
{
    QTemporaryDir dir;
    {
        WindowFixture f(dir.path());
        control<QLineEdit>(f.form(), "EditCliAdr")->setText(QStringLiteral("a^b"));
        control<QLineEdit>(f.form(), "EditCliPort")->setText(QStringLiteral("9"));
        QVERIFY(f.form().close());
    }
    WindowFixture f(dir.path());
    QCOMPARE(control<QLineEdit>(f.form(), "EditCliAdr")->text(), QStringLiteral("a"));
    QCOMPARE(control<QLineEdit>(f.form(), "EditCliPort")->text(), QStringLiteral("b"));
    QCOMPARE(control<QLineEdit>(f.form(), "EditCliFromPort")->text(), QStringLiteral("9"));
}

void TestFormSettings::unreadableFileShowsTheErrorAndTheWindowOpens()
{
    // A folder in place of the file cannot be read, even by root.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Orvanel.ini")));
    WindowFixture f(dir.path());
    QCOMPARE(f.dialogs().errors.size(), 1);
    QVERIFY(f.form().isVisible());
    QCOMPARE(control<QLineEdit>(f.form(), "EditCliFromPort")->text(), QStringLiteral("0"));
}

void TestFormSettings::unwritableFolderShowsTheErrorAndTheWindowCloses()
{
    WindowFixture f;
    // A folder under a plain file can never be written, even by root.
    const QString blocker = QDir(f.folder()).filePath(QStringLiteral("plainfile"));
    writeFile(blocker, "x");
    f.form().PartsForTests().settingsFolders.executable = blocker;
    f.form().PartsForTests().settingsFolders.userConfig =
        QDir(blocker).filePath(QStringLiteral("config"));
    QVERIFY(f.form().close());
    QCOMPARE(f.dialogs().errors.size(), 1);
    QVERIFY(!f.form().isVisible());
}

void TestFormSettings::installedProgramKeepsTheFileInTheUserFolder()
{
    // /usr/bin as a user sees it: a folder under a plain file, never writable.
    QTemporaryDir dir;
    const QDir root(dir.path());
    writeFile(root.filePath(QStringLiteral("usr")), "x");
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString config = root.filePath(QStringLiteral("home/.config/Orvanel"));
    {
        WindowFixture f(dir.path());
        f.form().PartsForTests().settingsFolders.executable = bin;
        f.form().PartsForTests().settingsFolders.userConfig = config;
        control<QLineEdit>(f.form(), "EditCliAdr")->setText(QStringLiteral("10.0.0.7"));
        control<QLineEdit>(f.form(), "EditSrvPort")->setText(QStringLiteral("6000"));
        QVERIFY(f.form().close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    const QByteArray saved = readFile(QDir(config).filePath(QStringLiteral("Orvanel.ini")));
    QVERIFY(saved.startsWith("10.0.0.7^^0^0^0^0^0^\r\n0.0.0.0^6000^0^0^0^0^\r\n"));
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Orvanel.ini"))));

    // Read back from there, not from the current folder.
    writeFile(root.filePath(QStringLiteral("Orvanel.ini")), "decoy^1^0^0^0^0^0^\r\n");
    WindowFixture f(dir.path());
    f.form().PartsForTests().settingsFolders.executable = bin;
    f.form().PartsForTests().settingsFolders.userConfig = config;
    f.form().LoadSettings();
    QCOMPARE(control<QLineEdit>(f.form(), "EditCliAdr")->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(control<QLineEdit>(f.form(), "EditSrvPort")->text(), QStringLiteral("6000"));
}

void TestFormSettings::startedFromAnotherFolder_data()
{
    QTest::addColumn<QByteArray>("besideTheProgram");
    QTest::addColumn<QByteArray>("inTheCurrentFolder");
    QTest::addColumn<QString>("address"); // what the window shows
    const QByteArray saved(
        "10.0.0.7^5000^0^1^1^0^0^\r\n127.0.0.1^6000^1^1^0^1^\r\n\r\n\r\n\r\n\r\n");
    const QByteArray other(
        "10.9.9.9^5000^0^1^1^0^0^\r\n127.0.0.1^6000^1^1^0^1^\r\n\r\n\r\n\r\n\r\n");
    QTest::newRow("only beside the program") << saved << QByteArray() << "10.0.0.7";
    QTest::newRow("the current folder's first") << saved << other << "10.9.9.9";
}

// A copy started from another folder (a shell elsewhere, a menu entry run
// from the home folder) reads the current folder's file, else the one beside
// it, and writes back to the file it read.
void TestFormSettings::startedFromAnotherFolder()
{
    QFETCH(QByteArray, besideTheProgram);
    QFETCH(QByteArray, inTheCurrentFolder);
    QFETCH(QString, address);
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    const QString programFile = QDir(program.path()).filePath(QStringLiteral("Orvanel.ini"));
    const QString currentFile = QDir(elsewhere.path()).filePath(QStringLiteral("Orvanel.ini"));
    writeFile(programFile, besideTheProgram);
    if (!inTheCurrentFolder.isEmpty()) writeFile(currentFile, inTheCurrentFolder);
    {
        WindowFixture f(elsewhere.path(), program.path());
        TForm1& w = f.form();
        QCOMPARE(control<QLineEdit>(w, "EditCliAdr")->text(), address);
        QCOMPARE(control<RadioGroup>(w, "RadioGroupCliProto")->ItemIndex(), 1);
        QCOMPARE(control<QComboBox>(w, "CBoxSrvAdr")->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QLineEdit>(w, "EditSrvPort")->text(), QStringLiteral("6000"));
        QVERIFY(control<QCheckBox>(w, "ChBoxSrvLF")->isChecked());
        w.findChild<QLineEdit*>(QStringLiteral("EditSrvPort"))->setText(QStringLiteral("6001"));
        QVERIFY(w.close());
        QVERIFY(f.dialogs().errors.isEmpty());
    }
    // Written back to the file that was read; the other stays as it was.
    const bool readBesideTheProgram = inTheCurrentFolder.isEmpty();
    const QByteArray read = readBesideTheProgram ? besideTheProgram : inTheCurrentFolder;
    const QByteArray changed = QByteArray(read).replace("^6000^", "^6001^");
    QCOMPARE(readFile(programFile), readBesideTheProgram ? changed : besideTheProgram);
    QCOMPARE(readFile(currentFile), readBesideTheProgram ? QByteArray() : changed);
}

QTEST_MAIN(TestFormSettings)
#include "tst_formsettings.moc"
