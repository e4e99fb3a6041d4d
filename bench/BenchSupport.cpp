/*
 * Supplies what the benchmarks share: the engines to run on, a raw client-library loop to compare
 * against, removal of what the engines created, and a reporter that turns paired timings into
 * ratios. benchEngines names every SQLite file and PostgreSQL schema by tag and process id, and
 * dropBenchEngines removes them after the runs. RatioReporter stores each run's time in
 * ReportRuns, and Finalize compares the declared pairs once all runs are in.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

std::unique_ptr<Connection> BenchEngine::open(bool create) const
{
    // Any name other than "pg" opens the SQLite file.
    if (name == "pg")
        return Connection::openPostgres(conninfo, schema, create);
    return Connection::openSqlite(sqliteFile, create);
}

std::int64_t rawQueryRuns(benchmark::State& state, const BenchEngine& e, const QByteArray& sql, const QByteArray& param)
{
    std::int64_t sink = 0, rows = 0;
    const bool bound = !param.isEmpty();
    if (e.name == "pg") {
        PGconn* conn = PQconnectdb(e.conninfo.toUtf8().constData());
        // The search path points unqualified table names in sql at the benchmark's schema; the
        // query is prepared once, outside the timed loop.
        PQclear(PQexec(conn, ("SET search_path TO " + e.schema.toUtf8()).constData()));
        PQclear(PQprepare(conn, "page", sql.constData(), 0, nullptr));
        for (auto _ : state) {
            const char* p[1] = {param.constData()};
            PGresult* r = PQexecPrepared(conn, "page", bound ? 1 : 0, p, nullptr, nullptr, 0);
            // rows counts over all iterations: a 10-row page run 3 times answers 30.
            for (int row = 0; row < PQntuples(r); ++row, ++rows)
                for (int col = 0; col < PQnfields(r); ++col)
                    sink += QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col)).size();
            PQclear(r);
        }
        PQfinish(conn);
    } else {
        sqlite3* db = nullptr;
        sqlite3_open(e.sqliteFile.toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (auto _ : state) {
            if (bound)
                sqlite3_bind_text(st, 1, param.constData(), int(param.size()), SQLITE_TRANSIENT);
            // The statement is stepped to its end each iteration, and the reset lets it run again;
            // bindings survive the reset, and SQLITE_TRANSIENT has SQLite copy the text.
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int col = 0; col < sqlite3_column_count(st); ++col)
                    sink += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col))
                                .size();
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // sink only keeps the text conversions from being optimised away.
    benchmark::DoNotOptimize(sink);
    return rows;
}

std::vector<BenchEngine> benchEngines(const QString& tag)
{
    std::vector<BenchEngine> out;
    BenchEngine lite;
    lite.name = "sqlite";
    // For example, tag "layer" in process 4242 gives tollmark_bench_layer_4242.db, so concurrent
    // runs do not share a file.
    lite.sqliteFile = QDir::temp().filePath(QStringLiteral("tollmark_bench_%1_%2.db").arg(tag).arg(::getpid()));
    out.push_back(lite);
    // TOLLMARK_BENCH_PG takes precedence over TOLLMARK_TEST_PG; with neither set, only SQLite is
    // listed.
    QString pg = qEnvironmentVariable("TOLLMARK_BENCH_PG");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("TOLLMARK_TEST_PG");
    if (!pg.isEmpty()) {
        BenchEngine p;
        p.name = "pg";
        p.conninfo = pg;
        p.schema = QStringLiteral("bench_%1_%2").arg(tag).arg(::getpid());
        out.push_back(p);
    }
    return out;
}

void dropBenchEngines(const std::vector<BenchEngine>& engines)
{
    for (const BenchEngine& e : engines) {
        if (e.name == "pg") {
            // The connection opens in the public schema so that the bench schema can be dropped
            // from outside; CASCADE takes its tables with it.
            auto admin = Connection::openPostgres(e.conninfo, QStringLiteral("public"), true);
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(e.schema));
        } else {
            // Removes the file together with its WAL, shared-memory and .locks companions; a
            // missing file is simply not removed.
            for (const char* suffix : {"", "-wal", "-shm", ".locks"})
                QFile::remove(e.sqliteFile + QString::fromLatin1(suffix));
        }
    }
}

void RatioReporter::addPair(const std::string& ours, const std::string& raw, double limit)
{
    m_pairs.push_back({ours, raw, limit});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    // The time is keyed by function name, so a later run with the same name replaces the earlier
    // time.
    for (const Run& r : runs)
        m_times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\n%-48s %10s %8s\n", "ratio (ours / raw engine)", "measured", "target");
    for (const Pair& p : m_pairs) {
        const auto o = m_times.find(p.ours), r = m_times.find(p.raw);
        // A pair whose benchmarks did not both run, or whose raw time is not positive, is skipped
        // and cannot make the result fail.
        if (o == m_times.end() || r == m_times.end() || r->second <= 0)
            continue;
        // Example: ours 120 ms against raw 100 ms gives 1.20x, within a 1.5 limit; 160 ms gives
        // 1.60x, prints OVER and makes allWithinLimits false.
        const double ratio = o->second / r->second;
        const bool ok = ratio <= p.limit;
        m_ok = m_ok && ok;
        std::printf("%-48s %9.2fx %7.1fx %s\n", p.ours.c_str(), ratio, p.limit, ok ? "ok" : "OVER");
    }
    std::fflush(stdout);
}
