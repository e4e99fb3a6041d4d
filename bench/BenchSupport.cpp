#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <unistd.h>

std::unique_ptr<Connection> BenchEngine::open(bool create) const
{
    if (name == "pg")
        return Connection::openPostgres(conninfo, schema, create);
    return Connection::openSqlite(sqliteFile, create);
}

std::vector<BenchEngine> benchEngines(const QString& tag)
{
    std::vector<BenchEngine> out;
    BenchEngine lite;
    lite.name = "sqlite";
    lite.sqliteFile = QDir::temp().filePath(QStringLiteral("tollmark_bench_%1_%2.db").arg(tag).arg(::getpid()));
    out.push_back(lite);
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
            auto admin = Connection::openPostgres(e.conninfo, QStringLiteral("public"), true);
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(e.schema));
        } else {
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
        if (o == m_times.end() || r == m_times.end() || r->second <= 0)
            continue;
        const double ratio = o->second / r->second;
        const bool ok = ratio <= p.limit;
        m_ok = m_ok && ok;
        std::printf("%-48s %9.2fx %7.1fx %s\n", p.ours.c_str(), ratio, p.limit, ok ? "ok" : "OVER");
    }
    std::fflush(stdout);
}
