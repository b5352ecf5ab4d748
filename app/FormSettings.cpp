// The window's side of "Orvanel.ini": which control each field comes from
// and goes to. Read from the current directory at start-up, written into the
// executable's directory at shut-down; an installed program, whose directory
// cannot be written, reads and writes it in the user's configuration folder.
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
const QString FileName = QStringLiteral("Orvanel.ini");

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
    const QString folder = SettingsFolder(ExecutableFolder, UserConfigFolder);
    const QDir from = folder == ExecutableFolder ? QDir::current() : QDir(folder);
    const QString path = from.filePath(FileName);
    if (!QFileInfo::exists(path)) return;
    const SettingsRecord record = ReadSettingsFile(path);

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
    const QString folder = SettingsFolder(ExecutableFolder, UserConfigFolder);
    // A failure here shows as the write's own reason just below.
    if (folder != ExecutableFolder) QDir().mkpath(folder);
    WriteSettingsFile(QDir(folder).filePath(FileName), record);
}
