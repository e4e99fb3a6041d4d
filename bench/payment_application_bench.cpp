// Payment application against the raw engine, in one run: saving one deposit applied to 500
// charges, a payment and a write-off on each (1,000 new transactions with their applications, the
// charges' paid amounts and flags, the patient's balances and the deposit's unapplied amount, in
// one database transaction), against raw inserts of the same rows and updates of the same charges
// in one transaction.
//
// The practice is a complete one (every table and index of the schema) on SQLite and, when
// TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server, on PostgreSQL.
#include "BenchSupport.h"
#include "Clock.h"
#include "Connection.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PaymentApplication.h"
#include "PracticeDatabase.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Settings.h"
#include "TcpTable.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Each charge gets one payment and one write-off, so a save creates 2 × 500 = 1,000 transactions.
constexpr int Charges = 500;
const QString Chart = QStringLiteral("BENCH001");

// These boxes answer every question without a window: ask and askSilenceable return Yes, and
// choose returns the first choice. Each keeps the last text so a failed save can be reported.
class QuietBoxes final : public MessageBoxes
{
public:
    explicit QuietBoxes(const QString& folder) : MessageBoxes(folder) {}
    void inform(const QString& t, const QString&) override { last = t; }
    void warning(const QString& t, const QString&) override { last = t; }
    void error(const QString& t, const QString&) override { last = t; }
    Button ask(const QString& t, const QString&, Buttons, Button) override { last = t; return Yes; }
    int choose(const QString& t, const QString&, const QStringList&, int) override { last = t; return 0; }
    QString last;

protected:
    Button askSilenceable(int, const QString& t, const QString&, Buttons, Button, bool&) override { last = t; return Yes; }
};

QTemporaryDir g_folder;
// The fixed clock sets every stamp ours writes to 2026-12-12 09:30, the same instant the raw side
// writes as Date Modified.
FixedClock g_clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
// check clears this flag, and main then exits with 1 even when timings are within limits.
bool g_ok = true;
std::vector<BenchEngine> g_engines;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "MISMATCH: %s\n", what);
        g_ok = false;
    }
}

// A row is added through TcpTable: open, append, set each column, post. The result is the new
// row's auto-increment key, or 0 when the table has none.
std::int64_t append(Connection& c, const char* table, std::initializer_list<std::pair<const char*, Value>> columns)
{
    TcpTable t(c);
    t.setTableName(QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto& [name, value] : columns)
        t.setValue(QString::fromLatin1(name), value);
    t.post();
    const int autoInc = t.def().autoIncField();
    return autoInc < 0 ? 0 : t.field(autoInc).asInteger();
}

// The deposit whose money is applied, one per engine and side; large enough for every round.
std::int64_t deposit(Connection& c)
{
    // The insurance, payment and adjustment codes are the ones generate writes to KVINS and KVPRO.
    return append(c, "KVDEP", {{"Deposit Date", QDate(2026, 12, 10)}, {"Payor Type", "Insurance"}, {"Payment Method", "Check"},
                               {"Insurance Code", "MED"}, {"Payor Name", "Medicare"}, {"Payment Code", "INSPAY"},
                               {"Adjustment Code", "INSADJ"}, {"Check Number", "5531"}, {"Payment Amount", 10000000.0},
                               {"Unapplied Amount", 10000000.0}});
}

void generate(Connection& c)
{
    // The whole schema is created first, then the rows are written inside one transaction.
    PracticeDatabase(c).create();
    Transaction tx(c);
    // One patient with one case owns every charge, so choosePatient(Chart) brings up all 500.
    append(c, "KVPAT", {{"Chart Number", Chart}, {"Last Name", "Bench"}, {"First Name", "Pat"}, {"EntityType", 1}});
    append(c, "KVCAS", {{"Chart Number", Chart}, {"Guarantor", Chart}, {"Description", "Case"}, {"Cash Case", false},
                        {"Price Code", "A"}, {"Insurance Carrier #1", "MED"}, {"Accept Assignment #1", true},
                        {"Assigned Provider", "DR1"}, {"Facility", "FAC1"}});
    append(c, "KVINS", {{"Code", "MED"}, {"Name", "Medicare"}});
    append(c, "KVPRO", {{"Code 1", "INSPAY"}, {"Type", "I"}, {"Description", "Insurance payment"}});
    append(c, "KVPRO", {{"Code 1", "INSADJ"}, {"Type", "T"}, {"Description", "Write-off"}});
    // Charges large enough that every round's payment and write-off leave a balance.
    for (int i = 0; i < Charges; ++i)
        append(c, "KVTRN", {{"Chart Number", Chart}, {"Case Number", 1}, {"Transaction Type", "A"}, {"Procedure Code", "99213"},
                            {"Date From", QDate(2026, 1, 1).addDays(i % 300)}, {"Amount", 100000.0},
                            {"Insurance 1 Amount Paid", 0.0}, {"Insurance 2 Amount Paid", 0.0}, {"Insurance 3 Amount Paid", 0.0},
                            {"Guarantor Amount Paid", 0.0}, {"Attorney Amount Paid", 0.0}, {"Adjustment Amount", 0.0},
                            {"Guarantor Responsible", true}, {"Guarantor Paid", false}, {"Insurance 1 Responsible", true},
                            {"Insurance 1 Paid", false}, {"Insurance 2 Paid", true}, {"Insurance 3 Paid", true},
                            {"Claim Number", 0}, {"Statement Number", 0}});
    // One commit writes the patient, case, codes and 500 charges together.
    tx.commit();
}

// settings is declared before session, so it is constructed first and is ready when session takes
// it.
struct SessionHolder {
    explicit SessionHolder(Connection& c, QuietBoxes& boxes)
        : settings(QDir::temp().filePath(QStringLiteral("tollmark-payapp-bench.ini"))), session(c, boxes, g_clock, settings)
    {
        session.setUserCode(QStringLiteral("BENCH"));
        // The options are read from the practice so the session works with its stored settings.
        session.setOptions(PracticeOptions::read(c));
    }
    Settings settings;
    FixedSession session;
};

// Setting both a payment and an adjustment amount on each charge row makes one save write two
// transactions per charge.
void fill(PaymentApplication& app)
{
    for (const PaymentApplication::ChargeRow& r : app.charges()) {
        const std::int64_t charge = r.charge.integer(QStringLiteral("Entry Number"));
        app.setAmount(charge, PaymentApplication::Column::Payment, Currency::fromUnits(1));
        app.setAmount(charge, PaymentApplication::Column::Adjustment, Currency::fromUnits(1));
    }
}

void ours(benchmark::State& state, const BenchEngine* engine)
{
    auto c = engine->open(false);
    QuietBoxes boxes(g_folder.path());
    SessionHolder s(*c, boxes);
    // Each engine's ours run gets a fresh deposit, so its rows stay apart from the ones
    // captureRows reads back.
    const std::int64_t dep = deposit(*c);
    auto app = std::make_unique<PaymentApplication>(s.session, *PaymentApplication::Deposit::read(s.session, dep));
    check(app->choosePatient(Chart), "patient chosen");
    bool saved = true;
    std::int64_t created = 0;
    for (auto _ : state) {
        // Filling the grid is excluded from timing, so only save is measured.
        state.PauseTiming();
        fill(*app);
        state.ResumeTiming();
        const auto result = app->save();
        saved = saved && result.saved;
        // Only the last save's count is kept, and it is checked against 1,000 after the loop.
        created = result.created.size();
    }
    // Any failed save clears saved for the rest of the run, and the check then records a mismatch.
    check(saved && created == 2 * Charges, "saved");
    if (!saved)
        std::fprintf(stderr, "last box: %s\n", qPrintable(boxes.last));
    state.counters["rows"] = double(created);
}

// The rows one save writes, read back from a save made by the program, to be written again raw.
struct SaveRows {
    QList<RowData> lines;              // the new transactions, in the order written
    QList<std::int64_t> charges;       // the charge of each line
    QStringList names;                 // KVTRN's columns but the key
};

// One real save is made on its own deposit, then its rows are read back by that deposit's ID. The
// raw side writes them again.
SaveRows captureRows(Connection& c)
{
    QuietBoxes boxes(g_folder.path());
    SessionHolder s(c, boxes);
    const std::int64_t dep = deposit(c);
    PaymentApplication app(s.session, *PaymentApplication::Deposit::read(s.session, dep));
    app.choosePatient(Chart);
    fill(app);
    app.save();
    SaveRows rows;
    // Both queries order by the new transaction's key, so charges[k] is the charge of lines[k].
    rows.lines = RowQueries::selectRows(c, QStringLiteral("SELECT * FROM KVTRN WHERE [Deposit ID] = ? ORDER BY [Entry Number]"), {dep});
    for (const RowData& r : RowQueries::selectRows(
             c, QStringLiteral("SELECT [Charge Reference] FROM KVPAX WHERE [Deposit ID] = ? ORDER BY [Payment Reference]"), {dep}))
        rows.charges << r.integer(QStringLiteral("Charge Reference"));
    // The auto-increment key is left out, so the raw inserts let the database assign it.
    for (const FieldDef& f : c.tableDef(QStringLiteral("KVTRN")).fields)
        if (f.type != FieldType::AutoInc)
            rows.names << f.name;
    return rows;
}

// This turns a value into parameter text. Null gives an empty array, booleans become "1" or "0",
// dates are ISO such as "2026-12-10", and date-times look like "2026-12-12 09:30:00".
QByteArray text(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isBool())
        return v.toBool() ? "1" : "0";
    if (v.isDate())
        return v.toDate().toString(Qt::ISODate).toUtf8();
    if (v.isDateTime())
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    if (v.isCurrency())
        return v.toCurrency().toString().toUtf8();
    return v.toString().toUtf8();
}

// The same rows by hand in one transaction: each line with every column, its application, the
// update of its charge's paid columns and flags; then the patient and the deposit.
void raw(benchmark::State& state, const BenchEngine* engine)
{
    SaveRows rows;
    QString insertLine, insertApplication, updateCharge, updatePatient, updateDeposit;
    std::int64_t dep = 0;
    {
        // This scope closes the engine's connection before the raw handles open below.
        auto c = engine->open(false);
        rows = captureRows(*c);
        // A second deposit takes the raw rounds, so they do not touch the captured save's deposit.
        dep = deposit(*c);
        QStringList quoted, marks;
        for (const QString& n : rows.names) {
            quoted << QStringLiteral("[%1]").arg(n);
            marks << QStringLiteral("?");
        }
        const Engine& e = c->engine();
        // On PostgreSQL, RETURNING hands back the new key. SQLite reads it with
        // sqlite3_last_insert_rowid.
        insertLine = e.translate(QStringLiteral("INSERT INTO KVTRN (%1) VALUES (%2)%3")
                                     .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                          engine->name == "pg" ? QStringLiteral(" RETURNING [Entry Number]") : QString()));
        insertApplication = e.translate(
            QStringLiteral("INSERT INTO KVPAX ([Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], "
                           "[Deposit ID], [Date Modified]) VALUES (?, ?, ?, ?, ?, ?)"));
        // The line's amount is added to one paid column while 0 goes to the other, and both flags
        // are set to 0.
        updateCharge = e.translate(QStringLiteral(
            "UPDATE KVTRN SET [Insurance 1 Amount Paid] = [Insurance 1 Amount Paid] + ?, [Adjustment Amount] = "
            "[Adjustment Amount] + ?, [Insurance 1 Paid] = ?, [Guarantor Paid] = ?, [Date Modified] = ? WHERE [Entry Number] = ?"));
        updatePatient = e.translate(QStringLiteral(
            "UPDATE KVPAT SET [Patient Reference Balance] = ?, [Patient_Remainder_Balance] = ?, [Date of Last Payment] = ?, "
            "[Last Payment Amount] = ?, [Date Modified] = ? WHERE [Chart Number] = ?"));
        updateDeposit = e.translate(QStringLiteral("UPDATE KVDEP SET [Unapplied Amount] = [Unapplied Amount] - ?, [Date Modified] = ? "
                                                   "WHERE [Entry Number] = ?"));
    }
    // The raw rounds are meaningful only if the capture found 1,000 lines and 1,000 applications.
    check(rows.lines.size() == 2 * Charges && rows.charges.size() == 2 * Charges, "captured");
    // The stamp matches g_clock's instant, formatted by text().
    const QByteArray stamp = text(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    const QByteArray chart = Chart.toUtf8(), depText = QByteArray::number(dep);
    if (engine->name == "pg") {
        PGconn* conn = PQconnectdb(engine->conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + engine->schema).toUtf8().constData()));
        // The setting is made for the whole session (is_local is false), so it holds for every
        // round on this connection.
        PQclear(PQexec(conn, "SELECT set_config('tollmark.audit_off_kvtrn', 'on', false)"));
        // No parameter types are given, so the server infers them from the statement.
        auto prepare = [&](const char* name, const QString& sql) { PQclear(PQprepare(conn, name, sql.toUtf8().constData(), 0, nullptr)); };
        prepare("line", insertLine);
        prepare("pax", insertApplication);
        prepare("charge", updateCharge);
        prepare("patient", updatePatient);
        prepare("deposit", updateDeposit);
        for (auto _ : state) {
            // Each round runs as one transaction, as the save does.
            PQclear(PQexec(conn, "BEGIN"));
            for (int k = 0; k < rows.lines.size(); ++k) {
                const RowData& r = rows.lines[k];
                QList<QByteArray> values;
                std::vector<const char*> params;
                // Date Modified takes the fixed stamp, and every other column takes the captured
                // value.
                for (const QString& n : rows.names)
                    values << (n == u"Date Modified" ? stamp : text(r.value(n)));
                // Null captured values go as SQL NULL, except Date Modified, which always gets the
                // stamp.
                for (int i = 0; i < values.size(); ++i)
                    params.push_back(r.value(rows.names[i]).isNull() && rows.names[i] != u"Date Modified" ? nullptr
                                                                                                        : values[i].constData());
                PGresult* res = PQexecPrepared(conn, "line", int(params.size()), params.data(), nullptr, nullptr, 0);
                // Row 0, column 0 is the returned Entry Number, used as the application's Payment
                // Reference.
                const QByteArray id = PQgetvalue(res, 0, 0);
                PQclear(res);
                const QByteArray charge = QByteArray::number(rows.charges[k]), amount = text(r.value(QStringLiteral("Amount"))),
                                 who = text(r.value(QStringLiteral("Who Paid")));
                const char* pax[] = {id.constData(), charge.constData(), amount.constData(), who.constData(), depText.constData(),
                                     stamp.constData()};
                PQclear(PQexecPrepared(conn, "pax", 6, pax, nullptr, nullptr, 0));
                // Even-indexed lines are treated as payments and odd ones as write-offs. For
                // example, k = 3 sends 0 to the paid column and the amount to Adjustment Amount.
                const bool payment = k % 2 == 0;
                const char* upd[] = {payment ? amount.constData() : "0", payment ? "0" : amount.constData(), "0", "0",
                                     stamp.constData(), charge.constData()};
                PQclear(PQexecPrepared(conn, "charge", 6, upd, nullptr, nullptr, 0));
            }
            // The patient row gets fixed values: zero balances, the deposit's date as the last
            // payment date and -500 as the last payment amount.
            const char* pat[] = {"0", "0", "2026-12-10", "-500", stamp.constData(), chart.constData()};
            PQclear(PQexecPrepared(conn, "patient", 6, pat, nullptr, nullptr, 0));
            // Each round takes 500 from the raw deposit's unapplied amount.
            const char* d[] = {"500", stamp.constData(), depText.constData()};
            PQclear(PQexecPrepared(conn, "deposit", 3, d, nullptr, nullptr, 0));
            PQclear(PQexec(conn, "COMMIT"));
        }
        PQfinish(conn);
    } else {
        sqlite3* db = nullptr;
        sqlite3_open(engine->sqliteFile.toUtf8().constData(), &db);
        // The practice's audit triggers call these: the raw side audits what ours audits (every
        // table but the transactions, whose triggers the save switches off).
        sqlite3_create_function_v2(db, "tm_user", 0, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "BENCH", -1, SQLITE_STATIC); },
                                   nullptr, nullptr, nullptr);
        // tm_audit_on answers 0 for KVTRN in any letter case and 1 for every other table.
        sqlite3_create_function_v2(db, "tm_audit_on", 1, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                                       const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
                                       sqlite3_result_int(ctx, t && QByteArray(t).toUpper() == "KVTRN" ? 0 : 1);
                                   },
                                   nullptr, nullptr, nullptr);
        auto prepare = [&](const QString& sql) {
            sqlite3_stmt* st = nullptr;
            // A failed prepare is reported and returns a null statement.
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(db));
            return st;
        };
        sqlite3_stmt* line = prepare(insertLine);
        sqlite3_stmt* pax = prepare(insertApplication);
        sqlite3_stmt* charge = prepare(updateCharge);
        sqlite3_stmt* patient = prepare(updatePatient);
        sqlite3_stmt* depositUpdate = prepare(updateDeposit);
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as text(v) can be
        // bound.
        auto bindText = [](sqlite3_stmt* st, int i, const QByteArray& t) { sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT); };
        for (auto _ : state) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int k = 0; k < rows.lines.size(); ++k) {
                const RowData& r = rows.lines[k];
                for (int i = 0; i < rows.names.size(); ++i) {
                    // Date Modified is bound to the same fixed instant as stamp, so the columns
                    // match the PostgreSQL path.
                    const Value v = rows.names[i] == u"Date Modified" ? Value(QDateTime(QDate(2026, 12, 12), QTime(9, 30)))
                                                                      : r.value(rows.names[i]);
                    // Booleans and integers are bound as integers, doubles and currency as
                    // doubles, and all other values as their text.
                    if (v.isNull())
                        sqlite3_bind_null(line, i + 1);
                    else if (v.isBool() || v.isInt())
                        sqlite3_bind_int64(line, i + 1, v.toInt());
                    else if (v.isDouble() || v.isCurrency())
                        sqlite3_bind_double(line, i + 1, v.toDouble());
                    else
                        bindText(line, i + 1, text(v));
                }
                sqlite3_step(line);
                sqlite3_reset(line);
                // The new line's rowid becomes the application's Payment Reference.
                const std::int64_t id = sqlite3_last_insert_rowid(db);
                const double amount = r.value(QStringLiteral("Amount")).toDouble();
                sqlite3_bind_int64(pax, 1, id);
                sqlite3_bind_int64(pax, 2, rows.charges[k]);
                sqlite3_bind_double(pax, 3, amount);
                bindText(pax, 4, text(r.value(QStringLiteral("Who Paid"))));
                sqlite3_bind_int64(pax, 5, dep);
                bindText(pax, 6, stamp);
                sqlite3_step(pax);
                sqlite3_reset(pax);
                const bool payment = k % 2 == 0;
                sqlite3_bind_double(charge, 1, payment ? amount : 0.0);
                sqlite3_bind_double(charge, 2, payment ? 0.0 : amount);
                sqlite3_bind_int64(charge, 3, 0);
                sqlite3_bind_int64(charge, 4, 0);
                bindText(charge, 5, stamp);
                sqlite3_bind_int64(charge, 6, rows.charges[k]);
                sqlite3_step(charge);
                sqlite3_reset(charge);
            }
            sqlite3_bind_double(patient, 1, 0.0);
            sqlite3_bind_double(patient, 2, 0.0);
            bindText(patient, 3, "2026-12-10");
            sqlite3_bind_double(patient, 4, -500.0);
            bindText(patient, 5, stamp);
            bindText(patient, 6, chart);
            sqlite3_step(patient);
            sqlite3_reset(patient);
            sqlite3_bind_double(depositUpdate, 1, 500.0);
            bindText(depositUpdate, 2, stamp);
            sqlite3_bind_int64(depositUpdate, 3, dep);
            sqlite3_step(depositUpdate);
            sqlite3_reset(depositUpdate);
            // One commit per round matches the single database transaction of ours.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        for (sqlite3_stmt* st : {line, pax, charge, patient, depositUpdate})
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The procedures are registered before any practice is opened or generated.
    PracticeDatabase::registerProcedures();
    g_engines = benchEngines(QStringLiteral("payapp"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        {
            QElapsedTimer timer;
            timer.start();
            // The practice is generated before the engine's benchmarks are registered, and its
            // build time is printed separately from them.
            auto c = e.open(true);
            generate(*c);
            c->execDirect(QStringLiteral("ANALYZE"));
            std::printf("%s: practice generated in %.1f s\n", e.name.c_str(), timer.elapsed() / 1000.0);
        }
        const std::string n = e.name;
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            // Five fixed iterations per side keep the number of saves bounded. Each ours iteration
            // saves the same application again.
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        };
        reg("apply_deposit_500_charges/ours", ours);
        reg("apply_deposit_500_charges/raw_write", raw);
        reporter.addPair(n + "/apply_deposit_500_charges/ours", n + "/apply_deposit_500_charges/raw_write", 2.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    if (!g_ok)
        std::fprintf(stderr, "payment application did not save what it should have\n");
    // The exit code is 0 only when every check passed and every ours/raw pair stayed within its
    // limit.
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
