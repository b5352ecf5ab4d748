// "OrvanelMore.ini": the settings that "Orvanel.ini" has no line for (the
// captures, TLS, what each pane shows), kept in a file of their own beside
// it so that the six lines stay exactly what older copies read. One
// "key=value" line each, UTF-8; keys are "Group/Name". Keys this copy does
// not know are kept and written back, so a newer copy's choices survive.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>

inline const QString MoreSettingsFileName = QStringLiteral("OrvanelMore.ini");

class MoreSettings
{
public:
    // Any bytes: lines without "=" are skipped; a later key wins.
    static MoreSettings parse(const QByteArray& contents);
    QByteArray format() const;

    // Nothing read (and no error) when the file is missing or unreadable: the
    // defaults hold then.
    static MoreSettings read(const QString& path);
    // Replaces the file once the new one is whole; throws std::runtime_error
    // with the system's reason, as the settings file's write does.
    void write(const QString& path) const;

    bool isEmpty() const { return values.empty(); }
    QString value(const QString& key, const QString& fallback = {}) const;
    void setValue(const QString& key, const QString& value);
    bool flag(const QString& key, bool fallback) const;
    void setFlag(const QString& key, bool on);
    qint64 number(const QString& key, qint64 fallback) const;
    void setNumber(const QString& key, qint64 n);

private:
    std::map<QString, QString> values;
};

// The file of the same folder as the settings file at path.
QString moreSettingsBeside(const QString& settingsPath);
