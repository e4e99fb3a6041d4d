/*
 * Implements the data layer's engine and statement interfaces on a PostgreSQL server through
 * libpq. openPostgresEngine connects and wraps the connection in a PgEngine that owns it, and init
 * then fixes the session settings and points search_path at the practice schema. The engine
 * rewrites the layer's SQL, turning [names] into quoted identifiers and ? into $n parameters. It
 * prepares named server-side statements and returns PgStatement objects. These bind parameters as
 * text (bytes as binary), run lazily on first use, and decode text results into Values. Every
 * failing server call ends in fail, which maps the server's state to a DataError kind; statements
 * keep the engine's connection pointer, so they must not outlive the engine.
 */
#include "DataError.h"
#include "Engine.h"
#include "EngineCommon.h"

#include <QSet>
#include <libpq-fe.h>
#include <vector>

using namespace engine_detail;

namespace {

// Type identities of the server's built-in types that the layer reads.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25,
    Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
    TimeOid = 1083, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700,
};

// Prefers the result's own message and falls back to the connection's message when res is null or
// its message is empty.
QString serverMessage(PGconn* conn, const PGresult* res)
{
    QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text;
}

// Checks the connection first, so a lost link is reported as ConnectionLost whatever state the
// result carries. Otherwise the SQLSTATE picks the kind: class 23 (integrity constraint
// violations) becomes ConstraintViolation, and anything unrecognised becomes EngineError.
[[noreturn]] void fail(PGconn* conn, const PGresult* res)
{
    const QString text = serverMessage(conn, res);
    if (PQstatus(conn) == CONNECTION_BAD)
        throw DataError(DataError::ConnectionLost,
                        QStringLiteral("The connection to the database server was lost: %1").arg(text));
    // With no result there is no state, so the empty array matches none of the tests below and
    // ends as EngineError.
    const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    if (state.startsWith("23"))
        throw DataError(DataError::ConstraintViolation, text);
    if (state == "42501" || state == "25006")   // insufficient privilege; write in a read-only session
        throw DataError(DataError::NoPermission, text);
    if (state == "XX001" || state == "XX002")   // data or index corrupted
        throw DataError(DataError::DamagedDatabase, text);
    throw DataError(DataError::EngineError, text);
}

// Owns one PGresult and clears it once. It is move-only so two owners never clear the same result;
// default-built and moved-from objects hold null, which PQclear ignores.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(PGresult* r) : m_r(r) {}
    PgResult(const PgResult&) = delete;
    PgResult(PgResult&& o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    // Swapping hands the old result to the source object, which clears it when it is destroyed.
    PgResult& operator=(PgResult&& o) noexcept { std::swap(m_r, o.m_r); return *this; }
    ~PgResult() { PQclear(m_r); }
    PGresult* get() const { return m_r; }
    void clear() { PQclear(m_r); m_r = nullptr; }

private:
    PGresult* m_r = nullptr;
};

// Runs SQL without parameters; PQexec accepts several semicolon-separated commands. On any status
// other than command-ok or rows-returned, fail throws while r still owns the failed result, so it
// is cleared during unwinding.
PgResult run(PGconn* conn, const char* sql)
{
    PgResult r(PQexec(conn, sql));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(conn, r.get());
    return r;
}

// One named server-side prepared statement. Each parameter slot has text bytes, a null flag and a
// binary flag, and all slots start null. The query runs on first need, and its result stays until
// reset.
class PgStatement final : public Statement
{
public:
    PgStatement(PGconn* conn, QByteArray name, int params)
        : m_conn(conn), m_name(std::move(name)), m_values(params), m_isNull(params, true), m_binary(params, 0)
    {}
    // DEALLOCATE is sent only on a live connection outside a failed transaction, where the server
    // would refuse it. Its result is discarded, so a failure here goes unreported.
    ~PgStatement() override
    {
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_INERROR)
            PQclear(PQexec(m_conn, ("DEALLOCATE " + m_name).constData()));
    }

    int parameterCount() const override { return int(m_values.size()); }

    // An empty Value of any kind binds as SQL null, except that exactText keeps an empty string as
    // ''. For example, an empty QString binds as '' with exactText true and as null with it false.
    void bind(int index, const Value& v, bool exactText) override
    {
        if (index < 0 || index >= int(m_values.size()))
            throw DataError(DataError::BadArguments, QStringLiteral("Parameter %1 is out of range.").arg(index + 1));
        // Cleared first so a slot that held bytes and is rebound to text is not sent as binary.
        m_binary[index] = 0;
        if (exactText && v.isString() && v.isEmpty()) {
            m_isNull[index] = false;
            m_values[index] = QByteArray("");
            return;
        }
        // For a null slot the old bytes stay in m_values, but execute passes a null pointer in
        // their place.
        m_isNull[index] = v.isEmpty();
        if (v.isEmpty())
            return;
        const Value::Storage& s = v.storage();
        // Everything but bytes is sent as text in the server's input form. Booleans go as t/f and
        // doubles with 17 significant digits so they round-trip exactly. Dates, times and
        // timestamps go through the shared ISO formatters.
        if (auto b = std::get_if<bool>(&s))
            m_values[index] = *b ? "t" : "f";
        else if (auto n = std::get_if<std::int64_t>(&s))
            m_values[index] = QByteArray::number(qlonglong(*n));
        else if (auto d = std::get_if<double>(&s))
            m_values[index] = QByteArray::number(*d, 'g', 17);
        else if (auto c = std::get_if<Currency>(&s))
            m_values[index] = c->toString().toLatin1();
        else if (auto t = std::get_if<QString>(&s))
            m_values[index] = t->toUtf8();
        else if (auto dt = std::get_if<QDate>(&s))
            m_values[index] = formatDate(*dt).toLatin1();
        else if (auto tm = std::get_if<QTime>(&s))
            m_values[index] = formatTime(*tm).toLatin1();
        else if (auto ts = std::get_if<QDateTime>(&s))
            m_values[index] = formatTimestamp(*ts).toLatin1();
        else if (auto by = std::get_if<QByteArray>(&s)) {
            // Raw bytes go with the binary format flag, so the server takes them as they are
            // rather than parsing an escaped text form.
            m_values[index] = *by;
            m_binary[index] = 1;
        }
    }

    // The first call runs the query and sets the row to -1, and each call then advances one row.
    // With two rows the calls return true, true, then false; they also return false when there is
    // no result.
    bool next() override
    {
        if (!m_executed) {
            execute();
            m_executed = true;
            m_row = -1;
        }
        if (!m_result.get())
            return false;
        return ++m_row < PQntuples(m_result.get());
    }

    // Reading column metadata runs the query if it has not run yet, so this works before the first
    // next.
    int columnCount() override { ensure(); return m_result.get() ? PQnfields(m_result.get()) : 0; }
    QString columnName(int c) override { ensure(); return QString::fromUtf8(PQfname(m_result.get(), c)); }
    // This and the readers below use the current m_row, so they belong after next has returned
    // true.
    bool isNull(int c) override { return PQgetisnull(m_result.get(), m_row, c); }

    // Decodes libpq's text form by the caller's field type. Integer types go through strtoll, and
    // Money that does not parse gives a default Currency.
    Value value(int c, FieldType type) override
    {
        PGresult* r = m_result.get();
        if (PQgetisnull(r, m_row, c))
            return {};
        const char* p = PQgetvalue(r, m_row, c);
        const int n = PQgetlength(r, m_row, c);
        switch (type) {
        // libpq ends every value with a NUL and text holds none: made from the pointer, the
        // string is built in place rather than copied into the value (a scan reads many).
        case FieldType::Char: case FieldType::Memo:
            return n == 0 ? Value() : Value(p);
        case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc:
            return std::int64_t(std::strtoll(p, nullptr, 10));
        case FieldType::Double: case FieldType::CurDouble: return std::strtod(p, nullptr);
        case FieldType::Money: return Currency::parse(QString::fromLatin1(p, n)).value_or(Currency());
        // The server's text form of a boolean is t or f.
        case FieldType::Logical: return p[0] == 't';
        case FieldType::Date: return parseIsoDate(p, n);
        case FieldType::Time: return parseIsoTime(p, n);
        case FieldType::TimeStamp: return parseIsoTimestamp(p, n);
        // bytea arrives escaped in text results and is turned back into bytes here.
        case FieldType::Binary: return unescapeBytea(p);
        }
        return {};
    }

    // Without a field type, the column's server type chooses the decoding. Numeric tries Currency
    // first and falls back to a double when the text does not parse as one. Every type not listed
    // reads as Char text.
    Value value(int c) override
    {
        PGresult* r = m_result.get();
        if (PQgetisnull(r, m_row, c))
            return {};
        switch (PQftype(r, c)) {
        case BoolOid: return value(c, FieldType::Logical);
        case ByteaOid: return value(c, FieldType::Binary);
        case Int2Oid: case Int4Oid: case Int8Oid: return value(c, FieldType::Integer);
        case Float4Oid: case Float8Oid: return value(c, FieldType::Double);
        case NumericOid: {
            const char* p = PQgetvalue(r, m_row, c);
            const int n = PQgetlength(r, m_row, c);
            if (auto cur = Currency::parse(QString::fromLatin1(p, n)))
                return *cur;
            return std::strtod(p, nullptr);
        }
        case DateOid: return value(c, FieldType::Date);
        case TimeOid: return value(c, FieldType::Time);
        case TimestampOid: case TimestamptzOid: return value(c, FieldType::TimeStamp);
        default: return value(c, FieldType::Char);
        }
    }

    // Gives the column's text exactly as the server sent it, with no type decoding.
    Value rawValue(int c) override
    {
        PGresult* r = m_result.get();
        if (PQgetisnull(r, m_row, c))
            return {};
        return QString::fromUtf8(PQgetvalue(r, m_row, c), PQgetlength(r, m_row, c));
    }

    // The view points into the result owned by m_result and stays valid only until reset or
    // destruction of the statement.
    QByteArrayView textView(int c) override
    {
        PGresult* r = m_result.get();
        if (PQgetisnull(r, m_row, c))
            return {};
        return QByteArrayView(PQgetvalue(r, m_row, c), PQgetlength(r, m_row, c));
    }
    // A null column reads as 0.0 here.
    double doubleView(int c) override
    {
        PGresult* r = m_result.get();
        return PQgetisnull(r, m_row, c) ? 0.0 : std::strtod(PQgetvalue(r, m_row, c), nullptr);
    }

    // Drops the result and marks every parameter null, so old bindings never carry into the next
    // run. The next next() then executes again with whatever has been bound since.
    void reset() override
    {
        m_result.clear();
        m_executed = false;
        m_row = -1;
        std::fill(m_isNull.begin(), m_isNull.end(), true);
    }

    // PQcmdTuples returns the count as text, which is empty for commands that report none, so
    // those read as 0.
    std::int64_t affectedRows() override
    {
        ensure();
        const char* n = m_result.get() ? PQcmdTuples(m_result.get()) : "";
        return n && *n ? std::strtoll(n, nullptr, 10) : 0;
    }

private:
    void ensure()
    {
        if (!m_executed) {
            execute();
            m_executed = true;
            m_row = -1;
        }
    }

    // Builds libpq's parallel arrays, giving a null pointer for each null parameter; the final 0
    // asks for text results, which the decoders expect. When execution fails, the caller's
    // m_executed stays false, so a later call runs the query again.
    void execute()
    {
        const int n = int(m_values.size());
        std::vector<const char*> values(n);
        std::vector<int> lengths(n);
        for (int i = 0; i < n; ++i) {
            values[i] = m_isNull[i] ? nullptr : m_values[i].constData();
            lengths[i] = int(m_values[i].size());
        }
        m_result = PgResult(PQexecPrepared(m_conn, m_name.constData(), n, values.data(), lengths.data(),
                                           m_binary.data(), 0));
        const ExecStatusType st = PQresultStatus(m_result.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            // Moving the failed result out leaves m_result empty and lets the local clear it as
            // fail throws.
            PgResult failed = std::move(m_result);
            fail(m_conn, failed.get());
        }
    }

    // PQunescapeBytea allocates its output, so the bytes are copied into a QByteArray and the
    // buffer is freed with PQfreemem.
    static QByteArray unescapeBytea(const char* p)
    {
        size_t len = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(len));
        PQfreemem(raw);
        return out;
    }

    PGconn* m_conn;
    QByteArray m_name;
    std::vector<QByteArray> m_values;
    std::vector<char> m_isNull;
    std::vector<int> m_binary;
    PgResult m_result;
    bool m_executed = false;
    int m_row = -1;
};

class PgEngine final : public Engine
{
public:
    PgEngine(PGconn* conn, QString schema, QString location)
        : m_conn(conn), m_schema(std::move(schema)), m_location(std::move(location))
    {}
    ~PgEngine() override { PQfinish(m_conn); }

    // Server notices are swallowed by an empty processor. The ISO, YMD DateStyle gives the form
    // the parseIso helpers read, and the session time zone is UTC. The schema must already exist
    // and be usable unless create is set; search_path then makes bare table names resolve inside
    // it.
    void init(bool create, bool readOnly)
    {
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
        run(m_conn, "SET client_min_messages TO warning; SET DateStyle TO ISO, YMD; SET TimeZone TO 'UTC'");
        if (readOnly)
            run(m_conn, "SET default_transaction_read_only TO on");
        // The schema name is spliced into the SQL text, where a parameter cannot go, so it is
        // quoted as an identifier.
        const QByteArray schema = quoteIdent(m_schema).toUtf8();
        if (create)
            run(m_conn, ("CREATE SCHEMA IF NOT EXISTS " + schema).constData());
        else if (!schemaExists())
            throw DataError(DataError::EngineError,
                            QStringLiteral("The practice schema %1 does not exist.").arg(m_schema));
        else if (!schemaUsable())
            // Without it every table of the schema looks absent: say so rather than "no practice".
            throw DataError(DataError::NoPermission,
                            QStringLiteral("permission denied for schema %1").arg(m_schema));
        run(m_conn, ("SET search_path TO " + schema).constData());
    }

    EngineKind kind() const override { return EngineKind::Postgres; }
    QString location() const override { return m_location; }

    // Scans once and copies text inside '...' or "..." untouched until the same quote closes it; a
    // doubled quote closes and reopens, which leaves the state right. Outside quotes, [name]
    // becomes a quoted identifier, an unmatched [ is copied as is, and each ? becomes $1, $2 and
    // so on in order. For example, a = ? AND b = '?' OR c = ? becomes a = $1 AND b = '?' OR c =
    // $2.
    QString translate(const QString& sql) const override
    {
        QString out;
        out.reserve(sql.size() + 16);
        int param = 0;
        QChar quote;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (!quote.isNull()) {
                out += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                out += c;
            } else if (c == u'[') {
                const qsizetype end = sql.indexOf(u']', i + 1);
                if (end < 0) {
                    out += c;
                    continue;
                }
                out += quoteIdent(sql.mid(i + 1, end - i - 1));
                i = end;
            } else if (c == u'?') {
                out += u'$' + QString::number(++param);
            } else {
                out += c;
            }
        }
        return out;
    }

    // Each name is tm_s plus a per-engine counter, so names are unique on this connection.
    // Describing the prepared statement yields the parameter count the server inferred, which
    // sizes the statement's bind slots.
    std::unique_ptr<Statement> prepare(const QString& sql) override
    {
        const QByteArray name = "tm_s" + QByteArray::number(++m_statementCounter);
        PgResult r(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), 0, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            fail(m_conn, r.get());
        PgResult d(PQdescribePrepared(m_conn, name.constData()));
        if (PQresultStatus(d.get()) != PGRES_COMMAND_OK)
            fail(m_conn, d.get());
        return std::make_unique<PgStatement>(m_conn, name, PQnparams(d.get()));
    }

    void exec(const QString& sql) override { run(m_conn, sql.toUtf8().constData()); }

    void begin() override { run(m_conn, "BEGIN"); }
    void commit() override { run(m_conn, "COMMIT"); }
    // Sent only on a live connection with a transaction open or failed. Its result and errors are
    // discarded, so this can run while another error is being handled.
    void rollback() override
    {
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    // LOCALTIMESTAMP is taken in the session's UTC zone with millisecond precision. It is rebuilt
    // from its date and time alone, dropping whatever time spec the parser attached.
    QDateTime serverTime() override
    {
        PgResult r = run(m_conn, "SELECT LOCALTIMESTAMP(3)");
        const QDateTime t = parseIsoTimestamp(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
        return QDateTime(t.date(), t.time());
    }

    // lastval returns the value most recently drawn from any sequence in this session, identity
    // columns included.
    std::int64_t lastInsertRowid() override
    {
        PgResult r = run(m_conn, "SELECT lastval()");
        return std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    }

    // Char and Memo use the C collation so text compares bytewise. AutoInc is always NOT NULL and
    // gets no DEFAULT, since the identity supplies its values.
    QString columnSql(const FieldDef& f) const override
    {
        QString type;
        switch (f.type) {
        case FieldType::Char: type = QStringLiteral("VARCHAR(%1) COLLATE \"C\"").arg(f.size); break;
        case FieldType::Memo: type = QStringLiteral("TEXT COLLATE \"C\""); break;
        case FieldType::Integer: type = QStringLiteral("INTEGER"); break;
        case FieldType::Short: type = QStringLiteral("SMALLINT"); break;
        case FieldType::AutoInc: type = QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY"); break;
        case FieldType::Double: type = QStringLiteral("DOUBLE PRECISION"); break;
        case FieldType::CurDouble: type = QStringLiteral("DOUBLE PRECISION"); break;
        case FieldType::Money: type = QStringLiteral("NUMERIC(19,4)"); break;
        case FieldType::Logical: type = QStringLiteral("BOOLEAN"); break;
        case FieldType::Date: type = QStringLiteral("DATE"); break;
        case FieldType::Time: type = QStringLiteral("TIME(3)"); break;
        case FieldType::TimeStamp: type = QStringLiteral("TIMESTAMP(3)"); break;
        case FieldType::Binary: type = QStringLiteral("BYTEA"); break;
        }
        QString sql = quoteIdent(f.name) + u' ' + type;
        if (f.notNull || f.type == FieldType::AutoInc)
            sql += QStringLiteral(" NOT NULL");
        if (!f.defaultValue.isNull() && f.type != FieldType::AutoInc)
            sql += QStringLiteral(" DEFAULT ") + literalSql(f.defaultValue, f.type, true);
        return sql;
    }

    QString createTableSql(const TableDef& def) const override
    {
        QStringList cols;
        // Every table gets this identity key ahead of its defined fields, and GENERATED ALWAYS
        // means inserts cannot supply it.
        cols << QStringLiteral("rowid BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        for (const FieldDef& f : def.fields)
            cols << columnSql(f);
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(def.name, cols.join(QStringLiteral(", ")));
    }

    // Each non-literal term must name a field of def. A lone field indexes the column itself, and
    // the outer COALESCE replaces its null with the type's empty value so nulls sort with empties.
    // Several terms or a literal concatenate text: Char fields are padded to their size and other
    // fields are cast, with null as ''. For example, Char(5) 'AB' followed by Integer 7 gives 'AB
    // 7'.
    QString indexPartSql(const TableDef& def, const IndexPart& part) const override
    {
        QString expr;
        QString empty = QStringLiteral("''");
        if (part.terms.size() == 1 && !part.terms[0].literal) {
            const FieldDef* f = def.field(part.terms[0].text);
            expr = quoteIdent(f->name);
            if (isNumberType(f->type))
                empty = QStringLiteral("0");
            else if (f->type == FieldType::Logical)
                empty = QStringLiteral("FALSE");
            else if (f->type == FieldType::Date)
                empty = QStringLiteral("'-infinity'::date");
            else if (f->type == FieldType::TimeStamp)
                empty = QStringLiteral("'-infinity'::timestamp");
            else if (f->type == FieldType::Time)
                empty = QStringLiteral("'00:00'::time");
        } else {
            QStringList pieces;
            for (const IndexTerm& t : part.terms) {
                if (t.literal) {
                    pieces << literalSql(t.text, FieldType::Char, true) + QStringLiteral("::text");
                    continue;
                }
                const FieldDef* f = def.field(t.text);
                pieces << (f->type == FieldType::Char
                               ? QStringLiteral("rpad(COALESCE(%1, ''), %2)").arg(quoteIdent(f->name)).arg(f->size)
                               : QStringLiteral("COALESCE(%1::text, '')").arg(quoteIdent(f->name)));
            }
            expr = QStringLiteral("(%1) COLLATE \"C\"").arg(pieces.join(QStringLiteral(" || ")));
        }
        if (part.upper)
            expr = QStringLiteral("UPPER(%1)").arg(expr);
        return QStringLiteral("COALESCE(%1, %2)").arg(expr, empty);
    }

    // Upper-cases both parts and joins them with $ as one quoted identifier, so table clients with
    // tag byname gives CLIENTS$BYNAME.
    QString physicalIndexName(const QString& table, const QString& tag) const override
    {
        return quoteIdent(table.toUpper() + u'$' + tag.toUpper());
    }

    bool tableExists(const QString& table) override
    {
        // Compared in lower case to match how the server folds the unquoted table names that
        // createTableSql writes.
        auto st = prepare(QStringLiteral(
            "SELECT 1 FROM information_schema.tables WHERE table_schema = $1 AND table_name = lower($2)"));
        st->bind(0, m_schema);
        st->bind(1, table);
        return st->next();
    }

    bool tryLock(std::int64_t key) override
    {
        // Takes a session-level advisory lock without waiting. It returns true when the lock was
        // obtained, and the lock holds until unlock or until the connection closes.
        PgResult r = run(m_conn, ("SELECT pg_try_advisory_lock(" + QByteArray::number(qlonglong(key)) + ")").constData());
        return PQgetvalue(r.get(), 0, 0)[0] == 't';
    }
    void unlock(std::int64_t key) override
    {
        // Only attempted on a live connection, and its result is discarded.
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, ("SELECT pg_advisory_unlock(" + QByteArray::number(qlonglong(key)) + ")").constData()));
    }

    void setAuditUser(const QString& user) override
    {
        // With false as the last argument, set_config keeps the setting for the whole session, not
        // just the current transaction. An empty user is sent as a single space.
        auto st = prepare(QStringLiteral("SELECT set_config('tollmark.user', $1, false)"));
        st->bind(0, user.isEmpty() ? QStringLiteral(" ") : user);
        st->next();
    }
    // The server-side switch is armed by the audit log's own switch row (AuditTriggers::recordSwitch).
    void setTriggersEnabled(const QString& table, bool enabled) override
    {
        // Only this engine's record of the switch changes here, keyed by the upper-cased table
        // name so case does not matter.
        if (enabled)
            m_triggersOff.remove(table.toUpper());
        else
            m_triggersOff.insert(table.toUpper());
    }
    bool triggersEnabled(const QString& table) const override { return !m_triggersOff.contains(table.toUpper()); }

private:
    // pg_namespace, not information_schema: the latter hides schemas the role may not use.
    bool schemaExists()
    {
        auto st = prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"));
        st->bind(0, m_schema);
        return st->next();
    }
    bool schemaUsable()
    {
        // With one argument, has_schema_privilege checks the current role's USAGE on the schema; a
        // missing row counts as not usable.
        auto st = prepare(QStringLiteral("SELECT has_schema_privilege($1, 'USAGE')"));
        st->bind(0, m_schema);
        return st->next() && st->value(0, FieldType::Logical).toBool();
    }

    PGconn* m_conn;
    QString m_schema;
    QString m_location;
    // Only ever grows, so statement names are never reused while the engine lives.
    quint64 m_statementCounter = 0;
    QSet<QString> m_triggersOff;
};

} // namespace

// Connects with the given libpq connection string. On failure it frees the connection and throws
// ConnectionLost with libpq's message. Once the engine exists it owns the connection, so if init
// throws, the engine's destruction closes the connection.
std::unique_ptr<Engine> openPostgresEngine(const QString& conninfo, const QString& schema, bool create, bool readOnly)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DataError(DataError::ConnectionLost, QStringLiteral("Cannot connect to the database server: %1").arg(text));
    }
    const QString location = QStringLiteral("%1:%2/%3 schema %4")
                                 .arg(QString::fromUtf8(PQhost(conn)), QString::fromUtf8(PQport(conn)),
                                      QString::fromUtf8(PQdb(conn)), schema);
    // The schema is lower-cased before any use, so the pg_namespace lookup, the quoted search_path
    // and tableExists all use the lower-case name.
    auto engine = std::make_unique<PgEngine>(conn, schema.toLower(), location);
    // create is ignored for a read-only open, which then only checks that the schema exists and is
    // usable.
    engine->init(create && !readOnly, readOnly);
    return engine;
}
