// Table layer against the raw engine: 100,000 appends in one transaction, 100,000 key seeks and a
// 100,000-row range scan, on SQLite and (when configured) PostgreSQL. The raw tables carry the same
// keys (case-insensitive chart number, upper-cased name) so that both sides give the engine the
// same work; the raw side reads every column of every row as the layer does.
#include "BenchSupport.h"
#include "TcpTable.h"

#include <QDate>
#include <algorithm>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

namespace {

// Appends write this many rows per iteration, the seek benchmarks look up this many keys, and the
// scan must return exactly this many rows.
constexpr int Rows = 100000;

TableDef benchDef(const QString& name)
{
    TableDef def;
    def.name = name;
    def.fields = {
        charField(QStringLiteral("Chart Number"), 8),       charField(QStringLiteral("Last Name"), 20),
        charField(QStringLiteral("First Name"), 15),        charField(QStringLiteral("City"), 20),
        charField(QStringLiteral("State"), 2),              charField(QStringLiteral("Zip Code"), 10),
        charField(QStringLiteral("Phone 1"), 13),           typedField(QStringLiteral("Date of Birth"), FieldType::Date),
        typedField(QStringLiteral("Patient Reference Balance"), FieldType::Double),
        typedField(QStringLiteral("Flag"), FieldType::Integer), typedField(QStringLiteral("Inactive"), FieldType::Logical),
        typedField(QStringLiteral("Date Modified"), FieldType::TimeStamp),
    };
    // These two indexes correspond to RAWPAT_CHART and RAWPAT_NAME in rawCreate, so that the layer
    // and the raw tables keep the same keys.
    def.indexes = {{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Chart Number)"), true, false},
                   {QStringLiteral("IDXNAME"), QStringLiteral("UPPER(Last Name);UPPER(First Name)"), false, false}};
    return def;
}

// The number is zero-padded to seven digits so that text order follows numeric order: chart(42)
// gives "C0000042". The keys are already upper-case, so the UPPER indexes leave them unchanged.
QString chart(int i) { return QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')); }
// There are only 5000 distinct last names, so rows i and i+5000 share a name; birth dates repeat
// every 25000 days.
QString lastName(int i) { return QStringLiteral("Name%1").arg(i % 5000); }
QDate birth(int i) { return QDate(1940, 1, 1).addDays(i % 25000); }

// What each row holds, bound the same way by the layer and the raw code.
struct RowValues {
    QByteArray chart, last, first, city, state, zip, phone, dob;
    double balance;
    int flag;
    bool inactive;
    QByteArray modified;
};
// The same values layerAppendRows sets on fields 0 to 10, plus a fixed Date Modified text that
// only the raw side binds. For row 44: balance 11.0, flag 2, inactive true because 44 % 11 == 0.
RowValues rowValues(int i)
{
    return {chart(i).toUtf8(), lastName(i).toUtf8(), QByteArrayLiteral("First"), QByteArrayLiteral("Springfield"),
            QByteArrayLiteral("IL"), QByteArrayLiteral("62701"), QByteArrayLiteral("(217)555-0100"),
            birth(i).toString(Qt::ISODate).toUtf8(), i * 0.25, i % 7, i % 11 == 0,
            QByteArrayLiteral("2026-12-12 09:30:00.000")};
}

// All count appends share one transaction that commits at the end, so the time measures each post
// rather than a commit per row.
void layerAppendRows(Connection& c, const QString& table, int from, int count)
{
    TcpTable t(c);
    t.setTableName(table);
    t.open();
    Transaction tx(c);
    for (int i = from; i < from + count; ++i) {
        t.append();
        // The field indexes follow the order of the fields in benchDef.
        t.field(0).setValue(chart(i));
        t.field(1).setValue(lastName(i));
        t.field(2).setValue(QStringLiteral("First"));
        t.field(3).setValue(QStringLiteral("Springfield"));
        t.field(4).setValue(QStringLiteral("IL"));
        t.field(5).setValue(QStringLiteral("62701"));
        t.field(6).setValue(QStringLiteral("(217)555-0100"));
        t.field(7).setValue(birth(i));
        t.field(8).setValue(i * 0.25);
        t.field(9).setValue(i % 7);
        t.field(10).setValue(i % 11 == 0);
        t.post();
    }
    tx.commit();
}

// ---- raw SQLite

struct RawSqlite {
    sqlite3* db = nullptr;
    explicit RawSqlite(const QString& file)
    {
        sqlite3_open(file.toUtf8().constData(), &db);
        // Lets the raw connection wait up to 10 s for a lock held by the layer's connection to the
        // same file, which prepareData keeps open while it builds RAWPAT.
        sqlite3_busy_timeout(db, 10000);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    }
    ~RawSqlite() { sqlite3_close(db); }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    }
};

// prepareData fills %1 with the engine's boolean type and %2 with its double type.
const char* rawCreate =
    "CREATE TABLE IF NOT EXISTS RAWPAT (\"Chart Number\" TEXT, \"Last Name\" TEXT, \"First Name\" TEXT, \"City\" TEXT, "
    "\"State\" TEXT, \"Zip Code\" TEXT, \"Phone 1\" TEXT, \"Date of Birth\" DATE, \"Patient Reference Balance\" %2, "
    "\"Flag\" INTEGER, \"Inactive\" %1, \"Date Modified\" TIMESTAMP); "
    "CREATE UNIQUE INDEX IF NOT EXISTS RAWPAT_CHART ON RAWPAT (UPPER(\"Chart Number\")); "
    "CREATE INDEX IF NOT EXISTS RAWPAT_NAME ON RAWPAT (UPPER(\"Last Name\"), UPPER(\"First Name\"));";

// SQLITE_STATIC means SQLite does not copy the text, so v must stay alive until the step that uses
// it; rawAppend keeps v in scope across the step and the reset.
void sqliteBind(sqlite3_stmt* st, const RowValues& v)
{
    sqlite3_bind_text(st, 1, v.chart.constData(), int(v.chart.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, v.last.constData(), int(v.last.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, v.first.constData(), int(v.first.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, v.city.constData(), int(v.city.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 5, v.state.constData(), int(v.state.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 6, v.zip.constData(), int(v.zip.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 7, v.phone.constData(), int(v.phone.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 8, v.dob.constData(), int(v.dob.size()), SQLITE_STATIC);
    sqlite3_bind_double(st, 9, v.balance);
    sqlite3_bind_int(st, 10, v.flag);
    // The bool binds as 0 or 1.
    sqlite3_bind_int(st, 11, v.inactive);
    sqlite3_bind_text(st, 12, v.modified.constData(), int(v.modified.size()), SQLITE_STATIC);
}

// Reads every column of the current row the way a program would keep it.
int sqliteReadRow(sqlite3_stmt* st)
{
    int sink = 0;
    // Columns 0 to 7 are the text fields up to Date of Birth, 8 is the balance, 9 Flag and 10
    // Inactive; for 11, Date Modified, only the byte length is added.
    for (int c = 0; c < 8; ++c) {
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                            sqlite3_column_bytes(st, c));
        sink += int(s.size());
    }
    sink += int(sqlite3_column_double(st, 8)) + sqlite3_column_int(st, 9) + sqlite3_column_int(st, 10);
    sink += sqlite3_column_bytes(st, 11);
    return sink;
}

// ---- raw PostgreSQL

struct RawPg {
    PGconn* conn;
    RawPg(const QString& conninfo, const QString& schema)
    {
        conn = PQconnectdb(conninfo.toUtf8().constData());
        // The search path makes rawpat and benchpat resolve in the benchmark's schema.
        exec(("SET search_path TO " + schema).toUtf8().constData());
    }
    ~RawPg() { PQfinish(conn); }
    void exec(const char* sql)
    {
        PGresult* r = PQexec(conn, sql);
        // A failure is printed to stderr and the benchmark carries on.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "raw PostgreSQL: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
    void prepare(const char* name, const char* sql) { PQclear(PQprepare(conn, name, sql, 0, nullptr)); }
};

// Reads a whole result the way sqliteReadRow reads one row: the text columns are converted,
// balance and flag are parsed, and Inactive counts as true when its text starts with 't'.
int pgReadRows(PGresult* r)
{
    int sink = 0;
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < 8; ++c)
            sink += int(QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)).size());
        sink += int(std::strtod(PQgetvalue(r, row, 8), nullptr)) + std::atoi(PQgetvalue(r, row, 9));
        sink += PQgetvalue(r, row, 10)[0] == 't';
        sink += PQgetlength(r, row, 11);
    }
    return sink;
}

// Benchmarks are registered with pointers into this vector, so it must not grow or shrink after
// registration in main.
std::vector<BenchEngine> g_engines;
// A permutation of 0 to Rows-1 fixed by the seed, so every engine and every run seeks the same
// keys in the same random order.
std::vector<int> g_seekOrder;

// Fills BENCHPAT through the layer and then copies it into RAWPAT, so both sides read identical
// rows; ANALYZE gives the planner statistics before any timed run.
void prepareData(const BenchEngine& e)
{
    // create is true only here; the benchmarks later open the existing file or schema with false.
    auto c = e.open(true);
    c->createTable(benchDef(QStringLiteral("BENCHPAT")));
    c->createTable(benchDef(QStringLiteral("BENCHAPP")));
    layerAppendRows(*c, QStringLiteral("BENCHPAT"), 0, Rows);
    const bool pg = e.name == "pg";
    // Example: on PostgreSQL Inactive becomes BOOLEAN and the balance DOUBLE PRECISION; on SQLite
    // they become INTEGER and DOUBLE.
    const QString create = QString::fromLatin1(rawCreate)
                               .arg(QLatin1String(pg ? "BOOLEAN" : "INTEGER"), QLatin1String(pg ? "DOUBLE PRECISION" : "DOUBLE"));
    if (e.name == "pg") {
        RawPg raw(e.conninfo, e.schema);
        raw.exec(create.toUtf8().constData());
        // RAWPAT is unquoted in rawCreate, so PostgreSQL folds it to rawpat.
        raw.exec("INSERT INTO rawpat SELECT \"Chart Number\", \"Last Name\", \"First Name\", \"City\", \"State\", "
                 "\"Zip Code\", \"Phone 1\", \"Date of Birth\", \"Patient Reference Balance\", \"Flag\", \"Inactive\", "
                 "\"Date Modified\" FROM benchpat");
        raw.exec("ANALYZE");
    } else {
        RawSqlite raw(e.sqliteFile);
        raw.exec(create.toUtf8().constData());
        raw.exec("INSERT INTO RAWPAT SELECT \"Chart Number\", \"Last Name\", \"First Name\", \"City\", \"State\", "
                 "\"Zip Code\", \"Phone 1\", \"Date of Birth\", \"Patient Reference Balance\", \"Flag\", \"Inactive\", "
                 "\"Date Modified\" FROM BENCHPAT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);");
    }
}

// ---- appends

void layerAppend(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    for (auto _ : state) {
        layerAppendRows(*c, QStringLiteral("BENCHAPP"), 0, Rows);
        // The DELETE runs with the clock paused, so each timed iteration appends into an empty
        // table and the unique chart index does not reject repeated keys.
        state.PauseTiming();
        c->execDirect(QStringLiteral("DELETE FROM BENCHAPP"));
        state.ResumeTiming();
    }
}

void rawAppend(benchmark::State& state, const BenchEngine* e)
{
    if (e->name == "pg") {
        RawPg raw(e->conninfo, e->schema);
        // INCLUDING ALL also copies rawpat's indexes, so rawapp has the same unique chart and name
        // indexes.
        raw.exec("CREATE TABLE IF NOT EXISTS rawapp (LIKE rawpat INCLUDING ALL)");
        raw.prepare("ins", "INSERT INTO rawapp VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)");
        for (auto _ : state) {
            raw.exec("BEGIN");
            for (int i = 0; i < Rows; ++i) {
                const RowValues v = rowValues(i);
                // Seventeen significant digits carry the double through text exactly; booleans go
                // as "t" or "f".
                const QByteArray bal = QByteArray::number(v.balance, 'g', 17), flag = QByteArray::number(v.flag);
                const char* p[12] = {v.chart.constData(), v.last.constData(), v.first.constData(), v.city.constData(),
                                     v.state.constData(), v.zip.constData(), v.phone.constData(), v.dob.constData(),
                                     bal.constData(), flag.constData(), v.inactive ? "t" : "f", v.modified.constData()};
                PQclear(PQexecPrepared(raw.conn, "ins", 12, p, nullptr, nullptr, 0));
            }
            raw.exec("COMMIT");
            state.PauseTiming();
            raw.exec("DELETE FROM rawapp");
            state.ResumeTiming();
        }
        return;
    }
    RawSqlite raw(e->sqliteFile);
    // WHERE 0 copies RAWPAT's columns but no rows; CREATE TABLE AS copies no indexes, so both
    // indexes are created here.
    raw.exec("CREATE TABLE IF NOT EXISTS RAWAPP AS SELECT * FROM RAWPAT WHERE 0; "
             "CREATE UNIQUE INDEX IF NOT EXISTS RAWAPP_CHART ON RAWAPP (UPPER(\"Chart Number\")); "
             "CREATE INDEX IF NOT EXISTS RAWAPP_NAME ON RAWAPP (UPPER(\"Last Name\"), UPPER(\"First Name\"));");
    sqlite3_stmt* st = raw.prepare("INSERT INTO RAWAPP VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (auto _ : state) {
        // BEGIN IMMEDIATE takes the write lock at the start instead of at the first insert.
        raw.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < Rows; ++i) {
            const RowValues v = rowValues(i);
            sqliteBind(st, v);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        raw.exec("COMMIT");
        state.PauseTiming();
        raw.exec("DELETE FROM RAWAPP");
        state.ResumeTiming();
    }
    sqlite3_finalize(st);
}

// ---- seeks

void layerSeek(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    TcpTable t(*c);
    t.setTableName(QStringLiteral("BENCHPAT"));
    // Seeks go through the PRIMARY index; findKey's results are summed so that the lookups cannot
    // be optimised away.
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.open();
    std::int64_t found = 0;
    for (auto _ : state) {
        for (int i : g_seekOrder)
            found += t.findKey({chart(i)});
    }
    benchmark::DoNotOptimize(found);
}

void rawSeek(benchmark::State& state, const BenchEngine* e)
{
    std::int64_t sink = 0;
    if (e->name == "pg") {
        RawPg raw(e->conninfo, e->schema);
        // The comparison is made on UPPER of the column, the same expression as the index, so the
        // engine can use the index.
        raw.prepare("seek", "SELECT * FROM rawpat WHERE UPPER(\"Chart Number\") = $1");
        for (auto _ : state) {
            for (int i : g_seekOrder) {
                const QByteArray key = chart(i).toUtf8();
                const char* p[1] = {key.constData()};
                PGresult* r = PQexecPrepared(raw.conn, "seek", 1, p, nullptr, nullptr, 0);
                sink += pgReadRows(r);
                PQclear(r);
            }
        }
    } else {
        RawSqlite raw(e->sqliteFile);
        sqlite3_stmt* st = raw.prepare("SELECT * FROM RAWPAT WHERE UPPER(\"Chart Number\") = ?");
        for (auto _ : state) {
            for (int i : g_seekOrder) {
                const QByteArray key = chart(i).toUtf8();
                sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
                // Only the first row is read; the unique chart index allows no more than one.
                if (sqlite3_step(st) == SQLITE_ROW)
                    sink += sqliteReadRow(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sink);
}

// ---- range scans

void layerScan(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    TcpTable t(*c);
    t.setTableName(QStringLiteral("BENCHPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.open();
    std::int64_t sink = 0;
    for (auto _ : state) {
        int n = 0;
        // The range is set in each iteration and spans every key; the count below relies on both
        // ends being included.
        t.setRange({chart(0)}, {chart(Rows - 1)});
        for (t.first(); !t.eof(); t.next()) {
            sink += t.field(1).asString().size() + t.field(9).asInteger();
            ++n;
        }
        // A short scan marks the run as failed, so it does not report a misleading time.
        if (n != Rows)
            state.SkipWithError("the scan missed rows");
    }
    benchmark::DoNotOptimize(sink);
}

void rawScan(benchmark::State& state, const BenchEngine* e)
{
    std::int64_t sink = 0;
    // The same bounds as layerScan; BETWEEN includes both ends, so all Rows rows come back.
    const QByteArray lo = chart(0).toUtf8(), hi = chart(Rows - 1).toUtf8();
    if (e->name == "pg") {
        RawPg raw(e->conninfo, e->schema);
        raw.prepare("scan", "SELECT * FROM rawpat WHERE UPPER(\"Chart Number\") BETWEEN $1 AND $2 ORDER BY UPPER(\"Chart Number\")");
        for (auto _ : state) {
            const char* p[2] = {lo.constData(), hi.constData()};
            PGresult* r = PQexecPrepared(raw.conn, "scan", 2, p, nullptr, nullptr, 0);
            sink += pgReadRows(r);
            PQclear(r);
        }
    } else {
        RawSqlite raw(e->sqliteFile);
        sqlite3_stmt* st = raw.prepare(
            "SELECT * FROM RAWPAT WHERE UPPER(\"Chart Number\") BETWEEN ? AND ? ORDER BY UPPER(\"Chart Number\")");
        for (auto _ : state) {
            sqlite3_bind_text(st, 1, lo.constData(), int(lo.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, hi.constData(), int(hi.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                sink += sqliteReadRow(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sink);
}

} // namespace

int main(int argc, char** argv)
{
    // Removes benchmark's own command-line flags from argv before anything else runs.
    benchmark::Initialize(&argc, argv);
    g_engines = benchEngines(QStringLiteral("layer"));
    for (int i = 0; i < Rows; ++i)
        g_seekOrder.push_back(i);
    // The fixed seed 42 gives the same order in every run.
    std::shuffle(g_seekOrder.begin(), g_seekOrder.end(), std::mt19937(42));

    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        prepareData(e);
        const std::string n = e.name;
        // Each benchmark is named "<engine>/<op>/<side>", runs exactly three iterations and is
        // timed by the wall clock; RatioReporter matches its pairs by these names.
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)
                ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        };
        reg("append_100k/tcptable", layerAppend);
        reg("append_100k/raw", rawAppend);
        reg("seek_100k/tcptable", layerSeek);
        reg("seek_100k/raw", rawSeek);
        reg("range_scan_100k/tcptable", layerScan);
        reg("range_scan_100k/raw", rawScan);
        // A pair fails the run when the layer takes more than 1.5 times the raw time: a 150 ms raw
        // time allows up to 225 ms.
        for (const char* op : {"append_100k", "seek_100k", "range_scan_100k"})
            reporter.addPair(n + "/" + op + "/tcptable", n + "/" + op + "/raw", 1.5);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Removes the files and schemas of this process once all benchmarks have run.
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    // The process exits with 1 when any pair went over its limit.
    return reporter.allWithinLimits() ? 0 : 1;
}
