// A remainder statement-creation run over the generated sample practice (TOLLMARK_BENCH_PATIENTS,
// default 10,000 patients), against the raw engine doing the same work in the same run: the three
// ordered selections, one INSERT per statement, one UPDATE per bound charge and the statement's
// finishing UPDATE, each statement in a transaction of its own. Each iteration starts from the
// sample as it was: what a run made is undone afterwards, outside the timing.
#include "BatchProgress.h"
#include "BenchSupport.h"
#include "Clock.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "RawEngine.h"
#include "SamplePractice.h"
#include "Settings.h"
#include "StatementCreation.h"
#include "TcpQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Cleared when ours and raw disagree on statements or bound charges; together with the reporter's
// limits it decides the exit status.
bool g_ok = true;

// One run's result: statements created and KVTRN rows bound to them, counted above the pre-run
// maximum statement number.
struct Counts {
    std::int64_t statements = 0, bound = 0;
};

// Answers every ask and choose with the default it is given and shows nothing, so a statement run
// never waits on a user.
class NoBoxes final : public MessageBoxes
{
public:
    NoBoxes() : MessageBoxes(QString()) {}
    void inform(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    Button ask(const QString&, const QString&, Buttons, Button d) override { return d; }
    int choose(const QString&, const QString&, const QStringList&, int d) override { return d; }

protected:
    Button askSilenceable(int, const QString&, const QString&, Buttons, Button d, bool&) override { return d; }
};

// What a run made, taken away again.
void undo(Connection& c, std::int64_t lastBefore)
{
    // Charges are unbound before their statements go. Any number above lastBefore belongs to this
    // run, because the run only adds statements above the previous maximum.
    TcpQuery::exec(c, QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0 WHERE [Statement Number] > ?"), {lastBefore});
    TcpQuery::exec(c, QStringLiteral("DELETE FROM KVSTA WHERE [Statement Number] > ?"), {lastBefore});
}

std::int64_t lastStatement(Connection& c)
{
    // The highest statement number before a run; everything above it is that run's.
    return TcpQuery::scalar(c, QStringLiteral("SELECT MAX([Statement Number]) FROM KVSTA")).toInt();
}

// The ours and raw benchmarks call this in the same way, so their results can be compared in main.
Counts counted(Connection& c, std::int64_t lastBefore)
{
    Counts n;
    n.statements = TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Statement Number] > ?"), {lastBefore}).toInt();
    n.bound = TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Statement Number] > ?"), {lastBefore}).toInt();
    return n;
}

void ours(benchmark::State& state, const SamplePractice* p, Counts* out)
{
    // Opened once; each iteration undoes what it made, so every timed run starts from the same
    // sample.
    auto c = p->open();
    SystemClock clock;
    c->setClock(&clock);
    NoBoxes boxes;
    QTemporaryDir dir;
    // The settings live in a temporary directory, which is removed when dir goes out of scope.
    Settings settings(dir.filePath(QStringLiteral("s.ini")));
    FixedSession session(*c, boxes, clock, settings);
    StatementCreation::Request r;
    r.type = StatementType::Remainder;
    r.showMessages = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Read while timing is paused, so only StatementCreation::run is timed.
        const std::int64_t before = lastStatement(*c);
        state.ResumeTiming();
        SilentProgress quiet;
        const auto o = StatementCreation::run(session, r, quiet);
        state.PauseTiming();
        *out = counted(*c, before);
        // A failed run is still undone, so the practice stays as it was for the raw benchmark that
        // follows.
        if (!o.failure.isEmpty()) {
            state.SkipWithError(o.failure.toStdString().c_str());
            undo(*c, before);
            break;
        }
        undo(*c, before);
        state.ResumeTiming();
    }
    // Reports the count from the last iteration only.
    state.counters["statements"] = double(out->statements);
}

// ---- the raw engine

const std::string InsertSql =
    "INSERT INTO KVSTA (\"Statement Type\", \"Chart Number\", \"Phone Number\", \"Date Created\", \"Batch Number\", "
    "\"Submission Count\", \"Billing Method\", \"Date Modified\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// The remainder condition with Enforce Accept Assignment, written out by hand.
std::string dueSql(bool pg, bool enforce)
{
    // The same condition serves both engines: PostgreSQL compares the flags with TRUE/FALSE,
    // SQLite with 1/0.
    const std::string y = pg ? "TRUE" : "1", n = pg ? "FALSE" : "0";
    auto is = [&](const char* c, bool v) { return std::string("t.\"") + c + "\" = " + (v ? y : n); };
    // Without enforcement a charge is due only when the guarantor is responsible, all three
    // insurances have paid, and the guarantor has not.
    if (!enforce)
        return is("Guarantor Responsible", true) + " AND " + is("Insurance 1 Paid", true) + " AND " + is("Insurance 2 Paid", true)
               + " AND " + is("Insurance 3 Paid", true) + " AND " + is("Guarantor Paid", false);
    // dN holds when insurance N paid or did not accept assignment. Example: Accept Assignment 1
    // false makes d1 true and satisfies both later groups, so insurances 2 and 3 do not matter.
    // With 1 accepted and paid but 2 accepted and unpaid, d2 fails and so does the second group.
    const std::string d1 = "(" + is("Insurance 1 Paid", true) + " OR " + is("Accept Assignment 1", false) + ")";
    const std::string d2 = "(" + is("Insurance 2 Paid", true) + " OR " + is("Accept Assignment 2", false) + ")";
    const std::string d3 = "(" + is("Insurance 3 Paid", true) + " OR " + is("Accept Assignment 3", false) + ")";
    return is("Guarantor Responsible", true) + " AND " + d1 + " AND ((" + d2 + " AND " + d1 + ") OR "
           + is("Accept Assignment 1", false) + ") AND ((" + d3 + " AND " + d2 + " AND " + d1 + ") OR "
           + is("Accept Assignment 1", false) + " OR " + is("Accept Assignment 2", false) + ") AND " + is("Guarantor Paid", false);
}

// A NULL balance counts as 0.
double toDouble(const std::optional<std::string>& v) { return v ? std::atof(v->c_str()) : 0.0; }

// Three passes. Each selects unbound due charges ordered by guarantor and makes one statement per
// guarantor, each in its own transaction: the phone is read, the KVSTA row inserted, each charge
// bound, and the statement finished.
Counts rawRun(RawEngine& db, bool enforce, std::int64_t batch, const std::string& today, const std::string& stamp)
{
    Counts n;
    const std::string y = db.pg ? "TRUE" : "1";
    // The balance is the plain sum of the amount, payment and adjustment columns, with each NULL
    // taken as 0.
    const std::string bal = "COALESCE(t.\"Amount\", 0) + COALESCE(t.\"Insurance 1 Amount Paid\", 0) + COALESCE(t.\"Insurance 2 Amount Paid\", 0) "
                            "+ COALESCE(t.\"Insurance 3 Amount Paid\", 0) + COALESCE(t.\"Guarantor Amount Paid\", 0) "
                            "+ COALESCE(t.\"Attorney Amount Paid\", 0) + COALESCE(t.\"Adjustment Amount\", 0)";
    // Pass 1 takes charges already stated with a zero balance, pass 2 those stated with a balance,
    // and pass 3 charges never stated. A magnitude under 0.00005 counts as zero.
    const char* passes[] = {"t.\"Date of Last Statement\" IS NOT NULL AND ABS(BAL) < 0.00005",
                            "t.\"Date of Last Statement\" IS NOT NULL AND NOT (ABS(BAL) < 0.00005)",
                            "t.\"Date of Last Statement\" IS NULL"};
    for (int pass = 1; pass <= 3; ++pass) {
        std::string cond = passes[pass - 1];
        // Only the first BAL is replaced; pass 1 and pass 2 have one each, pass 3 has none.
        if (cond.find("BAL") != std::string::npos)
            cond.replace(cond.find("BAL"), 3, bal);
        // The columns are entry [0], balance [1], first statement date [2], last statement date
        // [3] and guarantor [4]. Ordering by guarantor puts each guarantor's charges next to each
        // other, which the grouping below needs.
        const std::string sql =
            "SELECT t.\"Entry Number\", " + bal + ", t.\"Date of First Statement\", t.\"Date of Last Statement\", c.\"Guarantor\" "
            "FROM KVTRN t JOIN KVCAS c ON c.\"Case Number\" = t.\"Case Number\" WHERE (t.\"Statement Number\" = 0 OR "
            "t.\"Statement Number\" IS NULL) AND t.\"Transaction Type\" <= 'H' AND c.\"Print Patient Statements\" = " + y + " AND ("
            + dueSql(db.pg, enforce) + ") AND " + cond + " AND t.\"Guarantor Responsible\" = " + y
            + " AND c.\"Guarantor\" <> '' ORDER BY c.\"Guarantor\", t.\"Case Number\", t.\"Attending Provider\"";
        const auto rows = db.rows(sql, {});
        size_t at = 0;
        while (at < rows.size()) {
            const std::string g = rows[at][4].value_or("");
            // rows[at, end) is one guarantor's run of charges, and it becomes one statement.
            size_t end = at;
            while (end < rows.size() && rows[end][4].value_or("") == g)
                ++end;
            db.exec("BEGIN", {});
            const auto phone = db.rows("SELECT \"Phone 1\" FROM KVPAT WHERE \"Chart Number\" = ?", {g});
            // Passes 1 and 2 restate charges that were billed before; only those statements get a
            // batch number, a submission count of 1 and billing dates.
            const bool billed = pass < 3;
            // Returns the new Statement Number that the KVSTA row was given.
            const std::int64_t number = db.insert(InsertSql,
                {"R", g, phone.empty() || !phone[0][0] ? "\x01" : *phone[0][0], today,
                 billed ? std::to_string(batch) : "0", billed ? "1" : "0", billed ? "P" : "\x01", stamp},
                "Statement Number");
            // ISO date text orders like the dates, so the string comparisons below find the
            // earliest first date and the latest last date; first starts at today.
            std::string first = today, last = rows[at][3].value_or("");
            double total = 0;
            int bound = 0;
            for (size_t i = at; i < end; ++i) {
                // The update matches only a charge that is still unbound. When it changes no row,
                // the charge is neither counted nor added to the total.
                if (db.exec("UPDATE KVTRN SET \"Statement Number\" = ?, \"Date Modified\" = ? WHERE \"Entry Number\" = ? AND "
                            "(\"Statement Number\" = 0 OR \"Statement Number\" IS NULL)",
                            {std::to_string(number), stamp, *rows[i][0]}) == 0)
                    continue;
                ++bound;
                if (billed) {
                    if (rows[i][2] && *rows[i][2] < first)
                        first = *rows[i][2];
                    if (rows[i][3] && *rows[i][3] > last)
                        last = *rows[i][3];
                }
                total += toDouble(rows[i][1]);
            }
            const bool zero = std::abs(total) < 0.00005;
            // The status is "4" when the total is zero or in pass 1, otherwise "2" in pass 2 and
            // "1" in pass 3. Example: pass 3 with a total of 12.5 gives "1".
            const std::string status = zero || pass == 1 ? "4" : (pass == 2 ? "2" : "1");
            // Only billed statements also get their initial and last billing dates.
            if (billed)
                db.exec("UPDATE KVSTA SET \"Status\" = ?, \"Remainder Balance\" = ?, \"Date Modified\" = ?, \"Initial Billing Date\" = ?, "
                        "\"Last Billing Date\" = ? WHERE \"Statement Number\" = ?",
                        {status, std::to_string(total), stamp, first, last, std::to_string(number)});
            else
                db.exec("UPDATE KVSTA SET \"Status\" = ?, \"Remainder Balance\" = ?, \"Date Modified\" = ? WHERE \"Statement Number\" = ?",
                        {status, std::to_string(total), stamp, std::to_string(number)});
            db.exec("COMMIT", {});
            ++n.statements;
            n.bound += bound;
            at = end;
        }
    }
    return n;
}

void raw(benchmark::State& state, const SamplePractice* p, Counts* out)
{
    auto c = p->open();
    // The option is read once through the practice's own layer and decides which form of dueSql is
    // used.
    const bool enforce = PracticeOptions::read(*c).flag(QStringLiteral("Enforce Accept Assignment"));
    std::unique_ptr<RawEngine> db =
        p->engine == "pg" ? RawEngine::postgres(p->conninfo, p->schema) : RawEngine::sqlite(p->file);
    // today and stamp are fixed before the loop, so all three iterations write the same dates.
    const QDateTime now = QDateTime::currentDateTime();
    const std::string today = now.date().toString(Qt::ISODate).toStdString();
    const std::string stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = lastStatement(*c);
        // The next batch number is computed untimed, as one more than the largest on file.
        const std::int64_t batch = TcpQuery::scalar(*c, QStringLiteral("SELECT MAX([Batch Number]) FROM KVSTA")).toInt() + 1;
        state.ResumeTiming();
        const Counts made = rawRun(*db, enforce, batch, today, stamp);
        state.PauseTiming();
        *out = counted(*c, before);
        // A disagreement is only printed here; main's comparison of the counts decides failure.
        if (made.statements != out->statements)
            std::fprintf(stderr, "raw run: counted %lld statements, found %lld\n", (long long)made.statements,
                         (long long)out->statements);
        undo(*c, before);
        state.ResumeTiming();
    }
    state.counters["statements"] = double(out->statements);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int patients = benchPatients(10000);
    // Seed 1 at the chosen size, built on the first use and opened afterwards.
    std::vector<SamplePractice> practices = samplePractices(1, patients);
    QTemporaryDir copies;
    // When this returns false, main exits with 1 before any benchmark runs.
    if (!useSqliteCopies(practices, copies.path()))
        return 1;
    RatioReporter reporter;
    // Two slots per practice: the even index is ours, the odd index is raw. The vector is never
    // resized after its pointers are handed out.
    static std::vector<Counts> counts(practices.size() * 2);
    for (size_t i = 0; i < practices.size(); ++i) {
        const SamplePractice* p = &practices[i];
        const std::string name = p->engine + "/remainder_run_" + std::to_string(patients) + "_patients";
        // Three iterations each; undo makes every iteration start from the same sample.
        benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, p, &counts[2 * i])
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/raw").c_str(), raw, p, &counts[2 * i + 1])
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        // Pairs the two benchmarks for the reporter, with 2.0 as the pair's limit.
        reporter.addPair(name + "/ours", name + "/raw", 2.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The counts compared are those of each benchmark's last iteration.
    for (size_t i = 0; i < practices.size(); ++i) {
        const Counts& o = counts[2 * i];
        const Counts& r = counts[2 * i + 1];
        if (o.statements != r.statements || o.bound != r.bound) {
            std::printf("MISMATCH: %s: ours made %lld statements binding %lld charges, raw %lld binding %lld\n",
                        practices[i].name().c_str(), (long long)o.statements, (long long)o.bound, (long long)r.statements,
                        (long long)r.bound);
            g_ok = false;
        }
    }
    benchmark::Shutdown();
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
