/*
 * Reads and writes the last-used server settings in an INI file, opening a new QSettings for each
 * call, which writes its changes back when destroyed.
 */
#include "LastConnection.h"

#include <QDir>
#include <QSettings>

LastConnection::LastConnection(const QString& folder) : m_path(QDir(folder).filePath(fileName())) {}

QString LastConnection::type() const
{
    return QSettings(m_path, QSettings::IniFormat).value(QStringLiteral("Connection/Type")).toString();
}

void LastConnection::setType(ServerType type)
{
    QSettings file(m_path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Connection/Type"), serverTypeSetting(type));
}

QString LastConnection::conninfo() const
{
    const QString value = QSettings(m_path, QSettings::IniFormat).value(QStringLiteral("Connection/Conninfo")).toString();
    // A blank or whitespace-only value falls back to the default conninfo.
    return value.trimmed().isEmpty() ? defaultConninfo() : value;
}
