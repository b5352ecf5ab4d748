#include "window_fixture.h"

#include "BPMemo.h"

#include <QDir>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

WindowFixture::WindowFixture(const QString& folder, const QString& programFolder)
    : previousFolder(QDir::currentPath())
{
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        workFolder = temporary->path();
    } else {
        workFolder = folder;
    }
    QDir::setCurrent(workFolder);
    auto dialogs = std::make_unique<RecordedDialogs>();
    recorder = dialogs.get();
    // No user configuration folder: nothing outside the test's folders is read or written.
    const QString program = programFolder.isEmpty() ? workFolder : programFolder;
    window = std::make_unique<TForm1>(std::move(dialogs), nullptr,
                                      SettingsFolders{program, QString()});
    window->show();
    window->activateWindow();
    QTest::qWaitForWindowExposed(window.get());
}

WindowFixture::~WindowFixture()
{
    window.reset();
    QDir::setCurrent(previousFolder);
}

QByteArray WindowFixture::text(TBPMemo* pane)
{
    return pane->Text();
}

quint16 FreeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

quint16 FreeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}
