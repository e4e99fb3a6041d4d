// The collection runs over the generated sample practice (TOLLMARK_BENCH_PATIENTS, default 10,000
// patients), each against the raw engine doing the same work in the same run:
//
//  - billing charges: the program's run (patients and their cases' transactions a page at a time,
//    each case's charge and its patient's balances in a transaction of its own, the patient's
//    record lock, the log line) against one read of the patients, one of the cases' transactions,
//    and per charged case an INSERT of the charge and an UPDATE of the patient in a transaction;
//  - the write-off preview list against the one raw query that produces the same rows.
//
// Each billing iteration starts from the sample as it was: what a run made is undone afterwards,
// outside the timing.
#include "BatchProgress.h"
#include "BenchSupport.h"
#include "BillingCharges.h"
#include "Clock.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "RawEngine.h"
#include "SamplePractice.h"
#include "Settings.h"
#include "SmallBalanceWriteOff.h"
#include "TcpQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

bool g_ok = true;

// The creation date goes into the program's criteria and is also the Date From and Date To of
// every raw charge. Thirty days before it, 2026-05-31, is the raw run's past-due cutoff.
const QDate Creation(2026, 6, 30);
const int Days = 30;
// The procedure code of the charges. The raw run reads its row from KVPRO and skips the benchmark
// with an error when the sample has no such row.
const QString Code = QStringLiteral("FINCHG");

// Message boxes that show nothing: messages are dropped and every question returns the default it
// was given, so a billing run never waits for an answer.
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
    // The silenceable question also returns its default and leaves the flag untouched.
    Button askSilenceable(int, const QString&, const QString&, Buttons, Button d, bool&) override { return d; }
};

// The highest entry number in KVTRN, read before a run; every row above it was made by that run
// and is what undo removes.
std::int64_t lastEntry(Connection& c) { return TcpQuery::scalar(c, QStringLiteral("SELECT MAX([Entry Number]) FROM KVTRN")).toInt(); }

// What a run made, taken away again: the charges, and what they added to their patients.
std::int64_t undo(Connection& c, std::int64_t before)
{
    // A correlated subquery that sums, for the KVPAT row being updated, the amounts of the rows
    // added after `before` on that chart.
    const QString added = QStringLiteral("(SELECT SUM(t.[Amount]) FROM KVTRN t WHERE t.[Entry Number] > ? AND t.[Chart Number] = KVPAT.[Chart Number])");
    // The balances are taken back before the rows are deleted, because the subtraction reads those
    // rows. `before` is bound three times: twice for the two copies of %1 and once for the IN
    // list. Example: a run that added 1.00 and 2.50 to one chart lowers both of its balances by
    // 3.50.
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVPAT SET [Patient Reference Balance] = [Patient Reference Balance] - %1, "
                                  "[Patient_Remainder_Balance] = [Patient_Remainder_Balance] - %1 "
                                  "WHERE [Chart Number] IN (SELECT [Chart Number] FROM KVTRN WHERE [Entry Number] > ?)")
                       .arg(added),
                   {before, before, before});
    // Answers what exec answers for the DELETE of every row above `before`.
    return TcpQuery::exec(c, QStringLiteral("DELETE FROM KVTRN WHERE [Entry Number] > ?"), {before});
}

// The program's billing run. Each iteration takes the untimed entry mark, times
// BillingCharges::run, then undoes its rows untimed.
void ours(benchmark::State& state, const SamplePractice* p, std::int64_t* made)
{
    auto c = p->open();
    SystemClock clock;
    c->setClock(&clock);
    NoBoxes boxes;
    // The temporary folder holds the settings file and the log folder. Both go away when the
    // function returns.
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("s.ini")));
    FixedSession session(*c, boxes, clock, settings);
    // The request is built once. With askAboutDate false, repeatConfirmed true and showMessages
    // false the run asks nothing, and its rate and minimum charge are the 1.5 and 1.00 that rawRun
    // hard-codes.
    BillingCharges::Request r;
    r.criteria.creationDate = Creation;
    r.criteria.days = QString::number(Days);
    r.criteria.rate = QStringLiteral("1.5");
    r.criteria.minimumCharge = QStringLiteral("1.00");
    r.criteria.procedure = Code;
    r.logFolder = dir.path();
    r.askAboutDate = false;
    r.repeatConfirmed = true;
    r.showMessages = false;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = lastEntry(*c);
        state.ResumeTiming();
        SilentProgress quiet;
        const BillingCharges::Outcome o = BillingCharges::run(session, r, quiet);
        // Only the last iteration's count survives; main compares it with the raw run's.
        state.PauseTiming();
        *made = o.created;
        // Undo runs before the failure check, so even a failed run leaves the sample as it was.
        undo(*c, before);
        if (!o.failure.isEmpty()) {
            state.SkipWithError(o.failure.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    // The reported charges counter is the count of the last iteration.
    state.counters["charges"] = double(*made);
}

// ---- the raw run

bool truth(const std::optional<std::string>& v) { return v && (*v == "1" || *v == "t" || *v == "true"); }
// A missing value counts as 0.0.
double number(const std::optional<std::string>& v) { return v ? std::atof(v->c_str()) : 0.0; }
// Money becomes integer ten-thousandths, rounded to the nearest: 12.345 gives 123450.
std::int64_t ticks(double v) { return std::llround(v * 10000.0); }
// Round half away from zero to cents, in ten-thousandths.
std::int64_t cents(std::int64_t t) { return (t >= 0 ? (t + 50) / 100 : -((-t + 50) / 100)) * 100; }
// Back to a decimal string: std::to_string prints six decimals, so 10000 becomes "1.000000".
std::string money(std::int64_t t) { return std::to_string(double(t) / 10000.0); }
// The patient table is keyed on the upper-cased chart number (an index of that expression): the raw
// update goes through it as ours does.
std::string upper(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (char& ch : s)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Answers the number of charges committed.
std::int64_t rawRun(RawEngine& db, const std::string& today, const std::string& stamp, const std::string& document,
                    const RawEngine::Row& code)
{
    // Boolean literals in the form each engine stores.
    const std::string yes = db.pg ? "true" : "1", no = db.pg ? "false" : "0";
    // Both dates are ISO strings, so comparing them as strings orders them as dates.
    const std::string cutoff = Creation.addDays(-Days).toString(Qt::ISODate).toStdString();
    const std::string creation = Creation.toString(Qt::ISODate).toStdString();
    std::unordered_map<std::string, double> balance;
    // The reference balance of each chart. emplace keeps the first row should a chart number
    // repeat.
    for (const auto& r : db.rows("SELECT \"Chart Number\", \"Patient Reference Balance\" FROM KVPAT ORDER BY \"Chart Number\"", {}))
        balance.emplace(r[0].value_or(""), number(r[1]));
    // Cases joined with their transactions, sorted so each case's rows are contiguous. The columns
    // are: 0 chart, 1 case, 2 provider, 3 to 5 accept assignment, 6 type, 7 amount, 8 to 13 paid
    // and adjustment amounts, 14 date from, 15 date of last statement, 16 to 18 insurance paid, 19
    // guarantor responsible.
    const auto rows = db.rows(
        "SELECT c.\"Chart Number\", c.\"Case Number\", c.\"Assigned Provider\", c.\"Accept Assignment #1\", c.\"Accept Assignment #2\", "
        "c.\"Accept Assignment #3\", t.\"Transaction Type\", t.\"Amount\", t.\"Insurance 1 Amount Paid\", t.\"Insurance 2 Amount Paid\", "
        "t.\"Insurance 3 Amount Paid\", t.\"Guarantor Amount Paid\", t.\"Attorney Amount Paid\", t.\"Adjustment Amount\", t.\"Date From\", "
        "t.\"Date of Last Statement\", t.\"Insurance 1 Paid\", t.\"Insurance 2 Paid\", t.\"Insurance 3 Paid\", t.\"Guarantor Responsible\" "
        "FROM KVCAS c JOIN KVTRN t ON t.\"Case Number\" = c.\"Case Number\" ORDER BY c.\"Chart Number\", c.\"Case Number\"",
        {});
    std::int64_t made = 0;
    size_t at = 0;
    // Each pass of the outer loop handles one group of rows sharing a case number, from `at` up to
    // `end`.
    while (at < rows.size()) {
        const std::string caseNumber = rows[at][1].value_or("");
        size_t end = at;
        // `total` is the case's running amount, rounded to cents after each addition. `pastDue`
        // sums the remainders of the qualifying rows.
        std::int64_t total = 0, pastDue = 0;
        while (end < rows.size() && rows[end][1].value_or("") == caseNumber) {
            const auto& t = rows[end];
            // A missing type becomes " ", which falls outside A to G.
            const std::string type = t[6].value_or(" ");
            // Rounding after each row: an amount of 10.005 gives 100050 ticks, and cents() makes
            // it (100050+50)/100*100 = 100100, that is 10.01.
            total = cents(total + ticks(number(t[7])));
            const std::string date = t[14].value_or("");
            // A row is past due when its type lies between "A" and "G" in string order and its
            // Date From is set and on or before the cutoff. It also needs a last statement date
            // and all of the three insurance paid flags and guarantor responsible true.
            if (type >= "A" && type <= "G" && !date.empty() && date <= cutoff && t[15] && truth(t[16]) && truth(t[17]) && truth(t[18])
                && truth(t[19])) {
                std::int64_t remainder = 0;
                // The remainder is the amount plus the six paid and adjustment columns, columns 7
                // through 13.
                for (int k = 7; k <= 13; ++k)
                    remainder += ticks(number(t[size_t(k)]));
                pastDue += remainder;
            }
            ++end;
        }
        // The first row of the group carries the case's own columns.
        const auto& c = rows[at];
        const auto b = balance.find(c[0].value_or(""));
        // `at` moves past the group before any `continue`, so a skipped case still advances the
        // walk.
        at = end;
        // Skipped when the patient is not in KVPAT, the balance is not above 0.00005, the case
        // total is not positive or the past-due sum is negative.
        if (b == balance.end() || b->second <= 0.00005 || total <= 0 || pastDue < 0)
            continue;
        // 1.5 % of the past-due balance, rounded half up to cents; the minimum charge of 1.00.
        std::int64_t charge = (pastDue * 15 + 50000) / 100000 * 100;
        // Worked: a past-due of 200.00 is 2,000,000 ticks, and (30,000,000+50,000)/100,000*100 =
        // 30,000, a charge of 3.00. A past-due of 40.00 gives 6,000 (0.60), which is raised to
        // 10,000 (1.00). A past-due of 0 gives 0.
        if (charge > 0 && charge < 10000)
            charge = 10000;
        // A zero charge, from a past-due of 0, makes no row.
        if (charge <= 0)
            continue;
        // Each charge and its patient update commit in a transaction of their own.
        db.exec("BEGIN", {});
        // There are 26 placeholders. After the document come guarantor responsible yes and
        // guarantor paid no, then insurance 1 to 3 responsible no and paid yes, then the case's
        // three accept-assignment flags. The description and procedure description both take
        // code[1].
        db.insert("INSERT INTO KVTRN (\"Chart Number\", \"Case Number\", \"Claim Number\", \"Attending Provider\", \"Date From\", "
                  "\"Date To\", \"Units\", \"Amount\", \"Description\", \"Procedure Description\", \"Procedure Code\", \"Transaction Type\", "
                  "\"Document Number\", \"Guarantor Responsible\", \"Guarantor Paid\", \"Insurance 1 Amount Paid\", \"Insurance 2 Amount Paid\", "
                  "\"Insurance 3 Amount Paid\", \"Guarantor Amount Paid\", \"Attorney Amount Paid\", \"Adjustment Amount\", "
                  "\"Insurance 1 Responsible\", \"Insurance 2 Responsible\", \"Insurance 3 Responsible\", \"Insurance 1 Paid\", "
                  "\"Insurance 2 Paid\", \"Insurance 3 Paid\", \"Accept Assignment 1\", \"Accept Assignment 2\", \"Accept Assignment 3\", "
                  "\"Date Created\", \"Allowed Amount\", \"Insurance Category\", \"Place of Service\", \"Statement Number\", \"Deposit ID\", "
                  "\"CC Entry Number\", \"Date Modified\") VALUES (?, ?, 0, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?)",
                  {c[0].value_or(""), caseNumber, c[2].value_or(RawEngine::Null), creation, creation, money(charge),
                   code[1].value_or(""), code[1].value_or(""), code[0].value_or(""), code[2].value_or(""), document, yes, no, no, no, no,
                   yes, yes, yes, truth(c[3]) ? yes : no, truth(c[4]) ? yes : no, truth(c[5]) ? yes : no, today,
                   code[3].value_or(RawEngine::Null), code[4].value_or(RawEngine::Null), stamp},
                  "Entry Number");
        // The row is found through the upper-cased, COALESCE'd chart expression, so the match goes
        // through the expression index; the key is upper-cased to fit. Both balances rise by the
        // charge.
        db.exec("UPDATE KVPAT SET \"Patient Reference Balance\" = \"Patient Reference Balance\" + ?, \"Patient_Remainder_Balance\" = "
                "\"Patient_Remainder_Balance\" + ?, \"Date Modified\" = ? WHERE COALESCE(UPPER(\"Chart Number\"), '') = ?",
                {money(charge), money(charge), stamp, upper(c[0].value_or(""))});
        db.exec("COMMIT", {});
        ++made;
    }
    return made;
}

std::unique_ptr<RawEngine> rawOf(const SamplePractice& p)
{
    // "pg" opens PostgreSQL with the practice's conninfo and schema; anything else opens the
    // SQLite file.
    return p.engine == "pg" ? RawEngine::postgres(p.conninfo, p.schema) : RawEngine::sqlite(p.file);
}

void raw(benchmark::State& state, const SamplePractice* p, std::int64_t* made)
{
    // The program's connection is used only for lastEntry and undo, so both billing benchmarks
    // restore the sample the same way.
    auto c = p->open();
    std::unique_ptr<RawEngine> db = rawOf(*p);
    // The time is taken once, so every iteration writes the same date, stamp and document number.
    const QDateTime now = QDateTime::currentDateTime();
    const std::string today = now.date().toString(Qt::ISODate).toStdString();
    const std::string stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    // The document number is the date as yyMMdd followed by "0000".
    const std::string document = now.date().toString(QStringLiteral("yyMMdd")).toStdString() + "0000";
    // The code's row supplies code[0] to code[4] in rawRun: code, description, type, insurance
    // category and place of service.
    const auto codes = db->rows("SELECT \"Code 1\", \"Description\", \"Type\", \"Insurance Category\", \"Default Place Service 1\" "
                                "FROM KVPRO WHERE \"Code 1\" = ?",
                                {Code.toStdString()});
    if (codes.empty()) {
        state.SkipWithError("no billing-charge code in the sample");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = lastEntry(*c);
        state.ResumeTiming();
        *made = rawRun(*db, today, stamp, document, codes.front());
        state.PauseTiming();
        undo(*c, before);
        state.ResumeTiming();
    }
    state.counters["charges"] = double(*made);
}

// ---- the write-off preview

const SmallBalanceWriteOff::Criteria PreviewCriteria{QStringLiteral("SMBAL"), QStringLiteral("10.00")};

// Each iteration builds the whole preview. The count kept is the size of the last one.
void oursPreview(benchmark::State& state, const SamplePractice* p, std::int64_t* rows)
{
    auto c = p->open();
    for (auto _ : state)
        *rows = SmallBalanceWriteOff::preview(*c, PreviewCriteria).size();
    state.counters["rows"] = double(*rows);
}

// The threshold "10.0" matches the criteria's "10.00", so both sides should return the same rows.
void rawPreview(benchmark::State& state, const SamplePractice* p, std::int64_t* rows)
{
    std::unique_ptr<RawEngine> db = rawOf(*p);
    for (auto _ : state)
        *rows = std::int64_t(db->rows("SELECT p.\"Chart Number\", p.\"Last Name\", p.\"First Name\", p.\"Patient_Remainder_Balance\", "
                                      "p.\"Followed Plan\", p.\"Last Patient Payment Date\", s.\"Submission Count\", s.\"Statement Number\" "
                                      "FROM KVPAT p JOIN KVSTA s ON s.\"Chart Number\" = p.\"Chart Number\" "
                                      "WHERE p.\"Patient_Remainder_Balance\" > 0 AND p.\"Patient_Remainder_Balance\" <= ? "
                                      "ORDER BY p.\"Chart Number\", p.\"Chart Number\", s.\"Statement Number\"",
                                      {"10.0"})
                                 .size());
    state.counters["rows"] = double(*rows);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs a QCoreApplication before the program's code is used.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int patients = benchPatients(10000);
    std::vector<SamplePractice> practices = samplePractices(1, patients);
    QTemporaryDir copies;
    // Without working SQLite copies nothing is registered and the exit code is 1.
    if (!useSqliteCopies(practices, copies.path()))
        return 1;
    RatioReporter reporter;
    // Four counts per practice: slot 0 ours billing, 1 raw billing, 2 ours preview, 3 raw preview.
    // The benchmark functions write into them through pointers.
    static std::vector<std::int64_t> counts(practices.size() * 4);
    for (size_t i = 0; i < practices.size(); ++i) {
        const SamplePractice* p = &practices[i];
        const std::string size = std::to_string(patients) + "_patients";
        const std::string billing = p->engine + "/billing_charges_" + size;
        // Three iterations of wall-clock time, since each billing iteration rewrites and restores
        // the sample.
        benchmark::RegisterBenchmark((billing + "/ours").c_str(), ours, p, &counts[4 * i])
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark((billing + "/raw").c_str(), raw, p, &counts[4 * i + 1])
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        // Pairs the run with its raw counterpart and passes 2.0 as the pair's limit to the
        // reporter.
        reporter.addPair(billing + "/ours", billing + "/raw", 2.0);
        const std::string preview = p->engine + "/writeoff_preview_" + size;
        benchmark::RegisterBenchmark((preview + "/ours").c_str(), oursPreview, p, &counts[4 * i + 2])
            ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        benchmark::RegisterBenchmark((preview + "/raw").c_str(), rawPreview, p, &counts[4 * i + 3])
            ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        reporter.addPair(preview + "/ours", preview + "/raw", 2.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // k = 0 compares the charge counts (slots 0 and 1), k = 1 the preview row counts (slots 2 and
    // 3).
    for (size_t i = 0; i < practices.size(); ++i) {
        for (int k = 0; k < 2; ++k)
            if (counts[4 * i + 2 * k] != counts[4 * i + 2 * k + 1]) {
                std::printf("MISMATCH: %s: %s ours %lld, raw %lld\n", practices[i].name().c_str(), k == 0 ? "charges" : "rows",
                            (long long)counts[4 * i + 2 * k], (long long)counts[4 * i + 2 * k + 1]);
                g_ok = false;
            }
    }
    benchmark::Shutdown();
    // The exit code is 0 only when every pair counted the same and the reporter finds every pair
    // within its limit.
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
