// Balances over a practice-sized transaction table: the practice-totals pass and the patient
// remainder of single charts, each against the raw engine doing the same work in the same run.
//
// The program builds its own KVTRN of 1,000,000 rows (20,000 charts of 50 transactions) on SQLite
// and, when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server, on PostgreSQL. The table is the
// practice schema's KVTRN with the indexes these reads use (chart number, entry number); the other
// twenty-odd indexes only slow the generation down.
#include "Balances.h"
#include "BenchSupport.h"
#include "Connection.h"
#include "PatientDue.h"
#include "PracticeTotals.h"
#include "SchemaTable.h"
#include "TransactionLookup.h"

#include <QDate>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

namespace {

// Rows is 20,000 × 50 = 1,000,000, and row r belongs to chart r / 50, so rows 0 to 49 all carry
// C0000000.
constexpr int Charts = 20000;
constexpr int RowsPerChart = 50;
constexpr int Rows = Charts * RowsPerChart;
// These are drawn in main with replacement from all 20,000 charts, so the same chart can come up
// more than once. The same list serves every engine and verify.
constexpr int RemainderCharts = 2000;   // charts looked up per iteration

// The index is zero-padded to seven digits, so 42 becomes "C0000042" and the text order of the
// keys matches their numeric order.
QString chart(int i) { return QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')); }

TableDef benchKvtrn()
{
    // This copies the practice schema's KVTRN definition with all its columns and drops every
    // index except the two named below.
    TableDef def = findSchemaTable(QStringLiteral("KVTRN"))->def;
    QList<IndexDef> kept;
    for (const IndexDef& ix : def.indexes)
        if (ix.name == u"IDXCHARTNUMBER" || ix.name == u"IDXENTRYNUMBER")
            kept << ix;
    def.indexes = kept;
    return def;
}

// ---- generation: one transaction, multi-row prepared inserts through the layer

const char* const Columns[] = {
    "Chart Number", "Case Number", "Date From", "Document Number", "Procedure Code", "Transaction Type",
    "Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
    "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount", "Unapplied Amount",
    "Guarantor Responsible", "Guarantor Paid", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid",
    "Accept Assignment 1", "Accept Assignment 2", "Accept Assignment 3", "Date Modified",
};
// There are 23 names, and each generated row binds exactly 23 values in this order. The paid array
// fills the six "Amount Paid"/"Adjustment" columns, and the eight booleans fill Guarantor
// Responsible through Accept Assignment 3.
constexpr int ColumnCount = int(std::size(Columns));
// 1,000,000 rows divide evenly by 100, so no partial batch is ever left unexecuted. Each statement
// holds 100 × 23 = 2,300 placeholders.
constexpr int RowsPerInsert = 100;

void generate(Connection& c)
{
    c.createTable(benchKvtrn());
    QStringList names;
    for (const char* n : Columns)
        names << QStringLiteral("[%1]").arg(QString::fromLatin1(n));
    // One tuple is "(?,?,…)" with 23 marks. RowsPerInsert copies of it form a single multi-row
    // VALUES list.
    QString tuple = QStringLiteral("(") + QStringList(QList<QString>(ColumnCount, QStringLiteral("?"))).join(u',')
                    + QStringLiteral(")");
    QStringList tuples(QList<QString>(RowsPerInsert, tuple));
    // The statement is built and cached once. Each batch only rebinds its values and runs it
    // again.
    Statement& insert = c.cached(QStringLiteral("INSERT INTO KVTRN (%1) VALUES %2")
                                     .arg(names.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", "))));

    // The fixed seed gives every run and every engine identical rows, which keeps timings and the
    // verified sums comparable.
    std::mt19937 rng(20261212);
    // cents yields 500 to 40,000, so amounts run from 5.00 to 400.00. pct serves as a 0–99
    // percentage roll.
    std::uniform_int_distribution<int> cents(500, 40000), pct(0, 99);
    const QDateTime stamp(QDate(2026, 12, 12), QTime(9, 30));
    // sizeof - 1 leaves out each array's terminating NUL. Because 'A' repeats in the charges list,
    // it is drawn 5 times in 11.
    const char charges[] = "AAAAABCDEGH", payments[] = "IIIJKLMNO", others[] = "STUVPZQ";
    // The whole million-row generation runs in one transaction, committed only at the end.
    Transaction tx(c);
    int inBatch = 0;
    for (int r = 0; r < Rows; ++r) {
        const int who = r / RowsPerChart;
        const int kind = pct(rng);
        QChar type;
        double amount = cents(rng) / 100.0;
        double paid[6] = {0, 0, 0, 0, 0, 0};
        // 60% of rows are charges. For half of those, insurance 1 pays 60% of the amount rounded
        // to cents: 200.00 gives -120.00. For a quarter of them, the guarantor then pays the rest
        // (-80.00), so the row nets to zero.
        if (kind < 60) {
            type = QChar(charges[pct(rng) % (sizeof charges - 1)]);
            const int split = pct(rng);
            if (split < 50)
                paid[0] = -std::round(amount * 60) / 100.0;
            if (split < 25)
                paid[3] = -(amount + paid[0]);
        } else if (kind < 90) {
            type = QChar(payments[pct(rng) % (sizeof payments - 1)]);
            amount = -amount;
        } else {
            type = QChar(others[pct(rng) % (sizeof others - 1)]);
            amount = type == u'V' ? amount : (type == u'P' || type == u'Z' ? 0.0 : -std::round(amount * 10) / 100.0);
        }
        // Row k of the current batch owns placeholders k × 23 through k × 23 + 22.
        const int base = inBatch * ColumnCount;
        int i = base;
        insert.bind(i++, chart(who));
        insert.bind(i++, who + 1);
        // Dates of service cycle through 700 days starting 2025-01-01.
        insert.bind(i++, QDate(2025, 1, 1).addDays(r % 700));
        insert.bind(i++, QStringLiteral("2601010000"));
        insert.bind(i++, QStringLiteral("99213"));
        insert.bind(i++, QString(type));
        insert.bind(i++, amount);
        for (double p : paid)
            insert.bind(i++, p);
        // Unapplied Amount repeats the amount for types 'I' through 'R' in letter order and is
        // zero otherwise.
        insert.bind(i++, type >= u'I' && type <= u'R' ? amount : 0.0);
        // The second flag, Guarantor Paid, is true 20% of the time. The other seven are true 70%
        // of the time.
        for (int f = 0; f < 8; ++f)
            insert.bind(i++, pct(rng) < (f == 1 ? 20 : 70));
        insert.bind(i++, stamp);
        // After every 100th row the batch executes and the statement resets. The next batch
        // overwrites all the bound slots.
        if (++inBatch == RowsPerInsert) {
            insert.next();
            insert.reset();
            inBatch = 0;
        }
    }
    tx.commit();
}

// ---- the raw engines

struct RawSqlite {
    sqlite3* db = nullptr;
    // The raw engines open the same file or server directly, bypassing the Connection layer, so
    // their timings are the baseline.
    explicit RawSqlite(const QString& file) { sqlite3_open(file.toUtf8().constData(), &db); }
    ~RawSqlite() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        // On failure the error is printed and a null statement comes back.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(db));
        return st;
    }
};

struct RawPg {
    PGconn* conn;
    RawPg(const QString& conninfo, const QString& schema)
    {
        conn = PQconnectdb(conninfo.toUtf8().constData());
        // The search path points unqualified KVTRN at the benchmark's own schema.
        PQclear(PQexec(conn, ("SET search_path TO " + schema).toUtf8().constData()));
    }
    ~RawPg() { PQfinish(conn); }
    void prepare(const char* name, const QString& sql)
    {
        PGresult* r = PQprepare(conn, name, sql.toUtf8().constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw PostgreSQL: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
};

// The patient-due remainder written out by hand for the raw engines, on the same index expression.
QString rawRemainderSql(bool pg)
{
    // The boolean literals differ by engine: TRUE/FALSE on PostgreSQL, 1/0 on SQLite.
    const QString t = pg ? QStringLiteral("TRUE") : QStringLiteral("1");
    const QString f = pg ? QStringLiteral("FALSE") : QStringLiteral("0");
    // Only charges 'A' to 'H' count, with the guarantor and all three insurances flagged but
    // Guarantor Paid not. When no row matches, SUM gives NULL, which both reading paths turn into
    // 0.
    return QStringLiteral(
               "SELECT SUM(COALESCE(\"Amount\", 0) + COALESCE(\"Insurance 1 Amount Paid\", 0) "
               "+ COALESCE(\"Insurance 2 Amount Paid\", 0) + COALESCE(\"Insurance 3 Amount Paid\", 0) "
               "+ COALESCE(\"Guarantor Amount Paid\", 0) + COALESCE(\"Attorney Amount Paid\", 0) "
               "+ COALESCE(\"Adjustment Amount\", 0)) FROM KVTRN WHERE COALESCE(\"Chart Number\", '') = %3 "
               "AND \"Transaction Type\" >= 'A' AND \"Transaction Type\" <= 'H' AND \"Guarantor Responsible\" = %1 "
               "AND \"Insurance 1 Paid\" = %1 AND \"Insurance 2 Paid\" = %1 AND \"Insurance 3 Paid\" = %1 "
               "AND \"Guarantor Paid\" = %2")
        .arg(t, f, pg ? QStringLiteral("$1") : QStringLiteral("?"));
}

// This is the plain sum of Amount over every row, the raw side of the practice-totals pair.
const char* const RawTotalSql = "SELECT SUM(\"Amount\") FROM KVTRN";

std::vector<BenchEngine> g_engines;
std::vector<int> g_charts;
bool g_ok = true;

// A mismatch is recorded rather than aborting, so the benchmarks still run but the process exits
// 1.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "MISMATCH: %s\n", what);
        g_ok = false;
    }
}

// ---- practice totals

void oursTotals(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    SilentProgress progress;
    Currency total;
    // Only the last iteration's total survives into the counter.
    for (auto _ : state)
        total = computePracticeTotals(*c, &progress).total;
    state.counters["total"] = total.toDouble();
}

void rawTotals(benchmark::State& state, const BenchEngine* e)
{
    double total = 0;
    // The engine is picked by its name "pg"; any other name means the SQLite file.
    if (e->name == "pg") {
        RawPg raw(e->conninfo, e->schema);
        raw.prepare("total", QString::fromLatin1(RawTotalSql));
        for (auto _ : state) {
            PGresult* r = PQexecPrepared(raw.conn, "total", 0, nullptr, nullptr, nullptr, 0);
            total = std::strtod(PQgetvalue(r, 0, 0), nullptr);
            PQclear(r);
        }
    } else {
        RawSqlite raw(e->sqliteFile);
        sqlite3_stmt* st = raw.prepare(QString::fromLatin1(RawTotalSql));
        for (auto _ : state) {
            // The aggregate returns one row. The reset lets the same prepared statement run again
            // next iteration.
            sqlite3_step(st);
            total = sqlite3_column_double(st, 0);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    state.counters["total"] = total;
}

// ---- patient remainder of single charts

void oursRemainder(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    Currency sum;
    for (auto _ : state) {
        // The sum is cleared per iteration, so the counter shows one pass over the 2,000 charts.
        sum = {};
        for (int i : g_charts)
            sum += Balances::patientRemainder(*c, chart(i), false);
    }
    state.counters["sum"] = sum.toDouble();
}

void rawRemainder(benchmark::State& state, const BenchEngine* e)
{
    double sum = 0;
    // Keys are encoded before timing starts, so the UTF-8 conversion is not measured.
    std::vector<QByteArray> keys;
    for (int i : g_charts)
        keys.push_back(chart(i).toUtf8());
    if (e->name == "pg") {
        RawPg raw(e->conninfo, e->schema);
        raw.prepare("remainder", rawRemainderSql(true));
        for (auto _ : state) {
            sum = 0;
            for (const QByteArray& k : keys) {
                const char* p[1] = {k.constData()};
                PGresult* r = PQexecPrepared(raw.conn, "remainder", 1, p, nullptr, nullptr, 0);
                sum += std::strtod(PQgetvalue(r, 0, 0), nullptr);
                PQclear(r);
            }
        }
    } else {
        RawSqlite raw(e->sqliteFile);
        sqlite3_stmt* st = raw.prepare(rawRemainderSql(false));
        for (auto _ : state) {
            sum = 0;
            for (const QByteArray& k : keys) {
                // SQLITE_STATIC makes SQLite use the buffer without copying it. keys lives until
                // after the statement is finalized.
                sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_STATIC);
                sqlite3_step(st);
                sum += sqlite3_column_double(st, 0);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    state.counters["sum"] = sum;
}

// The service must answer what the raw engine answers before its speed means anything.
void verify(const BenchEngine& e)
{
    auto c = e.open(false);
    // The layer is checked against direct SQL for the practice total and the first 200 sampled
    // charts.
    const PracticeTotals t = computePracticeTotals(*c);
    double rawTotal = 0;
    std::vector<double> rawRemainders;
    if (e.name == "pg") {
        RawPg raw(e.conninfo, e.schema);
        PGresult* r = PQexec(raw.conn, RawTotalSql);
        rawTotal = std::strtod(PQgetvalue(r, 0, 0), nullptr);
        PQclear(r);
        raw.prepare("check", rawRemainderSql(true));
        for (int i = 0; i < 200; ++i) {
            const QByteArray k = chart(g_charts[i]).toUtf8();
            const char* p[1] = {k.constData()};
            r = PQexecPrepared(raw.conn, "check", 1, p, nullptr, nullptr, 0);
            rawRemainders.push_back(std::strtod(PQgetvalue(r, 0, 0), nullptr));
            PQclear(r);
        }
    } else {
        RawSqlite raw(e.sqliteFile);
        sqlite3_stmt* st = raw.prepare(QString::fromLatin1(RawTotalSql));
        sqlite3_step(st);
        rawTotal = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        st = raw.prepare(rawRemainderSql(false));
        for (int i = 0; i < 200; ++i) {
            const QByteArray k = chart(g_charts[i]).toUtf8();
            sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_STATIC);
            sqlite3_step(st);
            rawRemainders.push_back(sqlite3_column_double(st, 0));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    // The raw total goes through roundMoney before the comparison. Each remainder is compared
    // straight from Currency::fromDouble.
    check(t.total == roundMoney(Currency::fromDouble(rawTotal)), "practice total");
    for (int i = 0; i < 200; ++i)
        check(Balances::patientRemainder(*c, chart(g_charts[i]), false) == Currency::fromDouble(rawRemainders[i]),
              "patient remainder");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_engines = benchEngines(QStringLiteral("posting"));
    // Seed 7 draws 2,000 chart indexes in 0 to 19,999.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, Charts - 1);
    for (int i = 0; i < RemainderCharts; ++i)
        g_charts.push_back(pick(rng));

    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        {
            QElapsedTimer timer;
            timer.start();
            auto c = e.open(true);
            generate(*c);
            // ANALYZE refreshes planner statistics for the freshly filled table and its two
            // indexes.
            if (e.name == "pg")
                c->execDirect(QStringLiteral("ANALYZE KVTRN"));
            else
                c->execDirect(QStringLiteral("ANALYZE"));
            std::printf("%s: %d rows generated in %.1f s\n", e.name.c_str(), Rows, timer.elapsed() / 1000.0);
        }
        // Verification runs before the benchmarks are registered. A mismatch sets g_ok but does
        // not skip them.
        verify(e);
        const std::string n = e.name;
        // &e points into g_engines, which stays unchanged until dropBenchEngines runs after all
        // the benchmarks.
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)
                ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        };
        reg("practice_totals_1m/ours", oursTotals);
        reg("practice_totals_1m/raw_sum", rawTotals);
        reg("patient_remainder_2000_charts/ours", oursRemainder);
        reg("patient_remainder_2000_charts/raw", rawRemainder);
        // Each layer benchmark is paired with its raw counterpart with a factor of 1.5. The exit
        // status depends on reporter.allWithinLimits().
        reporter.addPair(n + "/practice_totals_1m/ours", n + "/practice_totals_1m/raw_sum", 1.5);
        reporter.addPair(n + "/patient_remainder_2000_charts/ours", n + "/patient_remainder_2000_charts/raw", 1.5);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    if (!g_ok)
        std::fprintf(stderr, "the services disagreed with the raw engine\n");
    // The exit code is 0 only when every check agreed and the reporter's limits held.
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
