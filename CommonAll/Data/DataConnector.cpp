/*
 * Maps the server-type setting to and from its enum, fills the data-not-found prompt's details,
 * and normalizes practice paths: slashes as separators, database file names cut back to their
 * folder, and the folder's name turned into a PostgreSQL schema name.
 */
#include "DataConnector.h"

#include "DataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

ServerType serverTypeFromSetting(const QString& setting)
{
    // Trimmed and upper-cased, so " local " gives Local; an empty value throws.
    const QString s = setting.trimmed().toUpper();
    if (s == u"REMOTE")
        return ServerType::Remote;
    if (s == u"LOCAL")
        return ServerType::Local;
    if (s == u"AIS")
        return ServerType::Internet;
    throw DataError(DataError::EngineError, QStringLiteral("Server type has not been specified"));
}

QString serverTypeSetting(ServerType type)
{
    switch (type) {
    case ServerType::Remote: return QStringLiteral("REMOTE");
    case ServerType::Local: return QStringLiteral("LOCAL");
    case ServerType::Internet: return QStringLiteral("AIS");
    }
    return {};
}

DataNotFoundPrompt::DataNotFoundPrompt(const QString& path, bool missingRights)
{
    if (missingRights)
        m_details = QStringLiteral("You do not have rights to ") + path + QStringLiteral(".");
}

bool DataConnector::checkRights(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("rtest.tst"));
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write("rights test", 11) == 11;
    f.close();
    // True only when the open, the full 11-byte write and the removal all succeed; the removal is
    // tried even after a short write.
    return QFile::remove(probe) && written;
}

QString DataConnector::normalizePath(const QString& path)
{
    QString p = path.trimmed();
    p.replace(u'\\', u'/');
    return p;
}

QString DataConnector::practiceFolder(const QString& path)
{
    QString p = normalizePath(path);
    for (const QString& file : {QStringLiteral("kvddf.add"), PracticeDatabaseFile}) {
        if (p.endsWith(u'/' + file, Qt::CaseInsensitive))
            return p.left(p.size() - file.size() - 1);
    }
    // Trailing slashes go, except a lone "/" that names the root.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString DataConnector::schemaForFolder(const QString& folder)
{
    QString name = QFileInfo(practiceFolder(folder)).fileName().toLower();
    // "/data/1st Clinic" gives "1st_clinic", which starts with a digit and becomes "p_1st_clinic";
    // an empty name becomes "p_".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    if (name.isEmpty() || name[0].isDigit())
        name.prepend(QStringLiteral("p_"));
    return name;
}
