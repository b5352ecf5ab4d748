// The window's side of "Orvanel.ini": which control each field comes from
// and goes to. Where it is read and written is SettingsLocation's business.
#include "BPMemo.h"
#include "Cp1251.h"
#include "MoreSettings.h"
#include "RadioGroup.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "TlsSettingKeys.h"
#include "Unit1.h"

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

// Each page's encoding.
std::vector<std::pair<QString, TrafficPage*>> encodingChoices(TrafficPage& client,
                                                              TrafficPage& server)
{
    return {{QStringLiteral("Client/Encoding"), &client},
            {QStringLiteral("Server/Encoding"), &server}};
}
} // namespace

void TForm1::LoadSettings()
{
    const QString path =
        SettingsFileToRead(QDir::currentPath(), ExecutableFolder, UserConfigFolder);
    moreSettings = MoreSettings::read(MoreSettingsBeside(
        path.isEmpty() ? SettingsFileToWrite({}, ExecutableFolder, UserConfigFolder) : path));
    captureSettings = CaptureSettings::readFrom(moreSettings);
    loadUdpChoices();
    for (const auto& [key, pane] : timesChoices(*clientPage, *serverPage))
        pane->SetShowTimes(moreSettings.flag(key, false));
    for (const auto& [key, page] : encodingChoices(*clientPage, *serverPage))
        page->setEncoding(
            encodingNamed(moreSettings.value(key)).value_or(TextEncoding::Windows1251));
    if (path.isEmpty()) return;
    const SettingsRecord record = ReadSettingsFile(path);
    SettingsReadFrom = path;

    const ClientSettings& client = record.client;
    EditCliAdr->setText(text(client.address));
    EditCliPort->setText(text(client.port));
    EditCliFromPort->setText(text(client.fromPort));
    RadioGroupCliProto->SetItemIndex(client.protocol);
    clientPage->locEcho()->setChecked(client.locEcho);
    clientPage->sendCR()->setChecked(client.sendCR);
    clientPage->sendLF()->setChecked(client.sendLF);

    const ServerSettings& server = record.server;
    CBoxSrvAdr->setCurrentIndex(
        CBoxSrvAdr->findText(text(server.address), Qt::MatchExactly | Qt::MatchCaseSensitive));
    EditSrvPort->setText(text(server.port));
    RadioGroupSrvProto->SetItemIndex(server.protocol);
    serverPage->locEcho()->setChecked(server.locEcho);
    serverPage->sendCR()->setChecked(server.sendCR);
    serverPage->sendLF()->setChecked(server.sendLF);

    // TLS stays chosen only where an older copy has not changed the page since.
    if (client.protocol == 0 && moreSettings.flag(ClientTlsKey, false))
        RadioGroupCliProto->SetItemIndex(2);
    if (server.protocol == 0 && moreSettings.flag(ServerTlsKey, false))
        RadioGroupSrvProto->SetItemIndex(2);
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
    for (const auto& [key, page] : encodingChoices(client, server))
        if (page->encoding() != TextEncoding::Windows1251 || !settings.value(key).isEmpty())
            settings.setValue(key, encodingName(page->encoding()));
}

// Replaced whole (a new file renamed into place), beside the settings file.
static void writeMoreSettings(const MoreSettings& settings, const QString& settingsPath)
{
    const QString more = MoreSettingsBeside(settingsPath);
    if (!settings.isEmpty() || QFileInfo::exists(more)) settings.write(more);
}

void TForm1::KeepMoreSettings()
{
    const QString path = SettingsFileToWrite(SettingsReadFrom, ExecutableFolder, UserConfigFolder);
    // A failure here shows as the write's own reason just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    recordPaneChoices(moreSettings, *clientPage, *serverPage);
    writeMoreSettings(moreSettings, path);
}

void TForm1::SaveSettings()
{
    SettingsRecord record;
    record.client = {
        bytes(EditCliAdr->text()),          bytes(EditCliPort->text()),
        bytes(EditCliFromPort->text()),     indexForOlderCopies(RadioGroupCliProto->ItemIndex()),
        clientPage->locEcho()->isChecked(), clientPage->sendCR()->isChecked(),
        clientPage->sendLF()->isChecked()};
    record.server = {bytes(CBoxSrvAdr->currentText()),
                     bytes(EditSrvPort->text()),
                     indexForOlderCopies(RadioGroupSrvProto->ItemIndex()),
                     serverPage->locEcho()->isChecked(),
                     serverPage->sendCR()->isChecked(),
                     serverPage->sendLF()->isChecked()};
    QDir::setCurrent(ExecutableFolder);
    const QString path = SettingsFileToWrite(SettingsReadFrom, ExecutableFolder, UserConfigFolder);
    // A failure here shows as the write's own reason just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteSettingsFile(path, record);
    // The TLS flags go with the protocols of Orvanel.ini, written only now.
    keepChoice(moreSettings, ClientTlsKey, RadioGroupCliProto->ItemIndex() == 2);
    keepChoice(moreSettings, ServerTlsKey, RadioGroupSrvProto->ItemIndex() == 2);
    recordPaneChoices(moreSettings, *clientPage, *serverPage);
    writeMoreSettings(moreSettings, path);
}
