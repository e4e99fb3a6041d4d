/*
 * Builds and caches the sample practices that benchmarks share: one SQLite file per seed and size
 * in a cache folder, and one PostgreSQL schema per seed and size when a server is configured. Each
 * builder first looks for a finished entry and returns it at once. Otherwise it clears leftovers,
 * creates the practice tables, runs the generator with a factory for extra reader connections, and
 * only then marks the entry finished, by a rename for SQLite or a schema comment for PostgreSQL.
 */
#include "SamplePractice.h"

#include "ConsoleProgress.h"
#include "DataError.h"
#include "PracticeDatabase.h"
#include "SampleGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

QString cacheFolder()
{
    const QString env = qEnvironmentVariable("TOLLMARK_BENCH_CACHE");
    return env.isEmpty() ? QStringLiteral("/tmp/tollmark-bench-cache") : env;
}

QString postgresServer()
{
    // TOLLMARK_BENCH_PG wins over TOLLMARK_TEST_PG; when both are empty the result is empty, which
    // postgresSamplePractice takes as no server.
    const QString bench = qEnvironmentVariable("TOLLMARK_BENCH_PG");
    return bench.isEmpty() ? qEnvironmentVariable("TOLLMARK_TEST_PG") : bench;
}

// Generates into an empty practice, reporting progress on stderr.
void build(Connection& c, const SamplePractice& p, const SampleGenerator::ConnectionFactory& reader)
{
    std::fprintf(stderr, "building the sample practice %s (cached for later runs)\n", p.name().c_str());
    QElapsedTimer timer;
    timer.start();
    // The practice tables are created on the empty connection before the generator fills them.
    PracticeDatabase(c).create();
    SampleGenerator g(p.seed, p.patients);
    g.setReaderFactory(reader);
    ConsoleProgress progress;
    const SampleGenerator::Counts n = g.generate(c, &progress);
    progress.finish();
    const double seconds = timer.elapsed() / 1000.0;
    // The rate divides by at least 0.001 s, so a build timed at 0 ms does not divide by zero.
    std::fprintf(stderr, "  %lld transactions in %.1f s (%.0f transactions/s)\n", static_cast<long long>(n.transactions),
                 seconds, n.transactions / std::max(seconds, 0.001));
}

} // namespace

std::unique_ptr<Connection> SamplePractice::open() const
{
    PracticeDatabase::registerProcedures();
    if (engine == "pg")
        return Connection::openPostgres(conninfo, schema, false);
    return Connection::openSqlite(file, false);
}

std::string SamplePractice::name() const
{
    return engine + ' ' + std::to_string(seed) + '-' + std::to_string(patients);
}

SamplePractice sqliteSamplePractice(std::uint64_t seed, int patients)
{
    PracticeDatabase::registerProcedures();
    SamplePractice p;
    p.engine = "sqlite";
    p.seed = seed;
    p.patients = patients;
    QDir().mkpath(cacheFolder());
    // For example, seed 1 with 10000 patients gives 1-10000-v<Version>.db, so a new generator
    // version never reuses an old file.
    p.file = QDir(cacheFolder()).filePath(QStringLiteral("%1-%2-v%3.db").arg(seed).arg(patients).arg(SampleGenerator::Version));
    // A file under the final name only comes from a finished rename, so it is taken as complete.
    if (QFile::exists(p.file))
        return p;

    const QString part = p.file + QStringLiteral(".part");
    // Removes the leftovers of an interrupted build, meaning the database and its WAL,
    // shared-memory and lock files, so the build starts from nothing.
    for (const char* suffix : {"", "-wal", "-shm", ".locks"})
        QFile::remove(part + QString::fromLatin1(suffix));
    {
        auto c = Connection::openSqlite(part, true);
        // The reader factory opens more connections on the .part file, since the final name does
        // not exist yet.
        build(*c, p, [&] { return Connection::openSqlite(part, false); });
        // Everything into the one file before it is renamed.
        c->execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // The TRUNCATE checkpoint has moved everything into the main file and the connection has been
    // closed, so the side files can go before the rename.
    for (const char* suffix : {"-wal", "-shm", ".locks"})
        QFile::remove(part + QString::fromLatin1(suffix));
    if (!QFile::rename(part, p.file))
        throw DataError(DataError::EngineError, QStringLiteral("Cannot rename %1 to %2.").arg(part, p.file));
    return p;
}

std::optional<SamplePractice> postgresSamplePractice(std::uint64_t seed, int patients)
{
    const QString server = postgresServer();
    if (server.isEmpty())
        return std::nullopt;
    PracticeDatabase::registerProcedures();
    SamplePractice p;
    p.engine = "pg";
    p.seed = seed;
    p.patients = patients;
    p.conninfo = server;
    p.schema = QStringLiteral("bench_sample_%1_%2_v%3").arg(seed).arg(patients).arg(SampleGenerator::Version);

    // A finished build is marked by the schema's comment.
    auto admin = Connection::openPostgres(server, QStringLiteral("public"), true);
    // True only when the schema exists and its comment reads complete; a missing schema gives no
    // row, and so false.
    auto complete = [&] {
        auto st = admin->prepare(QStringLiteral("SELECT obj_description(oid, 'pg_namespace') FROM pg_namespace WHERE nspname = ?"));
        st->bind(0, p.schema);
        return st->next() && st->value(0).toString() == u"complete";
    };
    if (complete())
        return p;
    // A schema under this name without the mark is an interrupted build, so it is dropped with its
    // tables before rebuilding.
    admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(p.schema));
    {
        auto c = Connection::openPostgres(server, p.schema, true);
        build(*c, p, [&] { return Connection::openPostgres(server, p.schema, false); });
        // The tables are analyzed after the bulk load, so the planner's statistics describe the
        // generated data.
        for (const char* table : {"KVTRN", "KVPAX", "KVPAT", "KVCAS", "KVCLA", "KVDEP", "KVSTA"})
            c->execDirect(QStringLiteral("ANALYZE ") + QString::fromLatin1(table));
    }
    // The mark is written last, after the build connection has closed, so a run stopped earlier
    // leaves the schema unmarked.
    admin->execDirect(QStringLiteral("COMMENT ON SCHEMA %1 IS 'complete'").arg(p.schema));
    return p;
}

std::vector<SamplePractice> samplePractices(std::uint64_t seed, int patients)
{
    std::vector<SamplePractice> out{sqliteSamplePractice(seed, patients)};
    if (auto pg = postgresSamplePractice(seed, patients))
        out.push_back(*pg);
    return out;
}

int benchPatients(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TOLLMARK_BENCH_PATIENTS", &ok);
    // Unset, non-numeric, zero or negative values fall back; larger values are clamped to
    // SampleGenerator::MaxPatients.
    return ok && n > 0 ? std::min(n, SampleGenerator::MaxPatients) : fallback;
}

bool useSqliteCopies(std::vector<SamplePractice>& practices, const QString& folder)
{
    for (SamplePractice& p : practices) {
        // PostgreSQL practices keep pointing at the shared schema.
        if (p.engine != "sqlite")
            continue;
        const QString copy = QDir(folder).filePath(QStringLiteral("practice.db"));
        // Practices already redirected keep their copies when a later copy fails.
        if (!QFile::copy(p.file, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(p.file));
            return false;
        }
        p.file = copy;
    }
    return true;
}
