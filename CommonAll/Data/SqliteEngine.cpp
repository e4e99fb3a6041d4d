#include "DataError.h"
#include "Engine.h"
#include "EngineCommon.h"

#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <sqlite3.h>
#include <cerrno>
#include <unistd.h>

using namespace engine_detail;

namespace {

// Callers tell a damaged or foreign file and a refused access apart from other failures by the code.
int errorCode(int sqliteCode)
{
    // Only the low byte, the primary result code, is looked at, so extended codes such as a
    // unique-constraint failure map like their primary. For SQLITE_CANTOPEN, errno tells a refused
    // access from other causes; openSqliteEngine clears errno before opening so that a stale value
    // does not count.
    switch (sqliteCode & 0xff) {
    case SQLITE_CONSTRAINT: return DataError::ConstraintViolation;
    case SQLITE_NOTADB: return DataError::NotADatabase;
    case SQLITE_CORRUPT: return DataError::DamagedDatabase;
    case SQLITE_PERM: case SQLITE_AUTH: case SQLITE_READONLY: return DataError::NoPermission;
    case SQLITE_CANTOPEN: return errno == EACCES || errno == EPERM ? DataError::NoPermission : DataError::EngineError;
    default: return DataError::EngineError;
    }
}

// Reads the extended code and message before throwing, while they still describe the failing call;
// a non-empty context goes in front, as in "Binding parameter 2: " followed by SQLite's text.
[[noreturn]] void fail(sqlite3* db, const QString& context)
{
    const int code = sqlite3_extended_errcode(db);
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    throw DataError(errorCode(code), text);
}

// Kinds of declared column type, recovered from a column's declaration text, used by value(c) when
// the caller names no FieldType.
enum class Decl { Unknown, Text, Integer, Double, Money, Logical, Date, Time, TimeStamp, Binary };

// Matches the upper-cased declaration in order, so the names columnSql writes come back as their
// kind: CHAR(40) gives Text, SMALLINT gives Integer through INT, and CURDOUBLE gives Double
// through DOUB. A null declaration, as for an expression column, or any other name gives Unknown.
Decl declFromType(const char* t)
{
    if (!t)
        return Decl::Unknown;
    const QByteArray d = QByteArray(t).toUpper();
    if (d.startsWith("CHAR") || d.startsWith("VARCHAR") || d == "TEXT")
        return Decl::Text;
    if (d == "LOGICAL")
        return Decl::Logical;
    if (d == "MONEY")
        return Decl::Money;
    if (d == "DATE")
        return Decl::Date;
    if (d == "TIME")
        return Decl::Time;
    if (d == "TIMESTAMP")
        return Decl::TimeStamp;
    if (d.contains("DOUB") || d == "REAL")
        return Decl::Double;
    if (d.contains("INT"))
        return Decl::Integer;
    if (d == "BLOB")
        return Decl::Binary;
    return Decl::Unknown;
}

// Owns one prepared statement and finalizes it when destroyed; m_text gets one slot per parameter,
// sized when the statement is made.
class SqliteStatement final : public Statement
{
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt)
        : m_db(db), m_stmt(stmt), m_text(std::size_t(sqlite3_bind_parameter_count(stmt)))
    {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }

    // Parameters are 0-based here and 1-based in SQLite, so index 0 binds ?1; an index at or past
    // the parameter count throws BadArguments before SQLite is touched.
    void bind(int index, const Value& v, bool exactText) override
    {
        const int i = index + 1;
        if (index < 0 || std::size_t(index) >= m_text.size())
            throw DataError(DataError::BadArguments, QStringLiteral("Parameter %1 is out of range.").arg(i));
        int rc = SQLITE_OK;
        const Value::Storage& s = v.storage();
        // The empty value, the empty string included, binds as NULL unless exactText is set and
        // the value is a string, in which case '' itself is bound.
        if (exactText && v.isString() && v.isEmpty()) {
            rc = sqlite3_bind_text(m_stmt, i, "", 0, SQLITE_STATIC);
        } else if (v.isEmpty()) {
            rc = sqlite3_bind_null(m_stmt, i);
        } else if (auto b = std::get_if<bool>(&s)) {
            rc = sqlite3_bind_int(m_stmt, i, *b ? 1 : 0);
        } else if (auto n = std::get_if<std::int64_t>(&s)) {
            rc = sqlite3_bind_int64(m_stmt, i, *n);
        } else if (auto d = std::get_if<double>(&s)) {
            rc = sqlite3_bind_double(m_stmt, i, *d);
        } else if (auto c = std::get_if<Currency>(&s)) {
            // Money binds as a double; dates and times bind as text that SQLite copies
            // (SQLITE_TRANSIENT), because the local buffer dies at the end of its branch.
            rc = sqlite3_bind_double(m_stmt, i, c->toDouble());
        } else if (auto t = std::get_if<QString>(&s)) {
            // The UTF-8 text stays with the statement until the next binding of this parameter.
            QByteArray& keep = m_text[std::size_t(index)];
            keep = t->toUtf8();
            rc = sqlite3_bind_text(m_stmt, i, keep.constData(), int(keep.size()), SQLITE_STATIC);
        } else if (auto dt = std::get_if<QDate>(&s)) {
            const QByteArray u = formatDate(*dt).toLatin1();
            rc = sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (auto tm = std::get_if<QTime>(&s)) {
            const QByteArray u = formatTime(*tm).toLatin1();
            rc = sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (auto ts = std::get_if<QDateTime>(&s)) {
            const QByteArray u = formatTimestamp(*ts).toLatin1();
            rc = sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (auto by = std::get_if<QByteArray>(&s)) {
            rc = sqlite3_bind_blob(m_stmt, i, by->constData(), int(by->size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(m_db, QStringLiteral("Binding parameter %1").arg(i));
    }

    // Returns true with a row ready to read and false when the statement is done; any other result
    // resets the statement, so it can run again, and then throws with SQLite's message.
    bool next() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const QString sql = QString::fromUtf8(sqlite3_sql(m_stmt));
        sqlite3_reset(m_stmt);
        fail(m_db, QString());
        Q_UNUSED(sql);
    }

    int columnCount() override { return sqlite3_column_count(m_stmt); }
    QString columnName(int c) override { return QString::fromUtf8(sqlite3_column_name(m_stmt, c)); }
    bool isNull(int c) override { return sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }

    // Char, Memo and the date and time types read through text, so a null column comes back empty.
    // The other types check for null first. Money accepts whatever SQLite stored (integer ticks,
    // text or a float), and Logical is true for any non-zero integer.
    Value value(int c, FieldType type) override
    {
        // Text is asked for directly: a null column gives no text.
        switch (type) {
        case FieldType::Char: case FieldType::Memo: return text(c);
        case FieldType::Date: return date(c);
        case FieldType::Time: return time(c);
        case FieldType::TimeStamp: return timestamp(c);
        default: break;
        }
        const int t = sqlite3_column_type(m_stmt, c);
        if (t == SQLITE_NULL)
            return {};
        switch (type) {
        case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc:
            return std::int64_t(sqlite3_column_int64(m_stmt, c));
        case FieldType::Double: case FieldType::CurDouble: return sqlite3_column_double(m_stmt, c);
        case FieldType::Money: return money(c, t);
        case FieldType::Logical: return sqlite3_column_int64(m_stmt, c) != 0;
        case FieldType::Binary: return blob(c);
        default: return {};
        }
    }

    // With no FieldType, the declared type decides. An INTEGER declaration holding a non-integer
    // value, or an Unknown declaration, falls through to SQLite's storage class, with text as the
    // last choice; a count(*) column has no declaration and so comes back as an int64.
    Value value(int c) override
    {
        const int t = sqlite3_column_type(m_stmt, c);
        if (t == SQLITE_NULL)
            return {};
        switch (decl(c)) {
        case Decl::Text: return text(c);
        case Decl::Integer: if (t == SQLITE_INTEGER) return std::int64_t(sqlite3_column_int64(m_stmt, c)); break;
        case Decl::Double: return sqlite3_column_double(m_stmt, c);
        case Decl::Money: return money(c, t);
        case Decl::Logical: return sqlite3_column_int64(m_stmt, c) != 0;
        case Decl::Date: return date(c);
        case Decl::Time: return time(c);
        case Decl::TimeStamp: return timestamp(c);
        case Decl::Binary: return blob(c);
        case Decl::Unknown: break;
        }
        switch (t) {
        case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(m_stmt, c));
        case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, c);
        case SQLITE_BLOB: return blob(c);
        default: return text(c);
        }
    }

    // Goes by storage class alone and ignores the declaration, so a MONEY column stored as integer
    // ticks comes back as a plain int64 rather than a Currency.
    Value rawValue(int c) override
    {
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(m_stmt, c));
        case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, c);
        case SQLITE_BLOB: return blob(c);
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
            return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, c));
        }
        }
    }

    QByteArrayView textView(int c) override
    {
        // Text from SQLite ends with a zero byte, so its length needs no second call.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        // The view points into SQLite's own buffer and holds only until the statement steps again
        // or is reset.
        return p ? QByteArrayView(p, qsizetype(std::strlen(p))) : QByteArrayView();
    }
    double doubleView(int c) override { return sqlite3_column_double(m_stmt, c); }

    void reset() override
    {
        // Bindings are cleared too, so a statement taken from a connection's cache starts with
        // every parameter NULL.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        // The engine may prepare the statement again before the next run (after a change of the
        // schema): its columns' declared types are looked at afresh then.
        m_decls.clear();
    }

    // Counts the rows changed by the connection's most recent INSERT, UPDATE or DELETE, which need
    // not be this statement's.
    std::int64_t affectedRows() override { return sqlite3_changes64(m_db); }

private:
    // A column's declared type, worked out once per run of the statement rather than for every
    // row read.
    Decl decl(int c)
    {
        // The cache is sized on the first lookup after each reset; a column index past that size
        // is looked up every time without being stored.
        if (m_decls.empty())
            m_decls.assign(std::size_t(sqlite3_column_count(m_stmt)), std::nullopt);
        if (std::size_t(c) >= m_decls.size())
            return declFromType(sqlite3_column_decltype(m_stmt, c));
        std::optional<Decl>& d = m_decls[std::size_t(c)];
        if (!d)
            d = declFromType(sqlite3_column_decltype(m_stmt, c));
        return *d;
    }

    // Empty text reads as the empty value, the same as a null column.
    Value text(int c)
    {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        if (!p)
            return {};
        const int n = sqlite3_column_bytes(m_stmt, c);
        if (n == 0)
            return {};
        return QString::fromUtf8(p, n);
    }
    // Integer storage is taken as Currency units as they are; text is parsed, and text that does
    // not parse gives a default Currency; any other storage goes through fromDouble.
    Value money(int c, int t)
    {
        if (t == SQLITE_INTEGER)
            return Currency::fromUnits(sqlite3_column_int64(m_stmt, c));
        if (t == SQLITE_TEXT)
            return Currency::parse(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c))))
                .value_or(Currency());
        return Currency::fromDouble(sqlite3_column_double(m_stmt, c));
    }
    Value date(int c)
    {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        // A null column has no text and gives the empty value; otherwise the ISO text is parsed at
        // its stored byte length.
        return p ? parseIsoDate(p, sqlite3_column_bytes(m_stmt, c)) : Value();
    }
    Value time(int c)
    {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return p ? parseIsoTime(p, sqlite3_column_bytes(m_stmt, c)) : Value();
    }
    Value timestamp(int c)
    {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return p ? parseIsoTimestamp(p, sqlite3_column_bytes(m_stmt, c)) : Value();
    }
    Value blob(int c)
    {
        const char* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
        // A zero-length blob has a null pointer and length 0, which gives an empty QByteArray.
        return QByteArray(p, sqlite3_column_bytes(m_stmt, c));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    // One entry per result column, left empty until the first decl() call of a run.
    std::vector<std::optional<Decl>> m_decls;
    // Each text parameter's UTF-8 bytes, bound with SQLITE_STATIC and so kept until the next bind
    // of that index.
    std::vector<QByteArray> m_text;
};

// Owns the connection; destruction closes the lock file descriptor if one was opened, then the
// connection.
class SqliteEngine final : public Engine
{
public:
    SqliteEngine(sqlite3* db, QString file) : m_db(db), m_file(std::move(file)) {}
    ~SqliteEngine() override
    {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        sqlite3_close_v2(m_db);
    }

    // The journal mode is part of the file: set when a database is made, left alone otherwise, so
    // opening a file that may not be ours writes nothing into it.
    void init(bool create)
    {
        // Reading the schema is the first touch of the file: a foreign or damaged one fails here.
        auto probe = prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        probe->next();
        probe.reset();
        exec(create ? QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;")
                    : QStringLiteral("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"));
        // Another connection's lock is waited on for up to 15 seconds before a statement fails as
        // busy.
        sqlite3_busy_timeout(m_db, 15000);
        // tm_user answers the audit user, and tm_audit_on(table) answers 1 unless triggers were
        // turned off for that table, so trigger SQL consults this engine's state; both get this
        // object as user data.
        sqlite3_create_function_v2(m_db, "tm_user", 0, SQLITE_UTF8, this, &userFunction, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "tm_audit_on", 1, SQLITE_UTF8, this, &auditOnFunction, nullptr, nullptr,
                                   nullptr);
    }

    EngineKind kind() const override { return EngineKind::Sqlite; }
    QString location() const override { return m_file; }
    // The program's dialect is SQLite's own, so SQL passes unchanged.
    QString translate(const QString& sql) const override { return sql; }

    std::unique_ptr<Statement> prepare(const QString& sql) override
    {
        const QByteArray u = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, as cached
        // statements are.
        if (sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            fail(m_db, QString());
        // Text holding only blanks or comments prepares with SQLITE_OK to a null statement, which
        // is turned into an error here.
        if (!stmt)
            throw DataError(DataError::EngineError, QStringLiteral("Empty SQL statement."));
        return std::make_unique<SqliteStatement>(m_db, stmt);
    }

    // Runs one or more statements separated by semicolons with no rows returned; SQLite's own
    // error text, when it gives one, is preferred and then freed.
    void exec(const QString& sql) override
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
            sqlite3_free(err);
            throw DataError(errorCode(sqlite3_extended_errcode(m_db)), text);
        }
    }

    // IMMEDIATE takes the write lock at once, so a conflicting writer waits on the busy timeout
    // here rather than failing at its first write inside the transaction.
    void begin() override { exec(QStringLiteral("BEGIN IMMEDIATE")); }
    void commit() override { exec(QStringLiteral("COMMIT")); }
    void rollback() override
    {
        // Autocommit on means no transaction is open, never begun or already ended by SQLite after
        // an error; ROLLBACK would fail then, so it is skipped.
        if (!sqlite3_get_autocommit(m_db))
            exec(QStringLiteral("ROLLBACK"));
    }

    // SQLite has no server, so the machine's own clock is answered.
    QDateTime serverTime() override { return QDateTime::currentDateTime(); }
    std::int64_t lastInsertRowid() override { return sqlite3_last_insert_rowid(m_db); }

    // Writes the declared type names that declFromType reads back, e.g. a Char of size 40 becomes
    // the quoted name, CHAR(40), then NOT NULL and DEFAULT when set. AutoInc returns early as
    // INTEGER PRIMARY KEY AUTOINCREMENT, which makes it the rowid, and takes no NOT NULL or
    // default.
    QString columnSql(const FieldDef& f) const override
    {
        QString type;
        switch (f.type) {
        case FieldType::Char: type = QStringLiteral("CHAR(%1)").arg(f.size); break;
        case FieldType::Memo: type = QStringLiteral("TEXT"); break;
        case FieldType::Integer: type = QStringLiteral("INTEGER"); break;
        case FieldType::Short: type = QStringLiteral("SMALLINT"); break;
        case FieldType::AutoInc: return quoteIdent(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Double: type = QStringLiteral("DOUBLE"); break;
        case FieldType::CurDouble: type = QStringLiteral("CURDOUBLE"); break;
        case FieldType::Money: type = QStringLiteral("MONEY"); break;
        case FieldType::Logical: type = QStringLiteral("LOGICAL"); break;
        case FieldType::Date: type = QStringLiteral("DATE"); break;
        case FieldType::Time: type = QStringLiteral("TIME"); break;
        case FieldType::TimeStamp: type = QStringLiteral("TIMESTAMP"); break;
        case FieldType::Binary: type = QStringLiteral("BLOB"); break;
        }
        QString sql = quoteIdent(f.name) + u' ' + type;
        if (f.notNull)
            sql += QStringLiteral(" NOT NULL");
        if (!f.defaultValue.isNull())
            sql += QStringLiteral(" DEFAULT ") + literalSql(f.defaultValue, f.type, false);
        return sql;
    }

    QString createTableSql(const TableDef& def) const override
    {
        QStringList cols;
        for (const FieldDef& f : def.fields)
            cols << columnSql(f);
        // The table name goes in unquoted; TableDef::validate rejects names containing quotes or
        // blanks.
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(def.name, cols.join(QStringLiteral(", ")));
    }

    // One field term keys on the column itself. Several terms, or any literal, join their text
    // forms: Char fields are padded to their width with printf('%!-Ns') and other fields are cast
    // to text, with null as ''. For NAME+'X' over a CHAR(5) NAME this gives printf('%!-5s', NAME)
    // || the literal X. The result is wrapped in COALESCE with '' or, for a lone numeric or
    // logical field, 0.
    QString indexPartSql(const TableDef& def, const IndexPart& part) const override
    {
        QString expr;
        bool text = true;
        if (part.terms.size() == 1 && !part.terms[0].literal) {
            const FieldDef* f = def.field(part.terms[0].text);
            expr = quoteIdent(f->name);
            text = !isNumberType(f->type) && f->type != FieldType::Logical;
        } else {
            QStringList pieces;
            for (const IndexTerm& t : part.terms) {
                if (t.literal) {
                    pieces << literalSql(t.text, FieldType::Char, false);
                    continue;
                }
                const FieldDef* f = def.field(t.text);
                pieces << (f->type == FieldType::Char
                               ? QStringLiteral("printf('%!-%1s', %2)").arg(f->size).arg(quoteIdent(f->name))
                               : QStringLiteral("COALESCE(CAST(%1 AS TEXT), '')").arg(quoteIdent(f->name)));
            }
            expr = pieces.join(QStringLiteral(" || "));
        }
        if (part.upper)
            expr = QStringLiteral("UPPER(%1)").arg(expr);
        return QStringLiteral("COALESCE(%1, %2)").arg(expr, text ? QStringLiteral("''") : QStringLiteral("0"));
    }

    QString physicalIndexName(const QString& table, const QString& tag) const override
    {
        // Joins the upper-cased table and tag with $: table Cases and tag Id give CASES$ID,
        // quoted.
        return quoteIdent(table.toUpper() + u'$' + tag.toUpper());
    }

    bool tableExists(const QString& table) override
    {
        // COLLATE NOCASE finds the table whatever the case of the name asked for.
        auto st = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        st->bind(0, table);
        return st->next();
    }

    // A row lock is a one-byte write lock at offset key in the lock file; tryLock does not wait
    // and answers false when another holder has that byte.
    bool tryLock(std::int64_t key) override { return lockByte(key, F_WRLCK); }
    void unlock(std::int64_t key) override { lockByte(key, F_UNLCK); }

    // Kept as UTF-8 so that tm_user returns it without converting on every call.
    void setAuditUser(const QString& user) override { m_auditUser = user.toUtf8(); }
    // Names are upper-cased so that the set matches whatever case trigger SQL passes to
    // tm_audit_on.
    void setTriggersEnabled(const QString& table, bool enabled) override
    {
        if (enabled)
            m_triggersOff.remove(table.toUpper());
        else
            m_triggersOff.insert(table.toUpper());
    }
    bool triggersEnabled(const QString& table) const override { return !m_triggersOff.contains(table.toUpper()); }

private:
    // Opens the .locks file beside the database on first use and keeps it open. F_OFD_SETLK ties
    // each lock to this open file description rather than to the process, so two engines in one
    // process conflict with each other, and closing another descriptor of the file does not drop
    // these locks.
    bool lockByte(std::int64_t key, short type)
    {
        if (m_lockFd < 0) {
            m_lockFd = ::open((m_file + QStringLiteral(".locks")).toLocal8Bit().constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_lockFd < 0)
                throw DataError(DataError::EngineError,
                                QStringLiteral("Cannot open the lock file beside %1.").arg(m_file));
        }
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = key;
        fl.l_len = 1;
        return ::fcntl(m_lockFd, F_OFD_SETLK, &fl) == 0;
    }

    static void userFunction(sqlite3_context* ctx, int, sqlite3_value**)
    {
        auto* self = static_cast<SqliteEngine*>(sqlite3_user_data(ctx));
        // SQLITE_TRANSIENT copies the text, so a later setAuditUser cannot change a result already
        // handed back.
        sqlite3_result_text(ctx, self->m_auditUser.constData(), int(self->m_auditUser.size()), SQLITE_TRANSIENT);
    }
    static void auditOnFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<SqliteEngine*>(sqlite3_user_data(ctx));
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        // A null argument is read as an empty table name, which is never in the set.
        sqlite3_result_int(ctx, self->triggersEnabled(QString::fromUtf8(t ? t : "")) ? 1 : 0);
    }

    sqlite3* m_db;
    QString m_file;
    int m_lockFd = -1;
    QByteArray m_auditUser;
    QSet<QString> m_triggersOff;
};

} // namespace

namespace {

// A writer killed in the middle of a transaction in rollback-journal mode (a practice being
// created, before it switches to WAL) leaves a hot journal beside the file. A read-only connection
// cannot roll it back and refuses every read ("attempt to write a readonly database"), so a look
// at the file would report it damaged or unwritable. Rolling it back is the engine's own recovery
// and puts the file back as it was before that transaction, so it is done first, when allowed.
void rollBackHotJournal(const QString& databaseFile)
{
    const QFileInfo journal(databaseFile + QStringLiteral("-journal"));
    // Nothing is touched unless a non-empty journal exists and both the file and its directory are
    // writable, since the rollback rewrites the file and removes the journal.
    if (!journal.exists() || journal.size() == 0 || !QFileInfo(databaseFile).isWritable()
        || !QFileInfo(journal.absolutePath()).isWritable())
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 15000);
        // The first read of the schema rolls the hot journal back.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // Closing a null handle does nothing, so this runs whether or not the open succeeded; any
    // failure here is left for the real open to report.
    sqlite3_close_v2(db);
}

} // namespace

std::unique_ptr<Engine> openSqliteEngine(const QString& databaseFile, bool create, bool readOnly)
{
    // Refuses a missing file unless create is set, so a wrong path cannot silently make an empty
    // database.
    if (!create && !QFileInfo::exists(databaseFile))
        throw DataError(DataError::EngineError, QStringLiteral("The database %1 does not exist.").arg(databaseFile));
    if (readOnly)
        rollBackHotJournal(databaseFile);
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0))
                    | SQLITE_OPEN_NOMUTEX;
    // Cleared so that errorCode's EACCES and EPERM test sees only what this open sets.
    errno = 0;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        // A null handle means SQLite could not allocate one, reported as out of memory.
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DataError(errorCode(code), QStringLiteral("Cannot open %1: %2").arg(databaseFile, text));
    }
    auto engine = std::make_unique<SqliteEngine>(db, databaseFile);
    engine->init(create && !readOnly);
    return engine;
}
