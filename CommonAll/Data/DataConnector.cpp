#include "DataConnector.h"

#include "DataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

ServerType serverTypeFromSetting(const QString& setting)
{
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

DataConnector::DataConnector(ServerType type, QString remoteConninfo)
    : m_type(type), m_conninfo(std::move(remoteConninfo))
{
    if (m_type == ServerType::Internet)
        throw DataError(DataError::EngineError,
                        QStringLiteral("The internet server is not supported; choose LOCAL or REMOTE."));
}

bool DataConnector::checkRights(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("rtest.tst"));
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write("rights test", 11) == 11;
    f.close();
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
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString DataConnector::schemaForFolder(const QString& folder)
{
    QString name = QFileInfo(practiceFolder(folder)).fileName().toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    if (name.isEmpty() || name[0].isDigit())
        name.prepend(QStringLiteral("p_"));
    return name;
}

std::unique_ptr<Connection> DataConnector::tryRoot(const QString& rootPath, bool& missingRights)
{
    missingRights = false;
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, QStringLiteral("shared"), true);
    if (!QFileInfo(rootPath).isDir() || !checkRights(rootPath)) {
        missingRights = QFileInfo(rootPath).isDir();
        return nullptr;
    }
    return Connection::openSqlite(QDir(rootPath).filePath(SharedDatabaseFile), true);
}

std::unique_ptr<Connection> DataConnector::connectRoot(QString& rootPath, ConnectorUi& ui)
{
    rootPath = normalizePath(rootPath);
    for (;;) {
        ui.status(m_type == ServerType::Remote ? QStringLiteral("Looking for remote server...")
                                               : QStringLiteral("Connecting to local server..."));
        bool missingRights = false;
        std::unique_ptr<Connection> c;
        try {
            c = tryRoot(rootPath, missingRights);
        } catch (const DataError&) {
            c.reset();
        }
        if (c) {
            ui.status(QStringLiteral("Connecting."));
            return c;
        }
        DataNotFoundPrompt prompt(rootPath, missingRights);
        switch (ui.dataNotFound(prompt)) {
        case DataNotFoundPrompt::Outcome::Retry:
            break;
        case DataNotFoundPrompt::Outcome::ChangeData:
            if (auto chosen = ui.chooseRootFolder(rootPath))
                rootPath = normalizePath(*chosen);
            break;
        case DataNotFoundPrompt::Outcome::Cancel:
            return nullptr;
        }
    }
}

std::unique_ptr<Connection> DataConnector::openPractice(const QString& folder, bool create)
{
    const QString dir = practiceFolder(folder);
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, schemaForFolder(dir), create);
    if (create)
        QDir().mkpath(dir);
    return Connection::openSqlite(QDir(dir).filePath(PracticeDatabaseFile), create);
}

bool DataConnector::practiceExists(const QString& folder)
{
    const QString dir = practiceFolder(folder);
    if (m_type == ServerType::Local)
        return QFileInfo::exists(QDir(dir).filePath(PracticeDatabaseFile));
    try {
        auto c = Connection::openPostgres(m_conninfo, schemaForFolder(dir), false);
        return c->hasTable(QStringLiteral("KVOPT"));
    } catch (const DataError&) {
        return false;
    }
}
