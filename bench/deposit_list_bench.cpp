// The deposit list on a practice of 200,000 deposits: opening it on one day, on all days, and on
// all days with Show Unapplied Only (one deposit in ten has money left), each the first page of
// 100 rows in the Date-Description order, against the raw engine reading the same page with one
// query, on SQLite and (when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server) PostgreSQL.
#include "BenchSupport.h"
#include "Connection.h"
#include "DepositList.h"
#include "ListCursor.h"
#include "MessageBoxes.h"
#include "SchemaTable.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int Deposits = 200000;
constexpr int PerDay = 200;
const QDate FirstDay(2024, 1, 1);
const QDate Day = FirstDay.addDays(Deposits / PerDay / 2);   // a day in the middle

std::vector<BenchEngine> g_engines;

void prepareData(const BenchEngine& e)
{
    QElapsedTimer timer;
    timer.start();
    auto c = e.open(true);
    c->createTable(findSchemaTable(QStringLiteral("KVDEP"))->def);
    c->createTable(findSchemaTable(QStringLiteral("KVTRN"))->def);
    Statement& insert = c->cached(QStringLiteral(
        "INSERT INTO KVDEP ([Deposit Date], [Description], [Payor Type], [Payment Method], [Insurance Code], [Payor Name], "
        "[Check Number], [Payment Amount], [Unapplied Amount], [Payment Code], [Deposit Code]) "
        "VALUES (?, ?, 'Insurance', 'Check', ?, ?, ?, ?, ?, 'INSPAY', 'A')"));
    Transaction tx(*c);
    for (int i = 0; i < Deposits; ++i) {
        insert.reset();
        insert.bind(0, FirstDay.addDays(i / PerDay));
        insert.bind(1, QStringLiteral("Remittance %1").arg((i * 7919) % 100000, 5, 10, QLatin1Char('0')));
        insert.bind(2, QStringLiteral("C%1").arg(i % 40));
        insert.bind(3, QStringLiteral("Carrier %1").arg(i % 40));
        insert.bind(4, QString::number(100000 + i));
        insert.bind(5, double(50 + i % 900));
        insert.bind(6, i % 10 == 0 ? double(25 + i % 100) : 0.0);
        insert.next();
    }
    insert.reset();
    tx.commit();
    c->execDirect(e.name == "pg" ? QStringLiteral("ANALYZE kvdep") : QStringLiteral("ANALYZE"));
    std::printf("%s: %d deposits written in %.1f s\n", e.name.c_str(), Deposits, timer.elapsed() / 1000.0);
}

enum class Scope { Day, All, AllUnapplied };

// ---- ours: the deposit list as the window opens it (a new list, its filter, the first page)

void ours(benchmark::State& state, const BenchEngine* e, Scope scope)
{
    auto c = e->open(false);
    BenchBoxes boxes;
    std::int64_t rows = 0;
    for (auto _ : state) {
        DepositList list(*c, boxes);
        list.setShowAll(scope != Scope::Day);
        list.setUnappliedOnly(scope == Scope::AllUnapplied);
        list.setDate(Day, Day);
        list.cursor().seek(QString());
        rows += list.cursor().rowCount();
    }
    if (rows < state.iterations() * DepositList::PageSize)
        state.SkipWithError("the list read less than a page");
}

// ---- raw: the same first page by one query on the same order

QByteArray rawSql(Connection& c, Scope scope)
{
    // The order of the list's index, by the expressions the index is built on.
    const TableDef& def = c.tableDef(QStringLiteral("KVDEP"));
    QStringList order;
    for (const IndexPart& p : def.index(QStringLiteral("PRIMARY"))->parts())
        order << c.engine().indexPartSql(def, p);
    QString where;
    if (scope == Scope::Day)
        where = QStringLiteral(" WHERE %1 = ?").arg(order.front());
    else if (scope == Scope::AllUnapplied)
        where = QStringLiteral(" WHERE [Unapplied Amount] > 0");
    return c.engine()
        .translate(QStringLiteral("SELECT * FROM KVDEP%1 ORDER BY %2 LIMIT %3")
                       .arg(where, order.join(QStringLiteral(", ")))
                       .arg(DepositList::PageSize))
        .toUtf8();
}

void raw(benchmark::State& state, const BenchEngine* e, Scope scope)
{
    QByteArray sql;
    {
        auto c = e->open(false);
        sql = rawSql(*c, scope);
    }
    const std::int64_t rows = rawQueryRuns(state, *e, sql, scope == Scope::Day ? Day.toString(Qt::ISODate).toUtf8() : QByteArray());
    if (rows < state.iterations() * DepositList::PageSize)
        state.SkipWithError("the raw query read less than a page");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_engines = benchEngines(QStringLiteral("deplist"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        prepareData(e);
        const std::string n = e.name;
        for (const auto& [what, scope] : {std::pair{"first_page_one_day", Scope::Day}, std::pair{"first_page_all_days", Scope::All},
                                          std::pair{"first_page_all_unapplied", Scope::AllUnapplied}}) {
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
