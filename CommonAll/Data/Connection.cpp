/*
 * Wraps one engine with the layer's own bookkeeping. A catalog table TMCATALOG holds each table's
 * definition as JSON, and it is loaded lazily into m_defs under upper-case names. Prepared
 * statements are cached under their SQL text, and a transaction depth turns nested begins into
 * savepoints. createTable, dropTable and updateTableDef write the catalog row and the in-memory
 * map together. When such a change happens inside an open transaction it is flagged, so that a
 * rollback discards m_defs and the statement cache and they are read again on next use.
 */
#include "Connection.h"

#include "Clock.h"
#include "DataError.h"
#include "ProcedureRegistry.h"
#include "RecordLock.h"

#include <QFileInfo>

namespace {
const QString catalogTable = QStringLiteral("TMCATALOG");
}

// The scope uses the absolute path, so connections that reach one file by different relative paths
// share one scope and one set of lock keys.
std::unique_ptr<Connection> Connection::openSqlite(const QString& databaseFile, bool create, bool readOnly)
{
    auto engine = openSqliteEngine(databaseFile, create, readOnly);
    const QString scope = QStringLiteral("sqlite:") + QFileInfo(databaseFile).absoluteFilePath();
    return std::unique_ptr<Connection>(new Connection(std::move(engine), scope));
}

std::unique_ptr<Connection> Connection::openPostgres(const QString& conninfo, const QString& schema, bool create,
                                                     bool readOnly)
{
    auto engine = openPostgresEngine(conninfo, schema, create, readOnly);
    const QString scope = QStringLiteral("pg:") + engine->location();
    return std::unique_ptr<Connection>(new Connection(std::move(engine), scope));
}

Connection::Connection(std::unique_ptr<Engine> engine, QString scope)
    : m_engine(std::move(engine)), m_scope(std::move(scope)), m_procedures(std::make_unique<ProcedureRegistry>())
{
    // System procedures go in first; a practice installer, when one is set, adds its own to the
    // same registry afterwards.
    registerSystemProcedures(*m_procedures);
    if (ProcedureInstaller install = practiceProcedureInstaller())
        install(*m_procedures);
}

Connection::~Connection()
{
    // Record locks are released while the engine is still open; an unfinished transaction is then
    // rolled back, with any error swallowed because a destructor must not throw.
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
    // Reading never creates the catalog: a database without one simply has no tables of ours, and
    // looking at a file must not change it. The first table made creates it.
    m_catalogLoaded = true;
    if (!m_engine->tableExists(catalogTable))
        return;
    // Cleared while reading: if a query or a definition's JSON fails, the exception leaves the
    // catalog unloaded and the next call reads it again, overwriting entries already inserted.
    m_catalogLoaded = false;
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
    // Cached statements may refer to tables that no longer exist, so they go too.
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
    // The shared pointer keeps the definition alive for its holder even after the map entry is
    // replaced or cleared.
    return *it;
}

QStringList Connection::integrityProblems()
{
    QStringList problems;
    // Runs one check query, binding param to its only placeholder when given; each row whose first
    // column is not "ok" is a problem, and a DataError becomes one problem line prefixed with
    // what.
    auto collect = [&](const QString& sql, const QString& what, const QString& param = {}) {
        try {
            auto st = prepare(sql);
            if (!param.isEmpty())
                st->bind(0, param);
            while (st->next()) {
                const QString line = st->value(0, FieldType::Memo).toString();
                if (line != u"ok")
                    problems << line;
            }
        } catch (const DataError& e) {
            problems << (what.isEmpty() ? e.text() : what + QStringLiteral(": ") + e.text());
        }
    };
    if (kind() == EngineKind::Sqlite) {
        collect(QStringLiteral("PRAGMA integrity_check(100)"), QString());
        // The engine writes whole pages only; a file that ends inside one was cut short, even when
        // the lost bytes were free space the check above does not read.
        auto st = prepare(QStringLiteral("PRAGMA page_size"));
        const qint64 page = st->next() ? st->value(0, FieldType::Integer).toInt() : 0;
        const qint64 size = QFileInfo(location()).size();
        // With 4096-byte pages, a 40960-byte file passes, while a 40000-byte file leaves 3136
        // bytes over and is reported; no answer to page_size gives 0 and skips this test.
        if (page > 0 && size % page != 0)
            problems << QStringLiteral("the file is %1 bytes long, not a whole number of %2-byte pages: it was cut short")
                            .arg(size)
                            .arg(page);
        return problems;
    }

    auto scalarText = [&](const QString& sql) {
        auto st = prepare(sql);
        return st->next() ? st->value(0, FieldType::Memo).toString() : QString();
    };
    // The checking functions, called by the schema they live in: a practice's own schema may be
    // dropped (with an extension installed into it) while another workstation checks.
    const QString amcheckSql = QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                                              "WHERE e.extname = 'amcheck'");
    QString amcheckSchema = scalarText(amcheckSql);
    // Installation is tried only outside a transaction, because in PostgreSQL a failed statement
    // aborts the whole open transaction.
    if (amcheckSchema.isEmpty() && m_depth == 0) {
        // They come with the server; installing them needs the rights to. The shared public schema
        // outlives every practice; a server without one gets them in the practice's schema.
        const QString readOnly = scalarText(QStringLiteral("SELECT current_setting('default_transaction_read_only')"));
        // Read-only is lifted for the attempt and its previous setting is put back afterwards; any
        // value other than on comes back as off.
        m_engine->exec(QStringLiteral("SET default_transaction_read_only TO off"));
        // The public schema is tried first, then the connection's default schema; the first that
        // succeeds ends the loop.
        for (const QString& create : {QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck SCHEMA public"),
                                      QStringLiteral("CREATE EXTENSION IF NOT EXISTS amcheck")}) {
            try {
                m_engine->exec(create);
                break;
            } catch (const DataError&) {
                // Another workstation installing at the same moment, or no rights: looked up below.
            }
        }
        m_engine->exec(readOnly == u"on" ? QStringLiteral("SET default_transaction_read_only TO on") : QStringLiteral("SET default_transaction_read_only TO off"));
        amcheckSchema = scalarText(amcheckSql);
    }
    const bool amcheck = !amcheckSchema.isEmpty();
    QList<std::pair<QString, QString>> tables;   // table, its first index (or empty)
    {
        // One row per table and index, or one row with no index for a table without any; the
        // ordering keeps each table's rows together, and indexes of any method but btree come back
        // with an empty name and are not checked.
        auto st = prepare(QStringLiteral(
            "SELECT c.relname, i.indexrelid::regclass::text, am.amname FROM pg_class c "
            "LEFT JOIN pg_index i ON i.indrelid = c.oid "
            "LEFT JOIN pg_class ic ON ic.oid = i.indexrelid LEFT JOIN pg_am am ON am.oid = ic.relam "
            "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' ORDER BY 1, 2"));
        while (st->next())
            tables.append({st->value(0, FieldType::Memo).toString(),
                           st->value(2, FieldType::Memo).toString() == u"btree" ? st->value(1, FieldType::Memo).toString()
                                                                                 : QString()});
    }
    QString lastTable;
    for (const auto& [table, index] : tables) {
        // The table is scanned once, on its first row, however many index rows follow.
        if (table != lastTable) {
            // Every heap page read: a damaged page fails here.
            collect(QStringLiteral("SELECT 'ok' FROM (SELECT count(*) FROM %1) n").arg(quoteIdent(table)),
                    QStringLiteral("table %1").arg(table));
            lastTable = table;
        }
        // The index name is bound as a parameter and cast to regclass; only the schema name is
        // spliced into the SQL, quoted.
        if (!index.isEmpty() && amcheck)
            collect(QStringLiteral("SELECT 'ok' FROM (SELECT %1.bt_index_check(CAST(? AS regclass), true)) n").arg(quoteIdent(amcheckSchema)),
                    QStringLiteral("index %1").arg(index), index);
    }
    return problems;
}

bool Connection::holdsAnyTable()
{
    // Asks the engine's own list of tables, not TMCATALOG, so foreign tables count too.
    auto st = prepare(kind() == EngineKind::Sqlite
                          ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' LIMIT 1")
                          : QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() LIMIT 1"));
    return st->next();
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

    // Everything below, including a first TMCATALOG, is created under one guard: if any statement
    // throws, the guard rolls back, as a savepoint when an outer transaction is open, and m_defs
    // is left untouched.
    Transaction tx(*this);
    if (!m_engine->tableExists(catalogTable)) {
        m_engine->exec(m_engine->translate(QStringLiteral(
            "CREATE TABLE TMCATALOG ([Table Name] VARCHAR(40) PRIMARY KEY, [Definition] TEXT NOT NULL)")));
    }
    m_engine->exec(m_engine->createTableSql(def));
    for (const IndexDef& ix : def.indexes) {
        QStringList cols;
        for (const IndexPart& part : ix.parts())
            cols << m_engine->indexPartSql(def, part) + (ix.descending ? QStringLiteral(" DESC") : QString());
        // Non-unique keys end in the row id so that every key is distinct and the order total;
        // SQLite indexes carry the row id already.
        if (!ix.unique && m_engine->kind() == EngineKind::Postgres)
            cols << (ix.descending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        // A non-unique descending index on parts A and B gets "A DESC, B DESC, rowid DESC" on
        // PostgreSQL; a unique one gets only its parts.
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
    // Inside an outer transaction the commit only released a savepoint; the flag makes a later
    // rollback reread the catalog, since the table may then never have existed.
    if (m_depth > 0)
        m_catalogChangedInTransaction = true;
}

void Connection::dropTable(const QString& table)
{
    const QString name = tableNameFromFile(table);
    // Throws UnknownTable before anything is changed when the table is not in the catalog.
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
    // The returned reference is owned by the cache alone and stays valid only until the cache is
    // next cleared, by overflow, a catalog change or a drop.
    Statement& st = *shared(sql);
    st.reset();
    return st;
}

std::shared_ptr<Statement> Connection::shared(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Past 500 entries the whole cache is emptied rather than trimmed; holders of a shared
        // pointer keep their statement.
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
    // Savepoints are named by the depth before the increment: the first nested begin makes tm_sp1,
    // the next tm_sp2.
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
    // Only the outermost commit reaches the engine. If it fails, the depth drops to 0 before the
    // engine rollback, so the Transaction guard's own rollback afterwards finds no transaction and
    // does nothing.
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
        // At depth 2 this releases tm_sp1, the savepoint the matching begin created.
        m_engine->exec(QStringLiteral("RELEASE SAVEPOINT tm_sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    // Decremented first so the name matches begin's: rolling back from depth 2 leaves depth 1 and
    // undoes, then releases, tm_sp1.
    --m_depth;
    if (m_depth == 0) {
        m_engine->rollback();
    } else {
        m_engine->exec(QStringLiteral("ROLLBACK TO SAVEPOINT tm_sp%1; RELEASE SAVEPOINT tm_sp%1").arg(m_depth));
    }
    // Any rollback, even of a savepoint, rereads the catalog when a schema change was made in the
    // transaction.
    if (m_catalogChangedInTransaction)
        forgetCatalog();
}

ProcedureRegistry& Connection::procedures() { return *m_procedures; }
