// The window's side of "Orvanel.ini": which control each field comes from
// and goes to. Where it is read and written is SettingsLocation's business.
#include "Cp1251.h"
#include "RadioGroup.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {
QByteArray bytes(const QString& text)
{
    return Cp1251::encode(text);
}

QString text(const QByteArray& bytes)
{
    return Cp1251::decode(bytes);
}
} // namespace

void TForm1::LoadSettings()
{
    const QString path =
        SettingsFileToRead(QDir::currentPath(), ExecutableFolder, UserConfigFolder);
    if (path.isEmpty()) return;
    const SettingsRecord record = ReadSettingsFile(path);
    SettingsReadFrom = path;

    const ClientSettings& client = record.client;
    EditCliAdr->setText(text(client.address));
    EditCliPort->setText(text(client.port));
    EditCliFromPort->setText(text(client.fromPort));
    RadioGroupCliProto->SetItemIndex(client.protocol);
    ChBoxCliLocEcho->setChecked(client.locEcho);
    ChBoxCliCR->setChecked(client.sendCR);
    ChBoxCliLF->setChecked(client.sendLF);

    const ServerSettings& server = record.server;
    CBoxSrvAdr->setCurrentIndex(
        CBoxSrvAdr->findText(text(server.address), Qt::MatchExactly | Qt::MatchCaseSensitive));
    EditSrvPort->setText(text(server.port));
    RadioGroupSrvProto->SetItemIndex(server.protocol);
    ChBoxSrvLocEcho->setChecked(server.locEcho);
    ChBoxSrvCR->setChecked(server.sendCR);
    ChBoxSrvLF->setChecked(server.sendLF);
}

void TForm1::SaveSettings()
{
    SettingsRecord record;
    record.client = {bytes(EditCliAdr->text()),      bytes(EditCliPort->text()),
                     bytes(EditCliFromPort->text()), RadioGroupCliProto->ItemIndex(),
                     ChBoxCliLocEcho->isChecked(),   ChBoxCliCR->isChecked(),
                     ChBoxCliLF->isChecked()};
    record.server = {bytes(CBoxSrvAdr->currentText()), bytes(EditSrvPort->text()),
                     RadioGroupSrvProto->ItemIndex(),  ChBoxSrvLocEcho->isChecked(),
                     ChBoxSrvCR->isChecked(),          ChBoxSrvLF->isChecked()};
    QDir::setCurrent(ExecutableFolder);
    const QString path = SettingsFileToWrite(SettingsReadFrom, ExecutableFolder, UserConfigFolder);
    // A failure here shows as the write's own reason just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteSettingsFile(path, record);
}
