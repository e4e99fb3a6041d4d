// Claim output over the sample practice (TOLLMARK_BENCH_PATIENTS, default 10,000 patients):
//
//  - the 837P file for its first 10,000 claims (as primary claims, each read with its case,
//    patient, insureds, carriers, providers and charges, and written to one interchange) against
//    the raw engine reading the same rows (per claim its row, its charges, case, patient, carrier
//    and provider, each through its index) and writing them out as text; target at most 2x;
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

// Claims caps how many claim numbers main collects, lowest first. Forms caps how many of those
// claims the PDF benchmark reads.
constexpr int Claims = 10000;
constexpr int Forms = 1000;

// Holds what one engine's benchmarks share. main fills one per sample and moves it into
// g_practices. It registers pointers to the elements only after that loop ends, so the vector
// never grows while those pointers are in use.
struct Practice {
    SamplePractice sample;
    QString sqliteFile;
    std::unique_ptr<Connection> c;
    // Every KVECR code, trimmed and upper-cased, in code order. The first one is the fallback
    // receiver that ours gives to claims without one.
    QStringList receivers;
    QList<std::int64_t> claims;        // the claims written
    // The six queries that raw runs by index, in this order: claim, charges, case, patient,
    // carrier, provider.
    std::vector<std::string> rawQueries;   // the raw side's, in the engine's dialect
    // The temporary directory. It holds both the writer's interchange files and raw.txt, and each
    // benchmark deletes its files after every pass.
    QString outDir;
};
std::vector<Practice> g_practices;

// The 837P of the practice's claims through the program's reader and writer.
void ours(benchmark::State& state, Practice* p)
{
    // Reset on each pass, so the counter reports only the last iteration's output size.
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Captures each receiver's submission number before the writer reserves new ones, so the
        // untimed step below can put them back. This capture is part of the timed work.
        const QList<RowData> numbers =
            RowQueries::selectRows(*p->c, QStringLiteral("SELECT [Code], [Unique_Submission_Number] FROM KVECR"));
        ClaimReader reader(*p->c);
        Claim837::Writer writer(*p->c, p->outDir, p->receivers);
        // The writer is opened with a fixed date and time, so no iteration depends on the real
        // clock.
        writer.open({1, 1, QDateTime(QDate(2026, 12, 12), QTime(9, 30))});
        for (const std::int64_t n : p->claims) {
            // A claim the reader cannot produce is skipped. The "claims" counter still reports the
            // full size of p->claims.
            auto claim = reader.read(n, 1);
            if (!claim)
                continue;
            // With the receivers sorted by code, the fallback is always the lowest code.
            if (claim->receiver.isEmpty())
                claim->receiver = p->receivers.first();   // paper carriers too: every claim goes in
            writer.stage(*claim);
            writer.keep();
        }
        bytes = 0;
        // finish answers the paths of the files it wrote. Their sizes are summed, and the files
        // are deleted so they do not pile up in outDir across iterations.
        for (const QString& f : writer.finish()) {
            bytes += QFileInfo(f).size();
            QFile::remove(f);
        }
        // Restoring the captured submission numbers is left out of the timing. This lets every
        // iteration, and the PostgreSQL schema after the run, start from the same numbers.
        state.PauseTiming();
        for (const RowData& r : numbers)
            TcpQuery::exec(*p->c, QStringLiteral("UPDATE KVECR SET [Unique_Submission_Number] = ? WHERE [Code] = ?"),
                           {r.value(QStringLiteral("Unique_Submission_Number")), r.value(QStringLiteral("Code"))});
        state.ResumeTiming();
    }
    // Both counters are taken after the loop, so they describe the last iteration.
    state.counters["claims"] = double(p->claims.size());
    state.counters["bytes"] = double(bytes);
}

// The raw engine: per claim its row, its charges, its case, patient, carrier and provider, each
// through the key its index is on, every field written out.
class RawReader
{
public:
    // Any engine name other than "pg" is treated as SQLite and opens the working copy.
    RawReader(const Practice& p, const std::vector<std::string>& queries) : m_pg(p.sample.engine == "pg")
    {
        if (m_pg) {
            m_conn = PQconnectdb(p.sample.conninfo.toUtf8().constData());
            // Sets the sample's schema as the search path so the unqualified table names in the
            // queries resolve to it.
            PQclear(PQexec(m_conn, ("SET search_path TO " + p.sample.schema.toStdString()).c_str()));
            for (size_t i = 0; i < queries.size(); ++i) {
                std::string sql = queries[i];
                // Rewrites each ? as a numbered placeholder, left to right. For example, "a = ?
                // AND b = ?" becomes "a = $1 AND b = $2".
                for (int n = 1; sql.find('?') != std::string::npos; ++n)
                    sql.replace(sql.find('?'), 1, "$" + std::to_string(n));
                // Each statement is named "q" followed by its index, the same name run uses when
                // executing it.
                PQclear(PQprepare(m_conn, ("q" + std::to_string(i)).c_str(), sql.c_str(), 0, nullptr));
            }
        } else {
            // The raw reader only reads, so the working copy is opened read-only.
            sqlite3_open_v2(p.sqliteFile.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
            for (const std::string& sql : queries) {
                sqlite3_stmt* st = nullptr;
                // A failed prepare still pushes its null statement. This keeps m_statements
                // aligned with the query indices.
                if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                    std::fprintf(stderr, "raw sqlite: %s\n", sqlite3_errmsg(m_db));
                m_statements.push_back(st);
            }
        }
    }
    // Only the handles of the engine actually opened are non-null, so each release below is
    // guarded or loops over an empty list.
    ~RawReader()
    {
        for (sqlite3_stmt* st : m_statements)
            sqlite3_finalize(st);
        if (m_db)
            sqlite3_close_v2(m_db);
        if (m_conn)
            PQfinish(m_conn);
    }
    // Runs query i with one parameter, appends every field to `out`; answers the first row's fields.
    std::vector<std::string> run(size_t i, const std::string& param, std::string& out)
    {
        // Stays empty when the query finds no row. raw relies on this to skip a claim it cannot
        // find.
        std::vector<std::string> first;
        if (m_pg) {
            const char* values[] = {param.c_str()};
            // The parameter is sent as text, and the server converts it to the column's type.
            PGresult* r = PQexecPrepared(m_conn, ("q" + std::to_string(i)).c_str(), 1, values, nullptr, nullptr, 0);
            for (int row = 0; row < PQntuples(r); ++row) {
                for (int f = 0; f < PQnfields(r); ++f) {
                    // Fields are copied by length, each followed by '*', and each row ends in
                    // "~\n". For example, a row with "12" and "AB" becomes "12*AB*~\n".
                    out.append(PQgetvalue(r, row, f), size_t(PQgetlength(r, row, f)));
                    out += '*';
                    if (row == 0)
                        first.emplace_back(PQgetvalue(r, row, f));
                }
                out += "~\n";
            }
            PQclear(r);
            return first;
        }
        sqlite3_stmt* st = m_statements[i];
        char* end = nullptr;
        // The parameter is bound as an integer only when the whole string parses as base-10. For
        // example, "42" binds as 42, while "42A" or an empty string binds as text.
        const long long n = std::strtoll(param.c_str(), &end, 10);
        if (!param.empty() && end && *end == '\0')
            sqlite3_bind_int64(st, 1, n);
        else
            sqlite3_bind_text(st, 1, param.c_str(), int(param.size()), SQLITE_TRANSIENT);
        bool firstRow = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < sqlite3_column_count(st); ++f) {
                const unsigned char* text = sqlite3_column_text(st, f);
                // A NULL column gives a null pointer and zero bytes, so it appends nothing before
                // its '*'.
                out.append(text ? reinterpret_cast<const char*>(text) : "", size_t(sqlite3_column_bytes(st, f)));
                out += '*';
                if (firstRow)
                    first.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            firstRow = false;
            out += "~\n";
        }
        // Resets the statement so the next call can bind and step it again.
        sqlite3_reset(st);
        return first;
    }

private:
    bool m_pg;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    PGconn* m_conn = nullptr;
};

void raw(benchmark::State& state, Practice* p)
{
    for (auto _ : state) {
        std::string out;
        // Reserves 8 << 20 = 8,388,608 bytes up front, so growing the string costs little inside
        // the timed loop.
        out.reserve(8 << 20);
        // Built inside the timed loop, so connecting and preparing the six statements count in
        // every iteration.
        RawReader db(*p, p->rawQueries);
        for (const std::int64_t n : p->claims) {
            const std::string claim = std::to_string(n);
            // Claim Number, Chart Number, Case Number, Insurance Carrier 1, Provider
            const std::vector<std::string> c = db.run(0, claim, out);
            // The claim row must carry at least the five key columns that the lookups below index
            // into.
            if (c.size() < 5)
                continue;
            db.run(1, claim, out);                         // its charges
            // The case number is looked up as read. The chart, carrier and provider below are
            // upper-cased because queries 3 to 5 compare against the upper-case key expression.
            db.run(2, c[2], out);                          // the case
            std::string chart = c[1];
            for (char& ch : chart)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            db.run(3, chart, out);                         // the patient
            std::string carrier = c[3], provider = c[4];
            for (char& ch : carrier)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            for (char& ch : provider)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            db.run(4, carrier, out);                       // the carrier
            db.run(5, provider, out);                      // the provider
        }
        // The text is written and then removed, so the raw side pays for a file write just as the
        // writer does.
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
    // The claims are read before the timing loop, so only drawing the forms and rendering the PDF
    // are measured.
    ClaimReader reader(*p->c);
    QList<ClaimOut::Claim> claims;
    for (int i = 0; i < Forms && i < p->claims.size(); ++i)
        if (auto c = reader.read(p->claims[i], 1))
            claims << *c;
    int pages = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // pages keeps the page count of the last rendering, which feeds both counters.
        pages = PdfRenderer::write(ClaimForm::document(claims, {}), buffer);
    }
    state.counters["pages"] = pages;
    // kIsRate divides the page count by the measured time, giving pages per second.
    state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// The raw side's queries in the engine's own SQL, each key compared through its index expression.
std::vector<std::string> rawQueries(Connection& c)
{
    // Answers, as SQL text, the key expression RowQueries::keyColumn gives for that table's
    // column. With upper set, it asks for the upper-case form.
    auto key = [&](const char* table, const char* column, bool upper = false) {
        return RowQueries::keyColumn(c, QString::fromLatin1(table), QString::fromLatin1(column), upper).toStdString();
    };
    // The order must match the indices raw uses. Query 0 compares "Claim Number" directly; the
    // others go through key so they can use the practice's indexes. raw reads the first five
    // columns of query 0.
    return {
        "SELECT \"Claim Number\", \"Chart Number\", \"Case Number\", \"Insurance Carrier 1\", \"Provider\", \"EMC Receiver 1\", "
        "\"Frequency_Type\", \"Date Created\", \"Facility\", \"Diagnosis Code 1\", \"Diagnosis Code 2\", \"Diagnosis Code 3\", "
        "\"Diagnosis Code 4\" FROM KVCLA WHERE \"Claim Number\" = ?",
        "SELECT \"Entry Number\", \"Date From\", \"Date To\", \"Procedure Code\", \"Modifier 1\", \"Modifier 2\", \"Modifier 3\", "
        "\"Modifier 4\", \"Place of Service\", \"Units\", \"Amount\", \"Diagnosis 1\", \"Diagnosis 2\", \"Diagnosis 3\", \"Diagnosis 4\" "
        "FROM KVTRN WHERE " + key("KVTRN", "Claim Number") + " = ? AND \"Transaction Type\" < 'H' ORDER BY \"Date From\", \"Entry Number\"",
        "SELECT \"Insurance Carrier #1\", \"Insured #1\", \"Insured Relationship #1\", \"Policy Number #1\", \"Group Number #1\", "
        "\"Accept Assignment #1\", \"Referring Provider\", \"Assigned Provider\", \"Facility\" FROM KVCAS WHERE " + key("KVCAS", "Case Number") + " = ?",
        "SELECT \"Chart Number\", \"Last Name\", \"First Name\", \"Middle Initial\", \"Street 1\", \"Street 2\", \"City\", \"State\", "
        "\"Zip Code\", \"Phone 1\", \"Date of Birth\", \"Sex\", \"Signature on File\" FROM KVPAT WHERE " + key("KVPAT", "Chart Number", true) + " = ?",
        "SELECT \"Code\", \"Name\", \"EMC Payor Number\", \"Type\", \"Street 1\", \"City\", \"State\", \"Zip Code\" FROM KVINS WHERE " +
            key("KVINS", "Code", true) + " = ?",
        "SELECT \"Code\", \"Last Name\", \"First Name\", \"National Provider Identifier\", \"SSN or Fed Tax ID\", \"Taxonomy_Code\" FROM KVPHY WHERE " +
            key("KVPHY", "Code", true) + " = ?",
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Runs headless with the offscreen platform unless the caller already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The number of sample patients, 10,000 unless TOLLMARK_BENCH_PATIENTS sets another.
    const int patients = benchPatients(10000);
    QTemporaryDir dir;
    for (const SamplePractice& sample : samplePractices(1, patients)) {
        Practice p;
        p.sample = sample;
        p.outDir = dir.path();
        // The writer reserves control numbers in the practice, so SQLite works on a copy in the
        // temporary directory. The copy is made writable whatever permissions the cached file had.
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
        // Claim numbers are taken in ascending order until Claims of them are collected.
        for (const RowData& r : RowQueries::selectRows(*p.c, QStringLiteral("SELECT [Claim Number] FROM KVCLA ORDER BY [Claim Number]"))) {
            if (p.claims.size() == Claims)
                break;
            p.claims << r.integer(QStringLiteral("Claim Number"));
        }
        // At least one receiver is needed as the fallback, and at least one claim to write.
        if (p.receivers.isEmpty() || p.claims.isEmpty()) {
            std::fprintf(stderr, "claim_output_bench: %s has no receivers or claims\n", sample.name().c_str());
            return 1;
        }
        p.rawQueries = rawQueries(*p.c);
        std::fprintf(stderr, "claim_output_bench: %s, %lld claims\n", sample.name().c_str(), (long long)p.claims.size());
        g_practices.push_back(std::move(p));
    }

    RatioReporter reporter;
    for (Practice& p : g_practices) {
        const std::string what = p.sample.engine + "/claims_837p_" + std::to_string(p.claims.size());
        // Each side runs twice on wall-clock time. addPair asks the reporter to hold ours to at
        // most 2.0 times raw.
        benchmark::RegisterBenchmark((what + "/ours").c_str(), ours, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark((what + "/raw").c_str(), raw, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        reporter.addPair(what + "/ours", what + "/raw", 2.0);
        // The form rendering runs once and has no raw counterpart to compare against.
        benchmark::RegisterBenchmark((p.sample.engine + "/claim_forms_pdf_" + std::to_string(Forms)).c_str(), forms, &p)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Exits with 1 when any registered pair goes over its ratio limit.
    return reporter.allWithinLimits() ? 0 : 1;
}
