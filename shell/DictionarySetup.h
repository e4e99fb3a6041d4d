#pragma once

#include "SchemaTable.h"

#include <QList>
#include <QString>
#include <utility>

class Connection;
class Settings;

// The practice's dictionary objects that come with every new practice: its properties, the fixed
// users and groups, and their rights on the tables of the master table list.
//
// Every object is recorded in the practice's dictionary table KVDDR. On PostgreSQL the groups and
// users are also real roles of the server (shared by the installation's practices, made once) and
// the rights real grants on the practice's schema and tables; SQLite has no users, so there the
// record is all there is.
class DictionarySetup
{
public:
    explicit DictionarySetup(Connection& c) : m_c(c) {}

    static QString tableName() { return QStringLiteral("KVDDR"); }
    static TableDef tableDef();

    // The dictionary properties of a new practice, in order.
    static QList<std::pair<QString, QString>> properties(const QString& folder);

    // Each step throws DataError on failure.
    void setProperties(const QString& folder);
    void createUsers(Settings& settings);
    void grantRights(const SchemaTables& schema);

    // One property, set or replaced (the program's own marks on a practice); empty when not set.
    void setProperty(const QString& name, const QString& value);
    QString property(const QString& name);

    // The recorded objects of a kind ("PROPERTY", "GROUP", "USER", "GRANT"): name and target.
    QList<std::pair<QString, QString>> recorded(const QString& kind);

private:
    void ensureTable();
    void record(const QString& kind, const QString& name, const QString& target, const QString& value);
    void grant(const QString& rights, const QString& table, const QString& group);
    void execRole(const QString& sql);
    bool postgres() const;

    Connection& m_c;
};
