#include "app/FormSettings.h"

#include "app/TimeCommands.h"
#include "app/TlsSettingKeys.h"
#include "app/TrafficPage.h"
#include "panes/BPMemo.h"
#include "settings/SettingsFile.h"
#include "traffic/Cp1251.h"
#include "widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <utility>
#include <vector>

namespace {
QByteArray bytes(const QString& text)
{
    return Cp1251::encode(text);
}

QString text(const QByteArray& bytes)
{
    return Cp1251::decode(bytes);
}

// Each pane's "Show Times", under its key.
std::vector<std::pair<QString, TBPMemo*>> timesChoices(const TrafficPage& client,
                                                       const TrafficPage& server)
{
    return {{QStringLiteral("Client/StringTimes"), client.stringPane()},
            {QStringLiteral("Client/HexTimes"), client.hexPane()},
            {QStringLiteral("Server/StringTimes"), server.stringPane()},
            {QStringLiteral("Server/HexTimes"), server.hexPane()}};
}

// Each page's time format, kept by both its panes.
std::vector<std::pair<QString, const TrafficPage*>> timeFormatChoices(const TrafficPage& client,
                                                                      const TrafficPage& server)
{
    return {{QStringLiteral("Client/TimeFormat"), &client},
            {QStringLiteral("Server/TimeFormat"), &server}};
}

// Each page's encoding.
std::vector<std::pair<QString, TrafficPage*>> encodingChoices(TrafficPage& client,
                                                              TrafficPage& server)
{
    return {{QStringLiteral("Client/Encoding"), &client},
            {QStringLiteral("Server/Encoding"), &server}};
}
} // namespace

FormSettings::FormSettings(const SettingsFolders& folders, const ClientControls& cli,
                           const ServerControls& srv, TrafficPage& clientPage,
                           TrafficPage& serverPage)
    : settingsFolders(folders), cli(cli), srv(srv), clientPage(clientPage), serverPage(serverPage)
{}

void FormSettings::load()
{
    const QString path = settingsFileToRead(QDir::currentPath(), settingsFolders.executable,
                                            settingsFolders.userConfig);
    moreSettings = MoreSettings::read(moreSettingsBeside(
        path.isEmpty()
            ? settingsFileToWrite({}, settingsFolders.executable, settingsFolders.userConfig)
            : path));
    captureSettings = CaptureSettings::readFrom(moreSettings);
    for (const auto& [key, pane] : timesChoices(clientPage, serverPage))
        pane->SetShowTimes(moreSettings.flag(key, false));
    for (const auto& [key, page] : timeFormatChoices(clientPage, serverPage))
        TimeCommands::setStyle(*page,
                               timeStyleNamed(moreSettings.value(key)).value_or(TimeStyle{}));
    for (const auto& [key, page] : encodingChoices(clientPage, serverPage))
        page->setEncoding(
            encodingNamed(moreSettings.value(key)).value_or(TextEncoding::Windows1251));
    if (path.isEmpty()) return;
    const SettingsRecord record = readSettingsFile(path);
    readFrom = path;

    const ClientSettings& client = record.client;
    cli.EditCliAdr->setText(text(client.address));
    cli.EditCliPort->setText(text(client.port));
    cli.EditCliFromPort->setText(text(client.fromPort));
    cli.RadioGroupCliProto->SetItemIndex(client.protocol);
    clientPage.locEcho()->setChecked(client.locEcho);
    clientPage.sendCR()->setChecked(client.sendCR);
    clientPage.sendLF()->setChecked(client.sendLF);

    const ServerSettings& server = record.server;
    srv.CBoxSrvAdr->setCurrentIndex(
        srv.CBoxSrvAdr->findText(text(server.address), Qt::MatchExactly | Qt::MatchCaseSensitive));
    srv.EditSrvPort->setText(text(server.port));
    srv.RadioGroupSrvProto->SetItemIndex(server.protocol);
    serverPage.locEcho()->setChecked(server.locEcho);
    serverPage.sendCR()->setChecked(server.sendCR);
    serverPage.sendLF()->setChecked(server.sendLF);

    // TLS stays chosen only where an older copy has not changed the page since.
    if (client.protocol == 0 && moreSettings.flag(ClientTlsKey, false))
        cli.RadioGroupCliProto->SetItemIndex(2);
    if (server.protocol == 0 && moreSettings.flag(ServerTlsKey, false))
        srv.RadioGroupSrvProto->SetItemIndex(2);
}

// TLS is written as TCP's index in Orvanel.ini, which older copies read; the
// more settings say it is TLS.
static int indexForOlderCopies(int index)
{
    return index == 2 ? 0 : index;
}

// Written once it was chosen: a copy whose user never did adds no file.
static void keepChoice(MoreSettings& settings, const QString& key, bool on)
{
    if (on || !settings.value(key).isEmpty()) settings.setFlag(key, on);
}

// Each pane's times and each page's encoding, as chosen now.
static void recordPaneChoices(MoreSettings& settings, TrafficPage& client, TrafficPage& server)
{
    for (const auto& [key, pane] : timesChoices(client, server))
        keepChoice(settings, key, pane->ShowTimes());
    for (const auto& [key, page] : timeFormatChoices(client, server))
        if (page->stringPane()->TimesStyle() != TimeStyle{} || !settings.value(key).isEmpty())
            settings.setValue(key, timeStyleName(page->stringPane()->TimesStyle()));
    for (const auto& [key, page] : encodingChoices(client, server))
        if (page->encoding() != TextEncoding::Windows1251 || !settings.value(key).isEmpty())
            settings.setValue(key, encodingName(page->encoding()));
}

// Replaced whole (a new file renamed into place), beside the settings file.
static void writeMoreSettings(const MoreSettings& settings, const QString& settingsPath)
{
    const QString more = moreSettingsBeside(settingsPath);
    if (!settings.isEmpty() || QFileInfo::exists(more)) settings.write(more);
}

void FormSettings::keepMore()
{
    const QString path =
        settingsFileToWrite(readFrom, settingsFolders.executable, settingsFolders.userConfig);
    // A failure here shows as the write's own reason just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    recordPaneChoices(moreSettings, clientPage, serverPage);
    writeMoreSettings(moreSettings, path);
}

void FormSettings::save()
{
    SettingsRecord record;
    record.client = {bytes(cli.EditCliAdr->text()),
                     bytes(cli.EditCliPort->text()),
                     bytes(cli.EditCliFromPort->text()),
                     indexForOlderCopies(cli.RadioGroupCliProto->ItemIndex()),
                     clientPage.locEcho()->isChecked(),
                     clientPage.sendCR()->isChecked(),
                     clientPage.sendLF()->isChecked()};
    record.server = {bytes(srv.CBoxSrvAdr->currentText()),
                     bytes(srv.EditSrvPort->text()),
                     indexForOlderCopies(srv.RadioGroupSrvProto->ItemIndex()),
                     serverPage.locEcho()->isChecked(),
                     serverPage.sendCR()->isChecked(),
                     serverPage.sendLF()->isChecked()};
    QDir::setCurrent(settingsFolders.executable);
    const QString path =
        settingsFileToWrite(readFrom, settingsFolders.executable, settingsFolders.userConfig);
    // A failure here shows as the write's own reason just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeSettingsFile(path, record);
    // The TLS flags go with the protocols of Orvanel.ini, written only now.
    keepChoice(moreSettings, ClientTlsKey, cli.RadioGroupCliProto->ItemIndex() == 2);
    keepChoice(moreSettings, ServerTlsKey, srv.RadioGroupSrvProto->ItemIndex() == 2);
    recordPaneChoices(moreSettings, clientPage, serverPage);
    writeMoreSettings(moreSettings, path);
}

void FormSettings::setCaptures(const CaptureSettings& chosen)
{
    captureSettings = chosen;
    captureSettings.writeTo(moreSettings);
}

QString FormSettings::folder() const
{
    return settingsFolder(settingsFolders.executable, settingsFolders.userConfig);
}
