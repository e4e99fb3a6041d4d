// The claim creation run over the unbilled charges of the sample practice (TOLLMARK_BENCH_PATIENTS,
// default 10,000 patients) against the raw engine doing the same work, in one run: one ordered
// SELECT of the charges, a case lookup per group, one INSERT per claim and one UPDATE per charge,
// each claim in a transaction of its own.
//
// The sample practice has every charge on a claim; the benchmark takes them off (remembering
// where they were) so that all of them are unbilled, and puts them back at the end. SQLite works on
// a copy of the cached practice; PostgreSQL on the cached schema itself, undone afterwards. The
// SQLite audit triggers are off on both sides (the raw connection lacks the trigger function); on
// PostgreSQL they fire for both.
#include "BenchSupport.h"
#include "ClaimCreation.h"
#include "Clock.h"
#include "Connection.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PracticeDatabase.h"
#include "SamplePractice.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <array>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Answers every question with its default button or choice and prints only errors to stderr, so
// claim creation never waits on a user.
class QuietBoxes final : public MessageBoxes
{
public:
    QuietBoxes() : MessageBoxes(QString()) {}
    void inform(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void error(const QString& t, const QString&) override { std::fprintf(stderr, "claims_bench: %s\n", qPrintable(t)); }
    Button ask(const QString&, const QString&, Buttons, Button d) override { return d; }
    int choose(const QString&, const QString&, const QStringList&, int d) override { return d; }

protected:
    Button askSilenceable(int, const QString&, const QString&, Buttons, Button d, bool&) override { return d; }
};

// Fixed at 2026-12-12 09:30, the same moment the raw run writes as its literal "now", so both
// sides stamp identical dates.
FixedClock g_clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
bool g_ok = true;

// ---- the raw engines behind one small interface: rows as text, ? parameters

using Row = std::vector<std::string>;

// The smallest surface both raw engines share. Rows come back as strings and parameters go in as
// strings, with ? placeholders.
class Raw
{
public:
    virtual ~Raw() = default;
    // query answers every row of the result; exec answers how many rows the statement changed.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<std::string>& params) = 0;
    virtual long long exec(const std::string& sql, const std::vector<std::string>& params) = 0;
    // An INSERT answering the new row's key.
    virtual long long insert(const std::string& sql, const std::vector<std::string>& params) = 0;
};

class RawSqlite final : public Raw
{
public:
    explicit RawSqlite(const QString& file)
    {
        // Read-write on the working copy. The 15,000 ms busy timeout lets it wait while the
        // program's own connection to the same file holds a lock.
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, 15000);
        // The audit triggers ask this function whether to write; here they never do.
        sqlite3_create_function_v2(m_db, "tm_audit_on", 1, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 0); }, nullptr,
                                   nullptr, nullptr);
        // tm_user, which the triggers also call, answers an empty text.
        sqlite3_create_function_v2(m_db, "tm_user", 0, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); },
                                   nullptr, nullptr, nullptr);
    }
    ~RawSqlite() override
    {
        // Every cached statement is finalized before the database is closed.
        for (auto& [sql, st] : m_cache)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }
    std::vector<Row> query(const std::string& sql, const std::vector<std::string>& params) override
    {
        sqlite3_stmt* st = run(sql, params);
        std::vector<Row> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // A NULL column stays an empty string.
            Row r(sqlite3_column_count(st));
            for (int i = 0; i < int(r.size()); ++i)
                if (auto t = sqlite3_column_text(st, i))
                    r[i] = reinterpret_cast<const char*>(t);
            rows.push_back(std::move(r));
        }
        sqlite3_reset(st);
        return rows;
    }
    long long exec(const std::string& sql, const std::vector<std::string>& params) override
    {
        sqlite3_stmt* st = run(sql, params);
        // Only SQLITE_ERROR is reported. The statement is reset either way.
        if (sqlite3_step(st) == SQLITE_ERROR)
            std::fprintf(stderr, "raw sqlite: %s\n", sqlite3_errmsg(m_db));
        sqlite3_reset(st);
        // sqlite3_changes counts the most recent INSERT, UPDATE or DELETE, so its value after
        // BEGIN or COMMIT is stale. rawRun sums only the stamp updates.
        return sqlite3_changes(m_db);
    }
    long long insert(const std::string& sql, const std::vector<std::string>& params) override
    {
        exec(sql, params);
        // The rowid of the row just inserted. rawRun stamps the claim's charges with this value.
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3_stmt* run(const std::string& sql, const std::vector<std::string>& params)
    {
        // Statements are cached by their SQL text. The reference into the map lets a first prepare
        // store its statement in place.
        sqlite3_stmt*& st = m_cache[sql];
        if (!st && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw sqlite: %s\n", sqlite3_errmsg(m_db));
        // Whole numbers go in as integers: the index expressions have no column affinity to convert text.
        for (int i = 0; i < int(params.size()); ++i) {
            const std::string& v = params[i];
            char* end = nullptr;
            const long long n = std::strtoll(v.c_str(), &end, 10);
            if (!v.empty() && end && *end == '\0')
                sqlite3_bind_int64(st, i + 1, n);
            else
                sqlite3_bind_text(st, i + 1, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        }
        return st;
    }
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_cache;
};

class RawPg final : public Raw
{
public:
    RawPg(const QString& conninfo, const QString& schema)
    {
        m_conn = PQconnectdb(conninfo.toUtf8().constData());
        PQclear(PQexec(m_conn, ("SET search_path TO " + schema.toStdString()).c_str()));
    }
    ~RawPg() override { PQfinish(m_conn); }
    std::vector<Row> query(const std::string& sql, const std::vector<std::string>& params) override
    {
        PGresult* r = run(sql, params);
        // A failed result has no tuples, so the answer is then empty.
        std::vector<Row> rows(PQntuples(r));
        for (int i = 0; i < int(rows.size()); ++i) {
            rows[i].resize(PQnfields(r));
            for (int j = 0; j < int(rows[i].size()); ++j)
                rows[i][j].assign(PQgetvalue(r, i, j), PQgetlength(r, i, j));
        }
        PQclear(r);
        return rows;
    }
    long long exec(const std::string& sql, const std::vector<std::string>& params) override
    {
        PGresult* r = run(sql, params);
        // PQcmdTuples is empty for commands such as BEGIN, which atoll turns into 0.
        const long long n = std::atoll(PQcmdTuples(r));
        PQclear(r);
        return n;
    }
    long long insert(const std::string& sql, const std::vector<std::string>& params) override
    {
        // Appends a RETURNING clause for "Claim Number", so this insert fits only KVCLA.
        const std::vector<Row> rows = query(sql + " RETURNING \"Claim Number\"", params);
        return rows.empty() ? 0 : std::atoll(rows[0][0].c_str());
    }

private:
    PGresult* run(const std::string& sql, const std::vector<std::string>& params)
    {
        auto it = m_names.find(sql);
        if (it == m_names.end()) {
            std::string pg;
            int n = 0;
            for (char ch : sql)
                pg += ch == '?' ? "$" + std::to_string(++n) : std::string(1, ch);
            // Names run raw0, raw1 and so on, by the number of statements already prepared.
            const std::string name = "raw" + std::to_string(m_names.size());
            PQclear(PQprepare(m_conn, name.c_str(), pg.c_str(), 0, nullptr));
            it = m_names.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.empty() ? nullptr : p.c_str());
        PGresult* r = PQexecPrepared(m_conn, it->second.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        // The failure is printed, and the result is still returned for the caller to read and
        // clear.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw pg: %s\n", PQerrorMessage(m_conn));
        return r;
    }
    PGconn* m_conn = nullptr;
    std::map<std::string, std::string> m_names;
};

// The raw run, on the keys of the practice's indexes (which both engines build over COALESCE of the
// columns): the same grouping (chart, case, diagnosis codes 1-4 with their indicators,
// facility), the same minimum (0), the receiver's maximum, and the same claim columns.
long long rawRun(Raw& db)
{
    // Keyed by carrier code: the carrier's EMC receiver and its three default billing methods, one
    // per insurance slot.
    QHash<std::string, std::pair<std::string, std::array<std::string, 3>>> carriers;   // receiver, methods
    for (const Row& r : db.query("SELECT \"Code\", \"EMC Receiver\", \"Default Billing Method\", \"Default Billing Method 2\", "
                                 "\"Default Billing Method 3\" FROM KVINS", {}))
        carriers.insert(r[0], {r[1], {r[2], r[3], r[4]}});
    // The transaction limit per receiver. An empty value reads as 0, which means no limit.
    QHash<std::string, int> maximum;
    for (const Row& r : db.query("SELECT \"Code\", \"Maximum Transactions\" FROM KVECR", {}))
        maximum.insert(r[0], std::atoi(r[1].c_str()));

    // A single ordered SELECT over the unbilled charges. Sorting by the grouping columns puts
    // charges with the same key next to each other, and "Entry Number" last fixes their order
    // within a group.
    const std::vector<Row> charges = db.query(
        "SELECT \"Entry Number\", \"Chart Number\", \"Case Number\", \"Diagnosis Code 1\", \"Diagnosis Code 2\", "
        "\"Diagnosis Code 3\", \"Diagnosis Code 4\", \"Diagnosis_Code1_POA\", \"Diagnosis_Code2_POA\", \"Diagnosis_Code3_POA\", "
        "\"Diagnosis_Code4_POA\", \"Facility\", \"Amount\" FROM KVTRN WHERE \"Claim Number\" = 0 AND "
        "(\"Insurance 1 Responsible\" OR \"Insurance 2 Responsible\" OR \"Insurance 3 Responsible\") AND \"Transaction Type\" < 'H' "
        "ORDER BY \"Chart Number\", \"Case Number\", \"Diagnosis Code 1\", \"Diagnosis Code 2\", \"Diagnosis Code 3\", "
        "\"Diagnosis Code 4\", \"Diagnosis_Code1_POA\", \"Diagnosis_Code2_POA\", \"Diagnosis_Code3_POA\", \"Diagnosis_Code4_POA\", "
        "\"Facility\", \"Entry Number\"",
        {});
    // The COALESCE and UPPER wrapping matches the index expressions, so the lookup can use the
    // case index.
    const std::string caseSql =
        "SELECT \"Insurance Carrier #1\", \"Insurance Carrier #2\", \"Insurance Carrier #3\", \"Billing Code\", \"Indicator 1\", "
        "\"Assigned Provider\" FROM KVCAS WHERE COALESCE(UPPER(\"Chart Number\"), '') = ? AND COALESCE(\"Case Number\", 0) = ? "
        "AND NOT \"Cash Case\"";
    // 36 columns. The three batch numbers and three submission counts are the literal 0;
    // everything else is bound.
    const std::string insertSql =
        "INSERT INTO KVCLA (\"Chart Number\", \"Case Number\", \"Billing Code\", \"Indicator 1\", \"Batch Number 1\", "
        "\"Batch Number 2\", \"Batch Number 3\", \"EMC Receiver 1\", \"EMC Receiver 2\", \"EMC Receiver 3\", \"Insurance Carrier 1\", "
        "\"Insurance Carrier 2\", \"Insurance Carrier 3\", \"Provider\", \"Primary Billing Method\", \"Secondary Billing Method\", "
        "\"Tertiary Billing Method\", \"Claim Status 1\", \"Claim Status 2\", \"Claim Status 3\", \"Primary Submission Count\", "
        "\"Secondary Submission Cnt\", \"Tertiary Submission Count\", \"Date Created\", \"Diagnosis Code 1\", \"Diagnosis Code 2\", "
        "\"Diagnosis Code 3\", \"Diagnosis Code 4\", \"Diagnosis_Code1_POA\", \"Diagnosis_Code2_POA\", \"Diagnosis_Code3_POA\", "
        "\"Diagnosis_Code4_POA\", \"Facility\", \"Amount\", \"First Date of Service\", \"Date Modified\") VALUES "
        "(?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Stamps a charge only while it is still unbilled. exec's changed-row count is what rawRun
    // adds up as placed.
    const std::string stampSql =
        "UPDATE KVTRN SET \"Claim Number\" = ?, \"Date Modified\" = ? WHERE COALESCE(\"Entry Number\", 0) = ? AND \"Claim Number\" = 0";
    const std::string now = "2026-12-12 09:30:00";
    long long placed = 0;
    // Compares columns 1 through 11: chart, case, diagnosis codes 1 to 4, their four indicators,
    // and facility. Entry number (0) and amount (12) do not split groups.
    auto sameKey = [](const Row& a, const Row& b) {
        for (int i = 1; i <= 11; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    };
    // Each group is the half-open range [begin, end) of charges sharing one key.
    for (size_t begin = 0; begin < charges.size();) {
        size_t end = begin + 1;
        while (end < charges.size() && sameKey(charges[begin], charges[end]))
            ++end;
        const Row& head = charges[begin];
        const std::vector<Row> kase = db.query(caseSql, {head[1], head[2]});
        // A group is skipped when it has no non-cash case, or when its case names no carrier in
        // any of the three slots.
        if (kase.empty() || (kase[0][0].empty() && kase[0][1].empty() && kase[0][2].empty())) {
            begin = end;
            continue;
        }
        const Row& k = kase[0];
        std::array<std::string, 3> receiver, method, status;
        // Per slot: an empty carrier gets status "6" and method "" ("P" for the second slot).
        // Otherwise the slot takes the carrier's receiver, status "1", and "P" only when that
        // slot's default method is "Paper", else "E". An unknown carrier code yields an empty
        // receiver and "E".
        for (int i = 0; i < 3; ++i) {
            if (k[i].empty()) {
                status[i] = "6";
                method[i] = i == 1 ? "P" : "";
                continue;
            }
            const auto carrier = carriers.value(k[i]);
            receiver[i] = carrier.first;
            status[i] = "1";
            method[i] = carrier.second[i] == "Paper" ? "P" : "E";
        }
        // The primary receiver's maximum splits a group. For example, 7 charges with a maximum of
        // 3 give parts of 3, 3 and 1. A maximum of 0, or no primary receiver, keeps the group as
        // one claim.
        const int max = receiver[0].empty() ? 0 : maximum.value(receiver[0]);
        const size_t step = max > 0 ? size_t(max) : end - begin;
        for (size_t part = begin; part < end; part += step) {
            const size_t partEnd = std::min(end, part + step);
            double total = 0;
            for (size_t i = part; i < partEnd; ++i)
                total = std::round((total + std::atof(charges[i][12].c_str())) * 100.0) / 100.0;
            // A part totalling zero or less gets no claim, and its charges stay unbilled.
            if (total <= 0)
                continue;
            db.exec("BEGIN", {});
            // The date created is fixed at "2026-12-12" and the first date of service at
            // "2026-01-01 00:00:00". Each diagnosis indicator is written only when its code is
            // present.
            const long long claim = db.insert(insertSql, {head[1], head[2], k[3], k[4], receiver[0], receiver[1], receiver[2],
                                                          k[0], k[1], k[2], k[5], method[0], method[1], method[2], status[0],
                                                          status[1], status[2], "2026-12-12", head[3], head[4], head[5], head[6],
                                                          head[3].empty() ? "" : head[7], head[4].empty() ? "" : head[8],
                                                          head[5].empty() ? "" : head[9], head[6].empty() ? "" : head[10],
                                                          head[11], std::to_string(total), "2026-01-01 00:00:00", now});
            for (size_t i = part; i < partEnd; ++i)
                placed += db.exec(stampSql, {std::to_string(claim), now, charges[i][0]});
            db.exec("COMMIT", {});
        }
        begin = end;
    }
    // The number of charges actually stamped, reported as the "charges" counter.
    return placed;
}

// ---- the practice the runs work on

struct Practice {
    SamplePractice sample;
    QString sqliteFile;                      // the working copy (SQLite)
    std::unique_ptr<Connection> c;
    // Claims numbered above this one were made by a run; reset removes exactly those.
    std::int64_t claimsBefore = 0;           // the highest claim number of the sample
    // Used only for the log line in main.
    std::int64_t unbilled = 0;               // charges the runs place
};
std::vector<Practice> g_practices;

// Every charge the runs placed back to unbilled, their claims gone.
void reset(Practice& p)
{
    // Charges are unbilled first, then the claims they pointed to are deleted. Both steps go by
    // number above claimsBefore.
    TcpQuery::exec(*p.c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 0 WHERE [Claim Number] > ?"), {p.claimsBefore});
    TcpQuery::exec(*p.c, QStringLiteral("DELETE FROM KVCLA WHERE [Claim Number] > ?"), {p.claimsBefore});
}

void prepare(Practice& p)
{
    Connection& c = *p.c;
    if (c.kind() == EngineKind::Sqlite) {
        // Triggers are turned off only through the program's SQLite connection. The raw connection
        // silences them through tm_audit_on instead.
        c.engine().setTriggersEnabled(QStringLiteral("KVTRN"), false);
        c.engine().setTriggersEnabled(QStringLiteral("KVCLA"), false);
    }
    // Where each charge was, for putting it back, and (as entry -1) the sample's last claim: a run
    // cut short leaves this table for the next to undo.
    c.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS BENCHCLAIMUNDO (\"Entry Number\" BIGINT PRIMARY KEY, \"Claim Number\" BIGINT)"));
    // Filled only when the table is empty. A table left by an interrupted run keeps the original
    // placements it recorded, and is not overwritten with the zeros that run left behind.
    if (TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM BENCHCLAIMUNDO")).toInt() == 0) {
        // The row with entry -1 holds the sample's highest claim number. On an empty KVCLA, MAX
        // gives NULL.
        c.execDirect(QStringLiteral("INSERT INTO BENCHCLAIMUNDO SELECT -1, MAX(\"Claim Number\") FROM KVCLA"));
        c.execDirect(QStringLiteral("INSERT INTO BENCHCLAIMUNDO SELECT \"Entry Number\", \"Claim Number\" FROM KVTRN "
                                    "WHERE \"Claim Number\" <> 0 AND \"Transaction Type\" < 'H'"));
        // After recording where each charge was, every charge below 'H' with a claim is made
        // unbilled.
        c.execDirect(QStringLiteral("UPDATE KVTRN SET \"Claim Number\" = 0 WHERE \"Transaction Type\" < 'H' AND \"Claim Number\" <> 0"));
    }
    p.claimsBefore =
        TcpQuery::scalar(c, QStringLiteral("SELECT \"Claim Number\" FROM BENCHCLAIMUNDO WHERE \"Entry Number\" = -1")).toInt();
    // Clears any claims and placements left by an earlier interrupted run before counting.
    reset(p);
    p.unbilled = TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Claim Number] = 0 AND [Transaction Type] < ?"),
                                  {QStringLiteral("H")})
                     .toInt();
}

// Puts the sample back as it was: removes the runs' claims, returns every recorded charge to its
// original claim, and drops the table. main calls it only for PostgreSQL, because the SQLite copy
// lives in the temporary directory.
void undo(Practice& p)
{
    reset(p);
    p.c->execDirect(QStringLiteral("UPDATE KVTRN SET \"Claim Number\" = (SELECT u.\"Claim Number\" FROM BENCHCLAIMUNDO u "
                                   "WHERE u.\"Entry Number\" = KVTRN.\"Entry Number\") WHERE \"Entry Number\" IN "
                                   "(SELECT \"Entry Number\" FROM BENCHCLAIMUNDO)"));
    p.c->execDirect(QStringLiteral("DROP TABLE BENCHCLAIMUNDO"));
}

void ours(benchmark::State& state, Practice* p)
{
    // The message boxes, settings file and session are built once, outside the timed loop.
    QuietBoxes boxes;
    QTemporaryDir dir;
    Settings settings(QDir(dir.path()).filePath(QStringLiteral("s.ini")));
    FixedSession session(*p->c, boxes, g_clock, settings);
    std::int64_t placed = 0;
    for (auto _ : state) {
        SilentProgress quiet;
        // A fresh ClaimCreation is made on every pass with default criteria. fillMissingAmounts is
        // part of the timed work.
        ClaimCreation creation(session);
        const auto r = creation.run(ClaimCriteria{}, quiet);
        creation.fillMissingAmounts();
        placed = r.transactions;
        state.PauseTiming();
        // Reset without timing, so each iteration starts with every charge unbilled again.
        reset(*p);
        state.ResumeTiming();
    }
    state.counters["charges"] = double(placed);
}

void raw(benchmark::State& state, Practice* p)
{
    // The raw connection is opened once, before timing. Each pass then reuses its prepared
    // statements.
    std::unique_ptr<Raw> db;
    if (p->sample.engine == "pg")
        db = std::make_unique<RawPg>(p->sample.conninfo, p->sample.schema);
    else
        db = std::make_unique<RawSqlite>(p->sqliteFile);
    long long placed = 0;
    for (auto _ : state) {
        placed = rawRun(*db);
        state.PauseTiming();
        reset(*p);
        state.ResumeTiming();
    }
    state.counters["charges"] = double(placed);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Registered before the loop below opens any connection.
    PracticeDatabase::registerProcedures();
    const int patients = benchPatients(10000);
    QTemporaryDir dir;
    for (const SamplePractice& sample : samplePractices(1, patients)) {
        Practice p;
        p.sample = sample;
        if (sample.engine == "sqlite") {
            p.sqliteFile = QDir(dir.path()).filePath(QStringLiteral("claims.db"));
            if (!QFile::copy(sample.file, p.sqliteFile)) {
                std::fprintf(stderr, "claims_bench: cannot copy %s\n", qPrintable(sample.file));
                return 1;
            }
            QFile::setPermissions(p.sqliteFile, QFile::ReadOwner | QFile::WriteOwner);
        }
        p.c = sample.engine == "sqlite" ? Connection::openSqlite(p.sqliteFile, false) : sample.open();
        prepare(p);
        std::fprintf(stderr, "claims_bench: %s, %lld unbilled charges\n", sample.name().c_str(), (long long)p.unbilled);
        g_practices.push_back(std::move(p));
    }

    RatioReporter reporter;
    for (Practice& p : g_practices) {
        // The benchmark name carries the patient count of the sample.
        const std::string what = p.sample.engine + "/create_claims_" + std::to_string(patients) + "_patients";
        benchmark::RegisterBenchmark((what + "/ours").c_str(), ours, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark((what + "/raw").c_str(), raw, &p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        reporter.addPair(what + "/ours", what + "/raw", 2.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only the PostgreSQL schema needs undoing. The SQLite copy is discarded with the temporary
    // directory.
    for (Practice& p : g_practices)
        if (p.sample.engine == "pg")
            undo(p);
    benchmark::Shutdown();
    // Exits with 1 if g_ok is false or any ours/raw pair goes over its 2.0 ratio.
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
