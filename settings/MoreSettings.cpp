#include "settings/MoreSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {
// A value may hold any character: a line end or a backslash is escaped.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}
} // namespace

MoreSettings MoreSettings::parse(const QByteArray& contents)
{
    MoreSettings settings;
    for (const QByteArray& raw : contents.split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) continue;
        settings.values[line.left(equals).trimmed()] = unescaped(QStringView(line).mid(equals + 1));
    }
    return settings;
}

QByteArray MoreSettings::format() const
{
    QByteArray out;
    for (const auto& [key, value] : values)
        out += key.toUtf8() + '=' + escaped(value).toUtf8() + '\n';
    return out;
}

MoreSettings MoreSettings::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

void MoreSettings::write(const QString& path) const
{
    QSaveFile file(path);
    const QByteArray contents = format();
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QString MoreSettings::value(const QString& key, const QString& fallback) const
{
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

void MoreSettings::setValue(const QString& key, const QString& value)
{
    values[key] = value;
}

bool MoreSettings::flag(const QString& key, bool fallback) const
{
    const QString text = value(key);
    return text == u"1" ? true : text == u"0" ? false : fallback;
}

void MoreSettings::setFlag(const QString& key, bool on)
{
    setValue(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

qint64 MoreSettings::number(const QString& key, qint64 fallback) const
{
    bool ok = false;
    const qint64 n = value(key).toLongLong(&ok);
    return ok ? n : fallback;
}

void MoreSettings::setNumber(const QString& key, qint64 n)
{
    setValue(key, QString::number(n));
}

QString moreSettingsBeside(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absolutePath() + u'/' + MoreSettingsFileName;
}
