// The claim list on a practice of 130,000 claims, opened as the window opens it (a new list, the
// user's kept settings, the first page of 100 rows): with Exclude Done in claim-number order (the
// default; nine claims in ten are Done, the open ones mostly the recent ones), and with every
// claim in reversed chart order (a kept sort). Against the raw engine reading the same page with
// one query in the same run, on SQLite and (when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a
// server) PostgreSQL.
#include "BenchSupport.h"
#include "ClaimList.h"
#include "Clock.h"
#include "Connection.h"
#include "FixedSession.h"
#include "ListCursor.h"
#include "SchemaTable.h"
#include "Settings.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Claims = 130000;
constexpr int Patients = 20000;
constexpr int RecentOpen = Claims / 10;   // the newest claims are not Done yet

std::vector<BenchEngine> g_engines;
FixedClock g_clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));

bool isOpen(int i) { return i >= Claims - RecentOpen || i % 50 == 0; }

void prepareData(const BenchEngine& e)
{
    QElapsedTimer timer;
    timer.start();
    auto c = e.open(true);
    c->createTable(findSchemaTable(QStringLiteral("KVCLA"))->def);
    Statement& insert = c->cached(QStringLiteral(
        "INSERT INTO KVCLA ([Chart Number], [Case Number], [Insurance Carrier 1], [Insurance Carrier 2], [Claim Status 1], "
        "[Claim Status 2], [Claim Status 3], [Primary Billing Method], [Secondary Billing Method], [Batch Number 1], "
        "[Primary Billing Date], [Provider], [Date Created], [Amount]) VALUES (?, 1, ?, ?, ?, ?, '6', 'P', 'E', ?, ?, 'DR1', ?, ?)"));
    Transaction tx(*c);
    for (int i = 0; i < Claims; ++i) {
        const bool secondary = i % 3 == 0;
        const bool open = isOpen(i);
        const QDate created = QDate(2020, 1, 1).addDays(i / 60);
        insert.reset();
        insert.bind(0, QStringLiteral("P%1").arg((i * 7919) % Patients, 7, 10, QLatin1Char('0')));
        insert.bind(1, QStringLiteral("C%1").arg(i % 40));
        insert.bind(2, secondary ? QStringLiteral("S%1").arg(i % 12) : QString());
        insert.bind(3, open ? QString::number(i % 2 ? 1 : 2) : QStringLiteral("6"));
        insert.bind(4, secondary && open ? QStringLiteral("7") : QStringLiteral("6"));
        insert.bind(5, std::int64_t(open ? 0 : 1 + i / 200));
        insert.bind(6, created.addDays(1));
        insert.bind(7, created);
        insert.bind(8, double(80 + i % 700));
        insert.next();
    }
    insert.reset();
    tx.commit();
    c->execDirect(e.name == "pg" ? QStringLiteral("ANALYZE kvcla") : QStringLiteral("ANALYZE"));
    std::printf("%s: %d claims written in %.1f s\n", e.name.c_str(), Claims, timer.elapsed() / 1000.0);
}

enum class Scope { ExcludeDone, AllReversedChart };

// ---- ours: the claim list as the window opens it

void ours(benchmark::State& state, const BenchEngine* e, Scope scope)
{
    auto c = e->open(false);
    BenchBoxes boxes;
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    const QString key = Settings::dialogKey(QStringLiteral("Claim Management"));
    if (scope == Scope::AllReversedChart) {
        settings.writeString(key, QStringLiteral("Exclude Done"), QStringLiteral("0"));
        settings.writeString(key, QStringLiteral("ClaimOrderBy"), QStringLiteral("Chart Number"));
        settings.writeString(key, QStringLiteral("ClaimReverseOrderby"), QStringLiteral("True"));
    }
    FixedSession session(*c, boxes, g_clock, settings);
    std::int64_t rows = 0;
    for (auto _ : state) {
        ClaimList list(session, ClaimCreation::Mode::Claims);
        list.loadDefaults(settings);
        list.refresh();
        rows += list.cursor().rowCount();
    }
    if (rows < state.iterations() * ClaimList::PageSize)
        state.SkipWithError("the list read less than a page");
}

// ---- raw: the same first page by one query on the same order

QByteArray rawSql(Connection& c, Scope scope)
{
    const TableDef& def = c.tableDef(QStringLiteral("KVCLA"));
    QStringList order;
    if (scope == Scope::ExcludeDone) {
        for (const IndexPart& p : def.index(QStringLiteral("PRIMARY"))->parts())
            order << c.engine().indexPartSql(def, p);
    } else {
        for (const IndexPart& p : def.index(QStringLiteral("IDXCHARTCASE"))->parts())
            order << c.engine().indexPartSql(def, p) + QStringLiteral(" DESC");
        order << QStringLiteral("rowid DESC");   // the index is not unique
    }
    const QString where = scope == Scope::ExcludeDone
                              ? QStringLiteral(" WHERE ([Claim Status 1] <> '6' OR [Claim Status 2] <> '6' OR [Claim Status 3] <> '6')")
                              : QString();
    return c.engine()
        .translate(QStringLiteral("SELECT * FROM KVCLA%1 ORDER BY %2 LIMIT %3").arg(where, order.join(QStringLiteral(", "))).arg(ClaimList::PageSize))
        .toUtf8();
}

void raw(benchmark::State& state, const BenchEngine* e, Scope scope)
{
    QByteArray sql;
    {
        auto c = e->open(false);
        sql = rawSql(*c, scope);
    }
    const std::int64_t rows = rawQueryRuns(state, *e, sql);
    if (rows < state.iterations() * ClaimList::PageSize)
        state.SkipWithError("the raw query read less than a page");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_engines = benchEngines(QStringLiteral("claimlist"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        prepareData(e);
        const std::string n = e.name;
        for (const auto& [what, scope] : {std::pair{"first_page_exclude_done", Scope::ExcludeDone},
                                          std::pair{"first_page_all_chart_reversed", Scope::AllReversedChart}}) {
            const BenchEngine* engine = &e;
            const Scope s = scope;
            benchmark::RegisterBenchmark((n + "/" + what + "/ours").c_str(), [engine, s](benchmark::State& st) { ours(st, engine, s); })
                ->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
            benchmark::RegisterBenchmark((n + "/" + what + "/raw").c_str(), [engine, s](benchmark::State& st) { raw(st, engine, s); })
                ->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
            reporter.addPair(n + "/" + what + "/ours", n + "/" + what + "/raw", 2.0);
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    return reporter.allWithinLimits() ? 0 : 1;
}
