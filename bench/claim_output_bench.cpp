// Claim output over the sample practice (TOLLMARK_BENCH_PATIENTS, default 10,000 patients):
//
//  - the 837P file for its first 10,000 claims (as primary claims, each read with its case,
//    patient, insureds, carriers, providers and charges, and written to one interchange) against
//    the raw engine reading the same rows in one join (claims to transactions, cases, patients,
//    carriers, providers) and writing them out as text; target at most 2x;
//  - 1,000 claim forms drawn whole and rendered to PDF: pages per second.
//
// The writer reserves its control number in the practice: SQLite works on a copy of the cached
// practice, PostgreSQL on the cached schema, whose receivers' numbers are put back afterwards.
#include "BenchSupport.h"
#include "Claim837.h"
#include "ClaimForm.h"
#include "ClaimReader.h"
#include "Connection.h"
#include "PdfRenderer.h"
#include "RowQueries.h"
#include "SamplePractice.h"
#include "TcpQuery.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int Claims = 10000;
constexpr int Forms = 1000;

struct Practice {
    SamplePractice sample;
    QString sqliteFile;
    std::unique_ptr<Connection> c;
    QStringList receivers;
    QList<std::int64_t> claims;        // the claims written
    std::string joinSql;               // the raw side's one query, in the engine's dialect
    QString outDir;
};
std::vector<Practice> g_practices;

// The 837P of the practice's claims through the program's reader and writer.
void ours(benchmark::State& state, Practice* p)
{
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QList<RowData> numbers =
            RowQueries::selectRows(*p->c, QStringLiteral("SELECT [Code], [Unique_Submission_Number] FROM KVECR"));
        ClaimReader reader(*p->c);
        Claim837::Writer writer(*p->c, p->outDir, p->receivers);
        writer.open({1, 1, QDateTime(QDate(2026, 12, 12), QTime(9, 30))});
        for (const std::int64_t n : p->claims) {
            auto claim = reader.read(n, 1);
            if (!claim)
                continue;
            if (claim->receiver.isEmpty())
                claim->receiver = p->receivers.first();   // paper carriers too: every claim goes in
            writer.stage(*claim);
            writer.keep();
        }
        bytes = 0;
        for (const QString& f : writer.finish()) {
            bytes += QFileInfo(f).size();
            QFile::remove(f);
        }
        state.PauseTiming();
        for (const RowData& r : numbers)
            TcpQuery::exec(*p->c, QStringLiteral("UPDATE KVECR SET [Unique_Submission_Number] = ? WHERE [Code] = ?"),
                           {r.value(QStringLiteral("Unique_Submission_Number")), r.value(QStringLiteral("Code"))});
        state.ResumeTiming();
    }
    state.counters["claims"] = double(p->claims.size());
    state.counters["bytes"] = double(bytes);
}

// The raw engine: the same rows in one join, each row's fields written out.
void raw(benchmark::State& state, Practice* p)
{
    const std::string last = std::to_string(p->claims.last());
    for (auto _ : state) {
        std::string out;
        out.reserve(8 << 20);
        auto add = [&](const char* text, int length) {
            out.append(text, size_t(length));
            out += '*';
        };
        if (p->sample.engine == "sqlite") {
            sqlite3* db = nullptr;
            sqlite3_open_v2(p->sqliteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, p->joinSql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_bind_int64(st, 1, p->claims.last());
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    add(reinterpret_cast<const char*>(sqlite3_column_text(st, i) ? sqlite3_column_text(st, i) : (const unsigned char*)""),
                        sqlite3_column_bytes(st, i));
                out += "~\n";
            }
            sqlite3_finalize(st);
            sqlite3_close_v2(db);
        } else {
            PGconn* conn = PQconnectdb(p->sample.conninfo.toUtf8().constData());
            PQclear(PQexec(conn, ("SET search_path TO " + p->sample.schema.toStdString()).c_str()));
            const char* values[] = {last.c_str()};
            PGresult* r = PQexecParams(conn, p->joinSql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                state.SkipWithError(PQerrorMessage(conn));
            for (int row = 0; row < PQntuples(r); ++row) {
                for (int i = 0; i < PQnfields(r); ++i)
                    add(PQgetvalue(r, row, i), PQgetlength(r, row, i));
                out += "~\n";
            }
            PQclear(r);
            PQfinish(conn);
        }
        QFile f(QDir(p->outDir).filePath(QStringLiteral("raw.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(out.data(), qint64(out.size()));
        f.close();
        f.remove();
    }
}

// Claim forms drawn whole, rendered to a PDF in memory.
void forms(benchmark::State& state, Practice* p)
{
    ClaimReader reader(*p->c);
    QList<ClaimOut::Claim> claims;
    for (int i = 0; i < Forms && i < p->claims.size(); ++i)
        if (auto c = reader.read(p->claims[i], 1))
            claims << *c;
    int pages = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        pages = PdfRenderer::write(ClaimForm::document(claims, {}), buffer);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// One join in the engine's own dialect, each key compared through the expression its index is on.
std::string joinSql(Connection& c)
{
    auto key = [&](const char* table, const char* alias, const char* column, bool upper = false) {
        QString k = RowQueries::keyColumn(c, QString::fromLatin1(table), QString::fromLatin1(column), upper);
        return k.replace(QStringLiteral("\"%1\"").arg(QLatin1String(column)), QStringLiteral("%1.\"%2\"").arg(QLatin1String(alias), QLatin1String(column)))
            .toStdString();
    };
    auto plain = [](const char* alias, const char* column, bool upper = false) {
        const std::string ref = std::string(alias) + ".\"" + column + "\"";
        return upper ? "UPPER(" + ref + ")" : ref;
    };
    const std::string param = c.kind() == EngineKind::Postgres ? "$1" : "?";
    // SQLite takes the tables in the order written with CROSS JOIN: claims by key first, then
    // each one's rows through their indexes, as the plan a careful hand would choose.
    const std::string join = c.kind() == EngineKind::Postgres ? " JOIN " : " CROSS JOIN ";
    return "SELECT c.\"Claim Number\", c.\"Chart Number\", c.\"Insurance Carrier 1\", c.\"EMC Receiver 1\", c.\"Frequency_Type\", "
           "c.\"Diagnosis Code 1\", c.\"Diagnosis Code 2\", c.\"Diagnosis Code 3\", c.\"Diagnosis Code 4\", "
           "t.\"Entry Number\", t.\"Date From\", t.\"Procedure Code\", t.\"Modifier 1\", t.\"Modifier 2\", t.\"Place of Service\", t.\"Units\", "
           "t.\"Amount\", t.\"Diagnosis 1\", t.\"Diagnosis 2\", t.\"Diagnosis 3\", t.\"Diagnosis 4\", "
           "cs.\"Policy Number #1\", cs.\"Group Number #1\", cs.\"Insured Relationship #1\", cs.\"Referring Provider\", "
           "p.\"Last Name\", p.\"First Name\", p.\"Middle Initial\", p.\"Street 1\", p.\"City\", p.\"State\", p.\"Zip Code\", "
           "p.\"Date of Birth\", p.\"Sex\", i.\"Name\", i.\"EMC Payor Number\", i.\"Type\", "
           "ph.\"Last Name\", ph.\"First Name\", ph.\"National Provider Identifier\", ph.\"SSN or Fed Tax ID\" "
           "FROM KVCLA c" + join + "KVTRN t ON " + key("KVTRN", "t", "Claim Number") + " = " + plain("c", "Claim Number") +
           join + "KVCAS cs ON " + key("KVCAS", "cs", "Case Number") + " = " + plain("c", "Case Number") +
           join + "KVPAT p ON " + key("KVPAT", "p", "Chart Number", true) + " = " + plain("c", "Chart Number", true) +
           " LEFT JOIN KVINS i ON " + key("KVINS", "i", "Code", true) + " = " + plain("c", "Insurance Carrier 1", true) +
           " LEFT JOIN KVPHY ph ON " + key("KVPHY", "ph", "Code", true) + " = " + plain("c", "Provider", true) +
           " WHERE c.\"Claim Number\" <= " + param + " AND t.\"Transaction Type\" < 'H' ORDER BY c.\"Claim Number\", t.\"Entry Number\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int patients = benchPatients(10000);
    QTemporaryDir dir;
    for (const SamplePractice& sample : samplePractices(1, patients)) {
        Practice p;
        p.sample = sample;
        p.outDir = dir.path();
        if (sample.engine == "sqlite") {
            p.sqliteFile = QDir(dir.path()).filePath(QStringLiteral("claims.db"));
            if (!QFile::copy(sample.file, p.sqliteFile)) {
                std::fprintf(stderr, "claim_output_bench: cannot copy %s\n", qPrintable(sample.file));
                return 1;
            }
            QFile::setPermissions(p.sqliteFile, QFile::ReadOwner | QFile::WriteOwner);
        }
        p.c = sample.engine == "sqlite" ? Connection::openSqlite(p.sqliteFile, false) : sample.open();
        for (const RowData& r : RowQueries::selectRows(*p.c, QStringLiteral("SELECT [Code] FROM KVECR ORDER BY [Code]")))
            p.receivers << r.text(QStringLiteral("Code")).trimmed().toUpper();
        for (const RowData& r : RowQueries::selectRows(*p.c, QStringLiteral("SELECT [Claim Number] FROM KVCLA ORDER BY [Claim Number]"))) {
            if (p.claims.size() == Claims)
                break;
            p.claims << r.integer(QStringLiteral("Claim Number"));
        }
        if (p.receivers.isEmpty() || p.claims.isEmpty()) {
            std::fprintf(stderr, "claim_output_bench: %s has no receivers or claims\n", sample.name().c_str());
            return 1;
        }
        p.joinSql = joinSql(*p.c);
        std::fprintf(stderr, "claim_output_bench: %s, %lld claims\n", sample.name().c_str(), (long long)p.claims.size());
        g_practices.push_back(std::move(p));
    }

    RatioReporter reporter;
    for (Practice& p : g_practices) {
        const std::string what = p.sample.engine + "/claims_837p_" + std::to_string(p.claims.size());
        benchmark::RegisterBenchmark((what + "/ours").c_str(), ours, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark((what + "/raw").c_str(), raw, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        reporter.addPair(what + "/ours", what + "/raw", 2.0);
        benchmark::RegisterBenchmark((p.sample.engine + "/claim_forms_pdf_" + std::to_string(Forms)).c_str(), forms, &p)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allWithinLimits() ? 0 : 1;
}
