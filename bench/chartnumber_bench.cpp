// Chart numbers in a practice of 100,000 patients: generating one (a name nobody has yet, a name
// taken 200 times, the numeric scheme) against one raw key lookup of a patient on the same table,
// in the same run, on SQLite and (when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server)
// PostgreSQL.
//
// The table is the practice schema's KVPAT with its indexes. Its chart numbers follow the name
// scheme for random names; the first thousand numeric numbers are taken as well, and "Smith, John"
// holds SMIJO000 to SMIJO199.
#include "BenchSupport.h"
#include "ChartNumberGenerator.h"
#include "Connection.h"
#include "SchemaTable.h"

#include <QHash>
#include <cstdio>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int Patients = 100000;
constexpr int SmithJohns = 200;
constexpr int NumericCharts = 1000;
constexpr int LookupKeys = 4096;

std::vector<BenchEngine> g_engines;
std::vector<QByteArray> g_lookupKeys;   // existing chart numbers in random order

QString randomName(std::mt19937& rng, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength), letter(0, 25);
    QString s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + letter(rng));
    s[0] = s[0].toUpper();
    return s;
}

// What the name scheme would have given each patient, kept in memory while the table fills.
QString nextName(QHash<QString, int>& used, const QString& base)
{
    const int n = used.value(base, 0);
    used.insert(base, n + 1);
    if (n == 0)
        return base;
    if (n < 1000)
        return base.left(5) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return base.left(4) + QStringLiteral("%1").arg(n - 1000, 4, 10, QLatin1Char('0'));
}

void prepareData(const BenchEngine& e)
{
    auto c = e.open(true);
    c->createTable(findSchemaTable(QStringLiteral("KVPAT"))->def);
    Statement& insert = c->cached(QStringLiteral(
        "INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name], [City], [Phone 1], [EntityType], [Sex]) "
        "VALUES (?, ?, ?, ?, ?, 1, ?)"));
    const auto add = [&](const QString& chart, const QString& last, const QString& first) {
        insert.reset();
        insert.bind(0, chart);
        insert.bind(1, last);
        insert.bind(2, first);
        insert.bind(3, QStringLiteral("Springfield"));
        insert.bind(4, QStringLiteral("(217)555-0100"));
        insert.bind(5, QStringLiteral("Female"));
        insert.next();
    };
    std::mt19937 rng(20261212);
    QHash<QString, int> used;
    std::vector<QString> charts;
    Transaction tx(*c);
    for (int i = 0; i < SmithJohns; ++i)
        charts.push_back(nextName(used, ChartNumberGenerator::nameBase(QStringLiteral("Smith"), QStringLiteral("John"))));
    for (int i = 0; i < NumericCharts; ++i)
        charts.push_back(QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
    for (const QString& chart : charts)
        add(chart, QStringLiteral("Smith"), QStringLiteral("John"));
    while (int(charts.size()) < Patients) {
        const QString last = randomName(rng, 3, 10), first = randomName(rng, 2, 8);
        // Keep clear of the bases the benchmark generates for.
        const QString base = ChartNumberGenerator::nameBase(last, first);
        if (base.startsWith(QStringLiteral("SMIJ")) || base.startsWith(QStringLiteral("QXZ")))
            continue;
        charts.push_back(nextName(used, base));
        add(charts.back(), last, first);
    }
    insert.reset();
    tx.commit();
    c->execDirect(e.name == "pg" ? QStringLiteral("ANALYZE kvpat") : QStringLiteral("ANALYZE"));

    if (g_lookupKeys.empty()) {
        std::shuffle(charts.begin(), charts.end(), std::mt19937(42));
        for (int i = 0; i < LookupKeys; ++i)
            g_lookupKeys.push_back(charts[i].toUtf8());
    }
}

// ---- ours: the generator the patient window posts with

void generateNewName(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    ChartNumberGenerator g(*c);
    for (auto _ : state) {
        auto n = g.nameBased(QStringLiteral("Qxzy"), QStringLiteral("Ab"));
        if (n != QStringLiteral("QXZAB000"))
            state.SkipWithError("unexpected chart number for a new name");
        benchmark::DoNotOptimize(n);
    }
}

void generateCrowdedName(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    ChartNumberGenerator g(*c);
    for (auto _ : state) {
        auto n = g.nameBased(QStringLiteral("Smith"), QStringLiteral("John"));
        if (n != QStringLiteral("SMIJO200"))
            state.SkipWithError("unexpected chart number for Smith, John");
        benchmark::DoNotOptimize(n);
    }
}

void generateNumeric(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    ChartNumberGenerator g(*c);
    for (auto _ : state) {
        auto n = g.numeric();
        if (n != QStringLiteral("00001001"))
            state.SkipWithError("unexpected numeric chart number");
        benchmark::DoNotOptimize(n);
    }
}

// ---- raw: one lookup of a patient by its key, every column read, on the same index

QString keyExpression(Connection& c)
{
    const TableDef& def = c.tableDef(QStringLiteral("KVPAT"));
    return c.engine().indexPartSql(def, def.index(QStringLiteral("PRIMARY"))->parts().first());
}

void rawLookup(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    const QByteArray expr = keyExpression(*c).toUtf8();
    std::size_t i = 0;
    std::int64_t sink = 0;
    if (e->name == "pg") {
        PGconn* conn = PQconnectdb(e->conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + e->schema.toUtf8()).constData()));
        PQclear(PQprepare(conn, "lookup", ("SELECT * FROM kvpat WHERE " + expr + " = $1").constData(), 1, nullptr));
        for (auto _ : state) {
            const QByteArray& key = g_lookupKeys[i++ % g_lookupKeys.size()];
            const char* p[1] = {key.constData()};
            PGresult* r = PQexecPrepared(conn, "lookup", 1, p, nullptr, nullptr, 0);
            for (int row = 0; row < PQntuples(r); ++row)
                for (int col = 0; col < PQnfields(r); ++col)
                    sink += QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col)).size();
            PQclear(r);
        }
        PQfinish(conn);
    } else {
        sqlite3* db = nullptr;
        sqlite3_open(e->sqliteFile.toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM KVPAT WHERE " + expr + " = ?").constData(), -1, &st, nullptr);
        for (auto _ : state) {
            const QByteArray& key = g_lookupKeys[i++ % g_lookupKeys.size()];
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int col = 0; col < sqlite3_column_count(st); ++col)
                    sink += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                              sqlite3_column_bytes(st, col))
                                .size();
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    if (sink == 0)
        state.SkipWithError("the raw lookup found nothing");
    benchmark::DoNotOptimize(sink);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_engines = benchEngines(QStringLiteral("chartnumber"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        prepareData(e);
        const std::string n = e.name;
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)
                ->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
        };
        reg("chart_number/new_name", generateNewName);
        reg("chart_number/name_taken_200_times", generateCrowdedName);
        reg("chart_number/numeric", generateNumeric);
        reg("key_lookup/raw", rawLookup);
        // A free name is one indexed read of the candidates' stretch (chart numbers only); a name
        // taken 200 times reads three growing pages along its run; the numeric scheme reads down
        // to the highest all-digit number, then checks the one above it.
        reporter.addPair(n + "/chart_number/new_name", n + "/key_lookup/raw", 3.0);
        reporter.addPair(n + "/chart_number/name_taken_200_times", n + "/key_lookup/raw", 20.0);
        reporter.addPair(n + "/chart_number/numeric", n + "/key_lookup/raw", 6.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    return 0;
}
