// Generating a sample practice: patients, cases and years of visits posted by the posting rules,
// against the raw engine storing the very rows the generator wrote, in the same run.
//
// The size is TOLLMARK_BENCH_PATIENTS patients (2,000 when unset; about ten transactions each).
// Each engine (SQLite; PostgreSQL when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server) gets a
// fresh practice for the generator and another for the raw inserts, both dropped at the end. The
// ratio says what making the data costs over merely storing it: the simulation, the posting rules,
// the balance recomputation and the table layer. The run also builds (first time) or opens the
// cached sample practice of the same seed and size (SamplePractice.h) and checks that it is the
// practice a fresh run makes.
#include "BenchSupport.h"
#include "Connection.h"
#include "PracticeCheck.h"
#include "PracticeDatabase.h"
#include "SamplePractice.h"
#include "SampleGenerator.h"
#include "TcpQuery.h"

#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

constexpr std::uint64_t Seed = 20261213;
const char* const Tables[] = {"KVPAT", "KVCAS", "KVDEP", "KVCLA", "KVSTA", "KVTRN", "KVPAX"};

int g_patients = 0;
bool g_ok = true;

struct Engines {
    BenchEngine generated;   // the generator's practice
    BenchEngine raw;         // the raw engine's copy
};
std::vector<Engines> g_engines;

void fail(const char* what)
{
    std::fprintf(stderr, "MISMATCH: %s\n", what);
    g_ok = false;
}

// ---- ours

void oursGenerate(benchmark::State& state, const Engines* e)
{
    SampleGenerator::Counts n;
    for (auto _ : state) {
        auto c = e->generated.open(true);
        PracticeDatabase(*c).create();
        SampleGenerator g(Seed, g_patients);
        g.setReaderFactory([e] { return e->generated.open(false); });
        n = g.generate(*c);
    }
    state.counters["transactions"] = double(n.transactions);
    state.counters["transactions/s"] = benchmark::Counter(double(n.transactions), benchmark::Counter::kIsRate);
}

// ---- the raw engines: the generated rows, read first, then inserted with prepared statements in
// one transaction (with the generator's cache settings on SQLite)

struct SqliteRows {
    QString table;
    int columns = 0;
    std::vector<sqlite3_value*> values;   // row by row
};

std::vector<SqliteRows> readSqlite(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<SqliteRows> out;
    for (const char* table : Tables) {
        SqliteRows rows;
        rows.table = QString::fromLatin1(table);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (QByteArray("SELECT * FROM ") + table).constData(), -1, &st, nullptr);
        rows.columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < rows.columns; ++i)
                rows.values.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
        sqlite3_finalize(st);
        out.push_back(std::move(rows));
    }
    sqlite3_close(db);
    return out;
}

void rawSqlite(benchmark::State& state, const Engines* e)
{
    const std::vector<SqliteRows> data = readSqlite(e->generated.sqliteFile);
    for (auto _ : state) {
        state.PauseTiming();
        dropBenchEngines({e->raw});
        {
            auto c = e->raw.open(true);
            PracticeDatabase(*c).create();
        }
        sqlite3* db = nullptr;
        sqlite3_open(e->raw.sqliteFile.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, QStringLiteral("PRAGMA cache_size=-%1").arg(std::clamp(g_patients * 10, 16384, 1048576)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const SqliteRows& rows : data) {
            QStringList marks;
            for (int i = 0; i < rows.columns; ++i)
                marks << QStringLiteral("?");
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(rows.table, marks.join(u',')).toUtf8().constData(),
                               -1, &st, nullptr);
            for (std::size_t r = 0; r < rows.values.size(); r += std::size_t(rows.columns)) {
                for (int i = 0; i < rows.columns; ++i)
                    sqlite3_bind_value(st, i + 1, rows.values[r + std::size_t(i)]);
                if (sqlite3_step(st) != SQLITE_DONE)
                    fail(sqlite3_errmsg(db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const SqliteRows& rows : data)
        for (sqlite3_value* v : rows.values)
            sqlite3_value_free(v);
}

struct PgRows {
    QString table;
    int columns = 0;
    std::vector<QByteArray> values;   // text; a null is a null QByteArray
};

void rawPostgres(benchmark::State& state, const Engines* e)
{
    std::vector<PgRows> data;
    {
        PGconn* conn = PQconnectdb(e->generated.conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + e->generated.schema).toUtf8().constData()));
        for (const char* table : Tables) {
            PgRows rows;
            rows.table = QString::fromLatin1(table);
            PGresult* r = PQexec(conn, (QByteArray("SELECT * FROM ") + table).constData());
            rows.columns = PQnfields(r);
            for (int row = 0; row < PQntuples(r); ++row)
                for (int i = 0; i < rows.columns; ++i)
                    rows.values.push_back(PQgetisnull(r, row, i) ? QByteArray() : QByteArray(PQgetvalue(r, row, i)));
            PQclear(r);
            data.push_back(std::move(rows));
        }
        PQfinish(conn);
    }
    for (auto _ : state) {
        state.PauseTiming();
        dropBenchEngines({e->raw});
        {
            auto c = e->raw.open(true);
            PracticeDatabase(*c).create();
        }
        PGconn* conn = PQconnectdb(e->raw.conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + e->raw.schema).toUtf8().constData()));
        state.ResumeTiming();

        PQclear(PQexec(conn, "BEGIN"));
        for (const PgRows& rows : data) {
            QStringList marks;
            for (int i = 0; i < rows.columns; ++i)
                marks << QStringLiteral("$%1").arg(i + 1);
            const QByteArray name = "ins_" + rows.table.toLatin1();
            PQclear(PQprepare(conn, name.constData(),
                              QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE VALUES (%2)")
                                  .arg(rows.table, marks.join(u','))
                                  .toUtf8()
                                  .constData(),
                              0, nullptr));
            std::vector<const char*> params(std::size_t(rows.columns));
            for (std::size_t r = 0; r < rows.values.size(); r += std::size_t(rows.columns)) {
                for (int i = 0; i < rows.columns; ++i) {
                    const QByteArray& v = rows.values[r + std::size_t(i)];
                    params[std::size_t(i)] = v.isNull() ? nullptr : v.constData();
                }
                PGresult* res = PQexecPrepared(conn, name.constData(), rows.columns, params.data(), nullptr, nullptr, 0);
                if (PQresultStatus(res) != PGRES_COMMAND_OK)
                    fail(PQresultErrorMessage(res));
                PQclear(res);
            }
        }
        PQclear(PQexec(conn, "COMMIT"));
        PQfinish(conn);
    }
}

// The generated practice must hold together before its speed means anything, and the cached
// practice of the same seed and size that other benchmarks start from must be the same practice.
void verify(const Engines& e, const SamplePractice& cached)
{
    auto c = e.generated.open(false);
    if (!PracticeCheck::breaches(*c).isEmpty())
        fail("the generated practice breaks an accounting invariant");
    auto k = cached.open();
    for (const char* table : Tables) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table);
        if (TcpQuery::scalar(*c, sql).toInt() != TcpQuery::scalar(*k, sql).toInt())
            fail("the cached sample practice differs from a fresh one");
    }
    const QString total = QStringLiteral("SELECT SUM([Amount]) FROM KVTRN");
    if (TcpQuery::scalar(*c, total).toCurrency() != TcpQuery::scalar(*k, total).toCurrency())
        fail("the cached sample practice differs from a fresh one");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PracticeDatabase::registerProcedures();
    g_patients = benchPatients(2000);
    std::printf("sample practice of %d patients, seed %llu\n", g_patients, static_cast<unsigned long long>(Seed));

    const std::vector<BenchEngine> generated = benchEngines(QStringLiteral("sample"));
    const std::vector<BenchEngine> raw = benchEngines(QStringLiteral("sample_raw"));
    for (std::size_t i = 0; i < generated.size(); ++i)
        g_engines.push_back({generated[i], raw[i]});

    RatioReporter reporter;
    for (const Engines& e : g_engines) {
        const std::string n = e.generated.name;
        const std::string size = std::to_string(g_patients);
        benchmark::RegisterBenchmark((n + "/generate_" + size + "_patients/ours").c_str(), oursGenerate, &e)
            ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
        benchmark::RegisterBenchmark((n + "/generate_" + size + "_patients/raw_insert").c_str(),
                                     n == "pg" ? rawPostgres : rawSqlite, &e)
            ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
        reporter.addPair(n + "/generate_" + size + "_patients/ours", n + "/generate_" + size + "_patients/raw_insert",
                         n == "pg" ? 2.5 : 4.5);
    }
    // The cached practices of this seed and size (built on the first run, opened afterwards).
    const std::vector<SamplePractice> cached = samplePractices(Seed, g_patients);

    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::size_t i = 0; i < g_engines.size() && i < cached.size(); ++i)
        verify(g_engines[i], cached[i]);
    for (const Engines& e : g_engines)
        dropBenchEngines({e.generated, e.raw});
    benchmark::Shutdown();
    if (!g_ok)
        std::fprintf(stderr, "the benchmark's practices are not what they should be\n");
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
