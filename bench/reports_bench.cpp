// The reports over a generated sample practice (TOLLMARK_BENCH_PATIENTS, default 100,000 patients):
//
//  - Patient Aging as the report reads it (patients a slice at a time, then the grouped sums of
//    their chart range) against one raw aggregate query of the engine computing the same buckets
//    per chart in one pass, on SQLite and (when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a
//    server) PostgreSQL; target 2x;
//  - the Patient Aging PDF rendered whole, reported as pages per second (no raw counterpart).
#include "BenchSupport.h"
#include "Clock.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PatientAgingReport.h"
#include "PdfRenderer.h"
#include "PracticeDatabase.h"
#include "SamplePractice.h"
#include "Settings.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// The aging buckets count back from this date. The report's clock is fixed at noon on it.
const QDate AsOf(2026, 6, 30);   // the sample practice's last day

// The settings file sits in a fresh temporary directory.
std::unique_ptr<Settings> g_settings;

// This bundles what a report needs. session is built in the body from *c, and being declared last,
// it is destroyed before the connection.
struct Report {
    std::unique_ptr<Connection> c;
    BenchBoxes boxes;
    FixedClock clock{QDateTime(AsOf, QTime(12, 0))};
    std::unique_ptr<FixedSession> session;
    explicit Report(const SamplePractice& sample) : c(sample.open())
    {
        session = std::make_unique<FixedSession>(*c, boxes, clock, *g_settings);
    }
};

void oursAging(benchmark::State& state, const SamplePractice* sample)
{
    Report r(*sample);
    std::int64_t lines = 0;
    Currency sum;
    for (auto _ : state) {
        // Each iteration builds a new report and walks its cursor to the end. lines is reset per
        // iteration, while sum only feeds DoNotOptimize.
        auto cursor = PatientAgingReport(*r.session, AsOf).lines();
        PatientAgingReport::Line line;
        lines = 0;
        while (cursor->next(line)) {
            ++lines;
            sum += line.balance;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["lines"] = double(lines);
}

// The buckets of the default settings (0-30, 31-60, 61-90, 91+) by date of service, the balance,
// per chart, in one grouped query written straight for the engine.
QByteArray rawSql(bool pg)
{
    // d(30) yields the quoted ISO date 30 days before AsOf, '2026-05-31'.
    const auto d = [](int days) { return "'" + AsOf.addDays(-days).toString(Qt::ISODate).toLatin1() + "'"; };
    // Money is summed as integer ten-thousandths, so 12.34 becomes 123400. SQLite rounds
    // explicitly before the cast.
    const QByteArray ticks = pg ? "CAST((%1) * 10000 AS BIGINT)" : "CAST(ROUND((%1) * 10000) AS INTEGER)";
    const auto t = [&](const char* e) { return QString::fromLatin1(ticks).arg(QLatin1String(e)).toLatin1(); };
    const QByteArray rem = t("COALESCE(\"Amount\",0)+COALESCE(\"Insurance 1 Amount Paid\",0)+COALESCE(\"Insurance 2 Amount Paid\",0)"
                             "+COALESCE(\"Insurance 3 Amount Paid\",0)+COALESCE(\"Guarantor Amount Paid\",0)"
                             "+COALESCE(\"Attorney Amount Paid\",0)+COALESCE(\"Adjustment Amount\",0)");
    const QByteArray charge = "\"Transaction Type\" >= 'A' AND \"Transaction Type\" <= 'H'";
    // Rows are grouped case-insensitively by chart. A charge with no date falls in the newest
    // bucket, and each bucket's lower bound is inclusive. Column 5 is the total of Amount in
    // ticks.
    return "SELECT UPPER(\"Chart Number\"), "
           "SUM(CASE WHEN " + charge + " AND (\"Date From\" IS NULL OR \"Date From\" >= " + d(30) + ") THEN " + rem + " ELSE 0 END), "
           "SUM(CASE WHEN " + charge + " AND \"Date From\" < " + d(30) + " AND \"Date From\" >= " + d(60) + " THEN " + rem + " ELSE 0 END), "
           "SUM(CASE WHEN " + charge + " AND \"Date From\" < " + d(60) + " AND \"Date From\" >= " + d(90) + " THEN " + rem + " ELSE 0 END), "
           "SUM(CASE WHEN " + charge + " AND \"Date From\" < " + d(90) + " THEN " + rem + " ELSE 0 END), "
           "SUM(" + t("COALESCE(\"Amount\",0)") + ") FROM KVTRN GROUP BY UPPER(\"Chart Number\") ORDER BY 1";
}

void rawAging(benchmark::State& state, const SamplePractice* sample)
{
    const bool pg = sample->engine == "pg";
    const QByteArray sql = rawSql(pg);
    std::int64_t rows = 0, sum = 0;
    if (pg) {
        PGconn* conn = PQconnectdb(sample->conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + sample->schema.toUtf8()).constData()));
        for (auto _ : state) {
            PGresult* r = PQexec(conn, sql.constData());
            // A failed query marks the benchmark skipped with the server's message and stops
            // iterating.
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
                break;
            }
            rows = PQntuples(r);
            for (int i = 0; i < rows; ++i)
                sum += std::atoll(PQgetvalue(r, i, 5));
            PQclear(r);
        }
        PQfinish(conn);
    } else {
        sqlite3* db = nullptr;
        // The SQLite file is opened read-only.
        sqlite3_open_v2(sample->file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
        } else {
            for (auto _ : state) {
                rows = 0;
                // The loop steps through every grouped row, then resets the statement for the next
                // run.
                while (sqlite3_step(st) == SQLITE_ROW) {
                    ++rows;
                    sum += sqlite3_column_int64(st, 5);
                }
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["lines"] = double(rows);
}

void pdfAging(benchmark::State& state, const SamplePractice* sample)
{
    Report r(*sample);
    int pages = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        pages = PdfRenderer::write(PatientAgingReport(*r.session, AsOf).document(), out);
    }
    state.counters["pages"] = pages;
    // As a rate, pages times iterations is divided by elapsed time, which gives pages per second.
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform has to be set before QGuiApplication exists, so rendering needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PracticeDatabase::registerProcedures();
    QTemporaryDir dir;
    g_settings = std::make_unique<Settings>(QDir(dir.path()).filePath(QStringLiteral("settings.ini")));
    const int patients = benchPatients(100000);
    // The vector is not changed after registration, so each &s stays valid while the benchmarks
    // run.
    static std::vector<SamplePractice> samples = samplePractices(1, patients);
    RatioReporter reporter;
    for (const SamplePractice& s : samples) {
        const std::string n = s.engine + "/patient_aging_" + std::to_string(patients);
        // Layer and raw aging each run for at least one second of wall time.
        benchmark::RegisterBenchmark((n + "/ours").c_str(), oursAging, &s)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        benchmark::RegisterBenchmark((n + "/raw").c_str(), rawAging, &s)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
        // The layer's aging is paired with the raw query under a factor of 2.0.
        reporter.addPair(n + "/ours", n + "/raw", 2.0);
        // The PDF renders a single time, and it has no raw counterpart.
        benchmark::RegisterBenchmark((n + "/pdf").c_str(), pdfAging, &s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allWithinLimits() ? 0 : 1;
}
