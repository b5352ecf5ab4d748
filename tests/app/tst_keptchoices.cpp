// A choice kept beside "Orvanel.ini" is on disk once the user has made it:
// the window runs in a child process (this test program started again with
// ChildFlag), the choice is made there as a user makes it, the child is
// killed with SIGKILL, and the file must hold the choice.
#include "app/CaptureSettingsDialog.h"
#include "settings/MoreSettings.h"
#include "window_fixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

namespace {

const char* ChildFlag = "--window-making-a-choice";

// The choices, each as a user makes it, and the line it leaves in the file.
void makeChoice(WindowFixture& f, const QString& choice)
{
    TForm1& w = f.form();
    if (choice == QLatin1String("budget")) {
        control<QAction>(w, "CaptureSettingsStr")->trigger();
        CaptureSettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = w.findChild<CaptureSettingsDialog*>()) && dialog->isVisible());
        dialog->findChild<QSpinBox*>(QStringLiteral("CaptureBudget"))->setValue(3);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    } else if (choice == QLatin1String("times")) {
        control<QAction>(w, "ShowTimesHex")->trigger();
    } else if (choice == QLatin1String("encoding")) {
        control<QAction>(w, "EncodingStrUTF8")->trigger();
    } else if (choice == QLatin1String("certificate")) {
        f.dialogs().openNamesToGive << QStringLiteral("/keys/server.pem")
                                    << QStringLiteral("/keys/server.key");
        control<QAction>(w, "TlsCertificate")->trigger();
    }
}

} // namespace

class TestKeptChoices : public QObject
{
    Q_OBJECT
private slots:
    void aChoiceOutlivesAKill_data();
    void aChoiceOutlivesAKill();
};

void TestKeptChoices::aChoiceOutlivesAKill_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("capture budget") << "budget" << QByteArray("Capture/BudgetGiB=3\n");
    QTest::newRow("show times") << "times" << QByteArray("Client/HexTimes=1\n");
    QTest::newRow("encoding") << "encoding" << QByteArray("Client/Encoding=UTF-8\n");
    QTest::newRow("server certificate")
        << "certificate" << QByteArray("Server/TlsCertificate=/keys/server.pem\n");
}

void TestKeptChoices::aChoiceOutlivesAKill()
{
    QFETCH(QString, choice);
    QFETCH(QByteArray, line);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(ChildFlag), folder.path(), choice});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("chosen"), 20000);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QFile kept(moreSettingsBeside(folder.filePath(QStringLiteral("Orvanel.ini"))));
    QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
    const QByteArray contents = kept.readAll();
    QVERIFY2(contents.contains(line), contents.constData());
}

namespace {

// The child: the real window, its settings under folder; once the choice is
// made it says so and runs until it is killed.
int runWindowChild(const QString& folder, const QString& choice)
{
    WindowFixture f(folder);
    makeChoice(f, choice);
    std::fputs("chosen\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], ChildFlag) == 0)
        return runWindowChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestKeptChoices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keptchoices.moc"
