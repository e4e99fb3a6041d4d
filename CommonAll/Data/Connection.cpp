#include "Connection.h"

#include "Clock.h"
#include "DataError.h"
#include "ProcedureRegistry.h"
#include "RecordLock.h"

#include <QFileInfo>

namespace {
const QString catalogTable = QStringLiteral("TMCATALOG");
}

std::unique_ptr<Connection> Connection::openSqlite(const QString& databaseFile, bool create)
{
    auto engine = openSqliteEngine(databaseFile, create);
    const QString scope = QStringLiteral("sqlite:") + QFileInfo(databaseFile).absoluteFilePath();
    return std::unique_ptr<Connection>(new Connection(std::move(engine), scope));
}

std::unique_ptr<Connection> Connection::openPostgres(const QString& conninfo, const QString& schema, bool create)
{
    auto engine = openPostgresEngine(conninfo, schema, create);
    const QString scope = QStringLiteral("pg:") + engine->location();
    return std::unique_ptr<Connection>(new Connection(std::move(engine), scope));
}

Connection::Connection(std::unique_ptr<Engine> engine, QString scope)
    : m_engine(std::move(engine)), m_scope(std::move(scope)), m_procedures(std::make_unique<ProcedureRegistry>())
{
    registerSystemProcedures(*m_procedures);
    if (ProcedureInstaller install = practiceProcedureInstaller())
        install(*m_procedures);
}

Connection::~Connection()
{
    RecordLocks::releaseAll(*this);
    m_cache.clear();
    if (m_depth > 0) {
        try { m_engine->rollback(); } catch (...) {}
    }
}

QDateTime Connection::stampNow() const
{
    if (m_clock)
        return m_clock->wallNow();
    static const SystemClock systemClock;
    return systemClock.wallNow();
}

QDateTime Connection::now() const
{
    if (m_clock)
        return m_clock->now();
    static const SystemClock systemClock;
    return systemClock.now();
}

void Connection::setUserCode(const QString& user)
{
    m_user = user;
    m_engine->setAuditUser(user);
}

void Connection::ensureCatalog()
{
    if (m_catalogLoaded)
        return;
    if (!m_engine->tableExists(catalogTable)) {
        m_engine->exec(m_engine->translate(QStringLiteral(
            "CREATE TABLE TMCATALOG ([Table Name] VARCHAR(40) PRIMARY KEY, [Definition] TEXT NOT NULL)")));
    }
    auto st = prepare(QStringLiteral("SELECT [Table Name], [Definition] FROM TMCATALOG"));
    while (st->next()) {
        auto def = std::make_shared<const TableDef>(TableDef::fromJson(st->value(1, FieldType::Memo).toString().toUtf8()));
        m_defs.insert(def->name.toUpper(), def);
    }
    m_catalogLoaded = true;
}

bool Connection::hasTable(const QString& tableOrFile)
{
    ensureCatalog();
    return m_defs.contains(tableNameFromFile(tableOrFile));
}

void Connection::forgetCatalog()
{
    // Read again on next use: a rolled-back transaction may have created or dropped tables.
    m_defs.clear();
    m_catalogLoaded = false;
    m_cache.clear();
    m_catalogChangedInTransaction = false;
}

std::shared_ptr<const TableDef> Connection::tableDefPtr(const QString& tableOrFile)
{
    ensureCatalog();
    const QString name = tableNameFromFile(tableOrFile);
    const auto it = m_defs.constFind(name);
    if (it == m_defs.constEnd())
        throw DataError(DataError::UnknownTable, QStringLiteral("Table %1 does not exist in %2.").arg(name, location()));
    return *it;
}

QStringList Connection::tableNames()
{
    ensureCatalog();
    QStringList names = m_defs.keys();
    names.sort();
    return names;
}

void Connection::createTable(const TableDef& given)
{
    TableDef def = given;
    def.name = def.name.toUpper();
    def.validate();
    ensureCatalog();
    if (m_defs.contains(def.name))
        throw DataError(DataError::EngineError, QStringLiteral("Table %1 already exists.").arg(def.name));

    Transaction tx(*this);
    m_engine->exec(m_engine->createTableSql(def));
    for (const IndexDef& ix : def.indexes) {
        QStringList cols;
        for (const IndexPart& part : ix.parts())
            cols << m_engine->indexPartSql(def, part) + (ix.descending ? QStringLiteral(" DESC") : QString());
        // Non-unique keys end in the row id so that every key is distinct and the order total;
        // SQLite indexes carry the row id already.
        if (!ix.unique && m_engine->kind() == EngineKind::Postgres)
            cols << (ix.descending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        m_engine->exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                           .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                m_engine->physicalIndexName(def.name, ix.name), def.name,
                                cols.join(QStringLiteral(", "))));
    }
    auto st = prepare(QStringLiteral("INSERT INTO TMCATALOG ([Table Name], [Definition]) VALUES (?, ?)"));
    st->bind(0, def.name);
    st->bind(1, QString::fromUtf8(def.toJson()));
    st->next();
    tx.commit();
    m_defs.insert(def.name, std::make_shared<const TableDef>(def));
    if (m_depth > 0)
        m_catalogChangedInTransaction = true;
}

void Connection::dropTable(const QString& table)
{
    const QString name = tableNameFromFile(table);
    tableDef(name);
    Transaction tx(*this);
    m_engine->exec(QStringLiteral("DROP TABLE %1").arg(name));
    auto st = prepare(QStringLiteral("DELETE FROM TMCATALOG WHERE [Table Name] = ?"));
    st->bind(0, name);
    st->next();
    tx.commit();
    m_defs.remove(name);
    m_cache.clear();
    if (m_depth > 0)
        m_catalogChangedInTransaction = true;
}

void Connection::updateTableDef(const TableDef& def)
{
    ensureCatalog();
    def.validate();
    auto st = prepare(QStringLiteral("UPDATE TMCATALOG SET [Definition] = ? WHERE [Table Name] = ?"));
    st->bind(0, QString::fromUtf8(def.toJson()));
    st->bind(1, def.name.toUpper());
    st->next();
    m_defs.insert(def.name.toUpper(), std::make_shared<const TableDef>(def));
    m_cache.clear();
    if (m_depth > 0)
        m_catalogChangedInTransaction = true;
}

Statement& Connection::cached(const QString& sql)
{
    Statement& st = *shared(sql);
    st.reset();
    return st;
}

std::shared_ptr<Statement> Connection::shared(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        if (m_cache.size() > 500)
            m_cache.clear();
        it = m_cache.insert(sql, std::shared_ptr<Statement>(prepare(sql)));
    }
    return *it;
}

std::unique_ptr<Statement> Connection::prepare(const QString& sql)
{
    return m_engine->prepare(m_engine->translate(sql));
}

void Connection::execDirect(const QString& sql) { m_engine->exec(m_engine->translate(sql)); }

void Connection::begin()
{
    if (m_depth == 0) {
        m_engine->begin();
        m_rollbackOnly = false;
    } else {
        m_engine->exec(QStringLiteral("SAVEPOINT tm_sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw DataError(DataError::BadState, QStringLiteral("Commit without a transaction."));
    if (m_depth == 1) {
        try {
            m_engine->commit();
        } catch (...) {
            m_depth = 0;
            m_engine->rollback();
            if (m_catalogChangedInTransaction)
                forgetCatalog();
            throw;
        }
        m_catalogChangedInTransaction = false;
    } else {
        m_engine->exec(QStringLiteral("RELEASE SAVEPOINT tm_sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        m_engine->rollback();
    } else {
        m_engine->exec(QStringLiteral("ROLLBACK TO SAVEPOINT tm_sp%1; RELEASE SAVEPOINT tm_sp%1").arg(m_depth));
    }
    if (m_catalogChangedInTransaction)
        forgetCatalog();
}

ProcedureRegistry& Connection::procedures() { return *m_procedures; }
