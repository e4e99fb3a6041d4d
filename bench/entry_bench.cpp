// Transaction entry against the raw engine, in one run:
//
//  - loading a case of 10,000 transactions and their applications into the window's row sets,
//    against the raw engine selecting the same rows and reading every column;
//  - saving 500 new charges and 200 payments with 700 applications (validation, renumbering,
//    recomputation, balances and the reload included), against raw inserts of the same rows in one
//    transaction.
//
// The practice is a complete one (every table and index of the schema) on SQLite and, when
// TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server, on PostgreSQL. Beside the loaded case the
// transaction table holds 20,000 rows of other charts.
#include "BenchSupport.h"
#include "Clock.h"
#include "Connection.h"
#include "EntryRules.h"
#include "FixedSession.h"
#include "Settings.h"
#include "MessageBoxes.h"
#include "PayCharges.h"
#include "PracticeDatabase.h"
#include "RowQueries.h"
#include "TcpTable.h"
#include "TransactionEntry.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Case 1 of LoadChart holds 6,000 charges and 4,000 payments, 10,000 rows in all.
constexpr int LoadCharges = 6000;
constexpr int LoadPayments = 4000;     // each applied to one or two charges: 6,000 applications
// Two hundred other charts of 100 rows each add 20,000 rows outside the loaded case.
constexpr int OtherCharts = 200;
constexpr int OtherRowsPerChart = 100;
constexpr int SaveCharges = 500;
// Payments alternate between three and four charges: 100×3 + 100×4 = 700. Charges are taken by
// index modulo 500, so the first 200 charges receive two payments.
constexpr int SavePayments = 200;      // 700 applications: three or four charges each
const QString LoadChart = QStringLiteral("LOAD0001");
const QString SaveChart = QStringLiteral("SAVE0001");

// Boxes nobody looks at: questions are answered Yes, everything is counted.
class QuietBoxes final : public MessageBoxes
{
public:
    explicit QuietBoxes(const QString& folder) : MessageBoxes(folder) {}
    void inform(const QString& t, const QString&) override { note(t); }
    void warning(const QString& t, const QString&) override { note(t); }
    void error(const QString& t, const QString&) override { note(t); }
    // Every question gets Yes regardless of the buttons offered or the default.
    Button ask(const QString& t, const QString&, Buttons, Button) override { note(t); return Yes; }
    int choose(const QString& t, const QString&, const QStringList&, int) override { note(t); return 0; }
    // `shown` counts every box, and `last` keeps the first text of the latest one so a failed save
    // can print it.
    int shown = 0;
    QString last;

protected:
    // Silenceable questions are also noted and answered Yes.
    Button askSilenceable(int, const QString& t, const QString&, Buttons, Button, bool&) override { note(t); return Yes; }

private:
    void note(const QString& t) { ++shown; last = t; }
};

// The folder handed to QuietBoxes.
QTemporaryDir g_folder;
// A fixed clock at 2026-12-12 09:30, the same moment insertRows and rawSave write as Date
// Modified.
FixedClock g_clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
// Cleared by check on any mismatch; main turns it into a failing exit code.
bool g_ok = true;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "MISMATCH: %s\n", what);
        g_ok = false;
    }
}

// Writes one row through a fresh TcpTable: open, append, the given values, post.
void append(Connection& c, const char* table, std::initializer_list<std::pair<const char*, Value>> columns)
{
    TcpTable t(c);
    t.setTableName(QString::fromLatin1(table));
    t.open();
    t.append();
    for (const auto& [name, value] : columns)
        t.setValue(QString::fromLatin1(name), value);
    t.post();
}

// ---- the practice

const char* const GenColumns[] = {
    "Chart Number", "Case Number", "Date From", "Date To", "Document Number", "Procedure Code", "Transaction Type",
    "Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid", "Guarantor Amount Paid",
    "Attorney Amount Paid", "Adjustment Amount", "Unapplied Amount", "Who Paid", "Units", "Attending Provider",
    "Diagnosis Code 1", "Diagnosis 1", "Guarantor Responsible", "Guarantor Paid", "Insurance 1 Responsible",
    "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Date Modified",
};
// GenColumns has 27 names, and insertRows binds exactly 27 values per row in this order.
constexpr int GenCount = int(std::size(GenColumns));

// One generated transaction: `paid` is written to Guarantor Amount Paid of a charge and subtracted
// from a payment's amount to give its Unapplied Amount.
struct GenRow {
    QString chart;
    std::int64_t caseNumber;
    QDate date;
    bool charge;
    double amount, paid;
};

// Writes the rows 50 at a time through one cached INSERT of 50 tuples, 1,350 parameters.
void insertRows(Connection& c, const QList<GenRow>& rows)
{
    QStringList names;
    for (const char* n : GenColumns)
        names << QStringLiteral("[%1]").arg(QString::fromLatin1(n));
    const QString tuple = QStringLiteral("(") + QStringList(QList<QString>(GenCount, QStringLiteral("?"))).join(u',') + u')';
    // The row count must be a multiple of 50; the assert after the loop checks that no partial
    // batch is left. Here 30,000 rows make 600 batches.
    constexpr int PerInsert = 50;
    Statement& insert = c.cached(QStringLiteral("INSERT INTO KVTRN (%1) VALUES %2")
                                     .arg(names.join(QStringLiteral(", ")), QStringList(QList<QString>(PerInsert, tuple)).join(u',')));
    const QDateTime stamp(QDate(2026, 12, 12), QTime(9, 30));
    int inBatch = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const GenRow& g = rows[r];
        // The offset of this row's first parameter: the fourth row of a batch, inBatch 3, starts
        // at 81.
        int i = inBatch * GenCount;
        insert.bind(i++, g.chart);
        insert.bind(i++, g.caseNumber);
        insert.bind(i++, g.date);
        insert.bind(i++, g.date);
        insert.bind(i++, QStringLiteral("2612120000"));
        insert.bind(i++, g.charge ? QStringLiteral("99213") : QStringLiteral("CASH"));
        insert.bind(i++, g.charge ? QStringLiteral("A") : QStringLiteral("M"));
        insert.bind(i++, g.amount);
        // Of the six amount columns only the fourth, Guarantor Amount Paid, carries `paid`, and
        // only for a charge.
        for (int p = 0; p < 6; ++p)
            insert.bind(i++, g.charge && p == 3 ? g.paid : 0.0);
        // A payment's unapplied amount is amount minus paid: -75 - -75 = 0 in the loaded case, and
        // -20 - 0 = -20 on the other charts.
        insert.bind(i++, g.charge ? 0.0 : g.amount - g.paid);
        insert.bind(i++, g.charge ? QString() : QStringLiteral("G"));
        insert.bind(i++, 1.0);
        insert.bind(i++, QStringLiteral("DR1"));
        insert.bind(i++, g.charge ? QStringLiteral("J01") : QString());
        // Diagnosis 1 is true for charges only.
        insert.bind(i++, g.charge);
        // The six flags: guarantor responsible true, guarantor paid false, insurance 1 responsible
        // true, insurance 1 paid false, insurance 2 and 3 paid true.
        for (bool f : {true, false, true, false, true, true})
            insert.bind(i++, f);
        insert.bind(i++, stamp);
        // A full batch runs, is reset for new bindings and the next batch starts at offset 0.
        if (++inBatch == PerInsert) {
            insert.next();
            insert.reset();
            inBatch = 0;
        }
    }
    Q_ASSERT(inBatch == 0);
}

void generate(Connection& c)
{
    // Creates the full schema. Everything after it is written in one transaction, committed at the
    // end.
    PracticeDatabase(c).create();
    Transaction tx(c);
    // Both charts get a patient and a case on DR1 and MED that the entry window can load.
    for (const QString& chart : {LoadChart, SaveChart}) {
        append(c, "KVPAT", {{"Chart Number", chart}, {"Last Name", "Bench"}, {"First Name", "Pat"}, {"EntityType", 1}});
        append(c, "KVCAS", {{"Chart Number", chart}, {"Guarantor", chart}, {"Description", "Case"}, {"Cash Case", false},
                            {"Price Code", "A"}, {"Insurance Carrier #1", "MED"}, {"Accept Assignment #1", true},
                            {"Assigned Provider", "DR1"}, {"Facility", "FAC1"}});
    }
    append(c, "KVPHY", {{"Code", "DR1"}, {"Last Name", "Jones"}, {"EntityType", 1}});
    append(c, "KVINS", {{"Code", "MED"}, {"Name", "Medicare"}});
    append(c, "KVDIA", {{"Code 1", "J01"}, {"Description", "Sinusitis"}, {"Approved", true}});
    // The charge procedure priced 100.00 at price code A, the case's price code; CASH is the
    // payment code.
    append(c, "KVPRO", {{"Code 1", "99213"}, {"Type", "A"}, {"Description", "Office visit"}, {"Amount A", 100.0}, {"Approved", true}});
    append(c, "KVPRO", {{"Code 1", "CASH"}, {"Type", "M"}, {"Description", "Cash"}});

    QList<GenRow> rows;
    // i % 5 < 3 makes three rows in five charges: 6,000 charges of 100.00 and 4,000 payments of
    // -75.00. Dates cycle over 700 days from 2025-01-01.
    for (int i = 0; i < LoadCharges + LoadPayments; ++i) {
        const bool charge = i % 5 < 3;
        rows.append({LoadChart, 1, QDate(2025, 1, 1).addDays(i % 700), charge, charge ? 100.0 : -75.0, charge ? -75.0 : -75.0});
    }
    // Chart names are zero-padded to seven digits after "C", and each chart has its own case, 1000
    // + chart.
    for (int chart = 0; chart < OtherCharts; ++chart)
        for (int i = 0; i < OtherRowsPerChart; ++i)
            rows.append({QStringLiteral("C%1").arg(chart, 7, 10, QLatin1Char('0')), 1000 + chart, QDate(2025, 6, 1), i % 2 == 0,
                         i % 2 == 0 ? 50.0 : -20.0, 0.0});
    insertRows(c, rows);

    // Each payment of the loaded case pays one or two charges.
    QList<std::int64_t> charges, payments;
    // The loaded case's entry numbers in entry order, split by type: "A" goes to charges, any
    // other type to payments.
    for (const RowData& r : RowQueries::selectRows(
             c, QStringLiteral("SELECT [Entry Number], [Transaction Type] FROM KVTRN WHERE [Case Number] = 1 ORDER BY [Entry Number]")))
        (r.text("Transaction Type") == u"A" ? charges : payments) << r.integer("Entry Number");
    Statement& pax = c.cached(QStringLiteral("INSERT INTO KVPAX ([Payment Reference], [Charge Reference], [Payment Amount], "
                                             "[Who Paid], [Deposit ID]) VALUES (?, ?, ?, 'G', 0)"));
    // `next` walks the charges in order. Even payments pay one charge at -75, odd payments two at
    // -37.5, so all 6,000 charges are paid once.
    int next = 0;
    for (int p = 0; p < payments.size(); ++p) {
        const int share = p % 2 == 0 ? 1 : 2;
        // The bound on `next` stops the loop should the charges run out before the payments.
        for (int k = 0; k < share && next < charges.size(); ++k) {
            pax.reset();
            pax.bind(0, payments[p]);
            pax.bind(1, charges[next++]);
            pax.bind(2, share == 1 ? -75.0 : -37.5);
            pax.next();
        }
    }
    pax.reset();
    tx.commit();
}

// ---- the raw engines

struct RawSqlite {
    sqlite3* db = nullptr;
    explicit RawSqlite(const QString& file) { sqlite3_open(file.toUtf8().constData(), &db); }
    ~RawSqlite() { sqlite3_close(db); }
    // On a prepare failure the error is printed and a null statement returned.
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(db));
        return st;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// The search_path is set to the bench schema so the translated, unqualified table names resolve
// there.
struct RawPg {
    PGconn* conn;
    RawPg(const QString& conninfo, const QString& schema)
    {
        conn = PQconnectdb(conninfo.toUtf8().constData());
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
    void exec(const char* sql) { PQclear(PQexec(conn, sql)); }
};

// Reads every column of every row; answers the row count.
std::int64_t readAll(sqlite3_stmt* st, std::int64_t& checksum)
{
    // The checksum adds integers, truncated doubles and text lengths, so every column is actually
    // read rather than only stepped over.
    std::int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: checksum += std::int64_t(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: checksum += sqlite3_column_bytes(st, i); break;
            default: break;
            }
        }
    }
    // The reset lets the same prepared statement run again next iteration. Its bindings stay in
    // place until they are rebound.
    sqlite3_reset(st);
    return rows;
}

// The PostgreSQL result is already fetched. Each non-null value adds its length and first byte, so
// every value is touched.
std::int64_t readAll(PGresult* r, std::int64_t& checksum)
{
    const int rows = PQntuples(r), n = PQnfields(r);
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i)
            if (!PQgetisnull(r, row, i))
                checksum += PQgetlength(r, row, i) + PQgetvalue(r, row, i)[0];
    return rows;
}

// The queries of a case load, as the window sends them (the same text and index expressions).
struct LoadSql {
    QString rows, applications;
};
// Builds the two queries the entry window sends for a case load, using keyColumn so the WHERE
// matches the indexed expressions.
LoadSql loadSql(Connection& c)
{
    using RowQueries::keyColumn;
    // Two parameters, chart and case. The applications query repeats this clause twice, so it
    // takes four: chart, case, chart, case.
    const QString where = QStringLiteral("%1 = ? AND %2 = ?")
                              .arg(keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number")),
                                   keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Case Number")));
    QStringList names;
    // Every KVTRN column is selected, as the window reads whole rows.
    for (const FieldDef& f : c.tableDef(QStringLiteral("KVTRN")).fields)
        names << QStringLiteral("[%1]").arg(f.name);
    LoadSql s;
    s.rows = c.engine().translate(
        QStringLiteral("SELECT %1 FROM KVTRN WHERE %2 ORDER BY [Entry Number]").arg(names.join(QStringLiteral(", ")), where));
    const QString entries = QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + where;
    const QString columns = QStringLiteral("[Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], [Deposit ID]");
    // The applications whose charge reference or payment reference is one of the case's entries.
    // UNION drops an application found both ways, and the result is ordered by payment, then
    // charge.
    s.applications = c.engine().translate(
        QStringLiteral("SELECT %1 FROM KVPAX WHERE %2 IN (%3) UNION SELECT %1 FROM KVPAX WHERE %4 IN (%3) ORDER BY 1, 2")
            .arg(columns, keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference")), entries,
                 keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference"))));
    return s;
}

std::vector<BenchEngine> g_engines;

// An entry window's logic together with the session it works in (base-from-member: the session
// must exist before the entry is made).
struct BenchSessionHolder {
    // The settings file lives in the system temp folder under a fixed name. The session gets the
    // fixed clock and the user code BENCH.
    BenchSessionHolder(Connection& c, QuietBoxes& boxes)
        : settings(QDir::temp().filePath(QStringLiteral("tollmark-entry-bench.ini"))), session(c, boxes, g_clock, settings)
    {
        session.setUserCode(QStringLiteral("BENCH"));
    }
    // `settings` is declared before `session`, so it is constructed first; the session is given it
    // in the initializer list.
    Settings settings;
    FixedSession session;
};

// The private base is listed first, so the session exists before TransactionEntry is constructed
// with it.
class BenchEntry : private BenchSessionHolder, public TransactionEntry
{
public:
    BenchEntry(Connection& c, QuietBoxes& boxes) : BenchSessionHolder(c, boxes), TransactionEntry(session) {}
};

std::unique_ptr<BenchEntry> openEntry(Connection& c, QuietBoxes& boxes, const QString& chart)
{
    auto e = std::make_unique<BenchEntry>(c, boxes);
    e->chooseChart(chart);
    return e;
}

// ---- loading a case

void oursLoad(benchmark::State& state, const BenchEngine* engine)
{
    auto c = engine->open(false);
    QuietBoxes boxes(g_folder.path());
    auto e = openEntry(*c, boxes, LoadChart);
    // Show-all is set once, before the loop, so every timed chooseCase loads the same rows.
    e->setShowAll(true);
    for (auto _ : state)
        e->chooseCase(1);
    state.counters["rows"] = double(e->charges().size() + e->payments().size());
    state.counters["applications"] = double(e->applications().size());
    // The last load must hold the generated 6,000 charges, 4,000 payments and 6,000 applications.
    check(e->charges().size() == LoadCharges && e->payments().size() == LoadPayments, "rows loaded");
    check(e->applications().size() == 6000, "applications loaded");
}

void rawLoad(benchmark::State& state, const BenchEngine* engine)
{
    // The SQL is built on a connection that is closed before timing starts.
    LoadSql sql;
    {
        auto c = engine->open(false);
        sql = loadSql(*c);
    }
    std::int64_t rows = 0, checksum = 0;
    if (engine->name == "pg") {
        RawPg raw(engine->conninfo, engine->schema);
        raw.prepare("rows", sql.rows);
        raw.prepare("apps", sql.applications);
        const QByteArray chart = LoadChart.toUtf8();
        // The row query uses the first two parameters; the applications query uses all four.
        const char* params[] = {chart.constData(), "1", chart.constData(), "1"};
        for (auto _ : state) {
            PGresult* r = PQexecPrepared(raw.conn, "rows", 2, params, nullptr, nullptr, 0);
            // `rows` restarts each iteration with the transaction count, then the application
            // count is added.
            rows = readAll(r, checksum);
            PQclear(r);
            r = PQexecPrepared(raw.conn, "apps", 4, params, nullptr, nullptr, 0);
            rows += readAll(r, checksum);
            PQclear(r);
        }
    } else {
        RawSqlite raw(engine->sqliteFile);
        sqlite3_stmt* trn = raw.prepare(sql.rows);
        sqlite3_stmt* pax = raw.prepare(sql.applications);
        const QByteArray chart = LoadChart.toUtf8();
        for (auto _ : state) {
            // The parameters are rebound every iteration. SQLITE_STATIC is usable because `chart`
            // outlives each step.
            sqlite3_bind_text(trn, 1, chart.constData(), int(chart.size()), SQLITE_STATIC);
            sqlite3_bind_int64(trn, 2, 1);
            rows = readAll(trn, checksum);
            // Binds parameters 1 to 4 of the applications query as chart, case, chart, case.
            for (int i = 0; i < 2; ++i) {
                sqlite3_bind_text(pax, 2 * i + 1, chart.constData(), int(chart.size()), SQLITE_STATIC);
                sqlite3_bind_int64(pax, 2 * i + 2, 1);
            }
            rows += readAll(pax, checksum);
        }
        sqlite3_finalize(trn);
        sqlite3_finalize(pax);
    }
    state.counters["rows"] = double(rows);
    // 10,000 transactions plus 6,000 applications make 16,000 rows.
    check(rows == LoadCharges + LoadPayments + 6000, "raw rows");
}

// ---- saving

// Fills a window with 500 new charges and 200 payments applied to them (700 applications), on a
// document of its own.
void fill(TransactionEntry& e, int round)
{
    // The document number is "B" followed by the round padded to nine digits: round 1 gives
    // B000000001.
    e.setDocumentNumber(QStringLiteral("B%1").arg(round, 9, 10, QLatin1Char('0')));
    for (int i = 0; i < SaveCharges; ++i) {
        const int r = e.newCharge();
        e.setChargeValue(r, QStringLiteral("Date From"), QDate(2026, 12, 1));
        e.setChargeValue(r, QStringLiteral("Date To"), QDate(2026, 12, 1));
        e.setChargeValue(r, QStringLiteral("Procedure Code"), QStringLiteral("99213"));
        e.setChargeValue(r, QStringLiteral("Diagnosis Code 1"), QStringLiteral("J01"));
        e.setChargeValue(r, QStringLiteral("Diagnosis 1"), true);
    }
    // The charges are posted before any payment exists, and each payment is posted before its
    // apply dialog opens.
    e.post();
    int next = 0;
    for (int p = 0; p < SavePayments; ++p) {
        const int r = e.newPayment();
        e.setPaymentValue(r, QStringLiteral("Procedure Code"), QStringLiteral("CASH"));
        e.setPaymentValue(r, QStringLiteral("Amount"), 100.0);
        e.post();
        auto dialog = e.startApply(r);
        const int share = p % 2 == 0 ? 3 : 4;
        for (int k = 0; k < share; ++k)
            dialog->setThisPayment(next++ % SaveCharges, Currency::fromUnits(20));
        e.finishApply(r, *dialog);
    }
}

void oursSave(benchmark::State& state, const BenchEngine* engine)
{
    auto c = engine->open(false);
    QuietBoxes boxes(g_folder.path());
    auto e = openEntry(*c, boxes, SaveChart);
    int round = 0;
    bool saved = true;
    for (auto _ : state) {
        // Filling the window is left out of the timing; only save is timed.
        state.PauseTiming();
        fill(*e, ++round);
        state.ResumeTiming();
        // save() runs before the `&&`, so every iteration saves, and one failed save keeps `saved`
        // false.
        saved = e->save() && saved;
    }
    check(saved, "saved");
    // After the last save the window must have reloaded 500 charges and 700 applications.
    check(e->charges().size() == SaveCharges && e->applications().size() == 700, "save reloaded");
    if (!saved)
        std::fprintf(stderr, "last box: %s\n", qPrintable(boxes.last));
}

// The same rows written by hand in one transaction: every column of each line, then its applications.
void rawSave(benchmark::State& state, const BenchEngine* engine)
{
    QList<RowData> lines;
    QList<ApplicationRow> applications;
    QStringList names;
    QString insertLine, insertApplication;
    {
        auto c = engine->open(false);
        QuietBoxes boxes(g_folder.path());
        auto e = openEntry(*c, boxes, SaveChart);
        fill(*e, 9999);
        lines = e->charges() + e->payments();
        applications = e->applications();
        QStringList marks;
        // AutoInc columns are left out, so the engine assigns the entry numbers.
        for (const FieldDef& f : c->tableDef(QStringLiteral("KVTRN")).fields)
            if (f.type != FieldType::AutoInc) {
                names << f.name;
                marks << QStringLiteral("?");
            }
        QStringList quoted;
        for (const QString& n : names)
            quoted << QStringLiteral("[%1]").arg(n);
        // PostgreSQL returns the new entry number through RETURNING; SQLite reads it from
        // sqlite3_last_insert_rowid.
        insertLine = c->engine().translate(QStringLiteral("INSERT INTO KVTRN (%1) VALUES (%2)%3")
                                               .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                                    engine->name == "pg" ? QStringLiteral(" RETURNING [Entry Number]") : QString()));
        insertApplication = c->engine().translate(
            QStringLiteral("INSERT INTO KVPAX ([Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], "
                           "[Deposit ID], [Date Modified]) VALUES (?, ?, ?, ?, ?, ?)"));
    }
    const QDateTime stamp(QDate(2026, 12, 12), QTime(9, 30));
    // Converts a value to libpq text: null becomes an empty array, bools "1" or "0", dates ISO,
    // date-times yyyy-MM-dd HH:mm:ss, currency its own toString.
    auto text = [&](const Value& v) -> QByteArray {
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
    };
    if (engine->name == "pg") {
        RawPg raw(engine->conninfo, engine->schema);
        raw.prepare("line", insertLine);
        raw.prepare("pax", insertApplication);
        for (auto _ : state) {
            raw.exec("BEGIN");
            // Maps the window's own entry numbers to those the database assigned, so the
            // applications point at the inserted rows. QHash::value answers 0 for an unknown key.
            QHash<std::int64_t, std::int64_t> real;
            for (const RowData& r : lines) {
                QList<QByteArray> values;
                std::vector<const char*> params;
                for (const QString& n : names)
                    values << (n == u"Date Modified" ? text(stamp) : text(r.value(n)));
                for (int i = 0; i < values.size(); ++i)
                    params.push_back(r.value(names[i]).isNull() && names[i] != u"Date Modified" ? nullptr : values[i].constData());
                PGresult* res = PQexecPrepared(raw.conn, "line", int(params.size()), params.data(), nullptr, nullptr, 0);
                real.insert(EntryRules::entryOf(r), std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10));
                PQclear(res);
            }
            for (const ApplicationRow& a : applications) {
                const QByteArray p = QByteArray::number(real.value(a.paymentReference)),
                                 ch = QByteArray::number(real.value(a.chargeReference)),
                                 amount = a.paymentAmount.toString().toUtf8(), who = a.whoPaid.toUtf8(),
                                 dep = QByteArray::number(a.depositId), when = text(stamp);
                const char* params[] = {p.constData(), ch.constData(), amount.constData(), who.constData(), dep.constData(),
                                        when.constData()};
                PQclear(PQexecPrepared(raw.conn, "pax", 6, params, nullptr, nullptr, 0));
            }
            raw.exec("COMMIT");
        }
    } else {
        RawSqlite raw(engine->sqliteFile);
        sqlite3_stmt* line = raw.prepare(insertLine);
        sqlite3_stmt* pax = raw.prepare(insertApplication);
        for (auto _ : state) {
            raw.exec("BEGIN");
            QHash<std::int64_t, std::int64_t> real;
            for (const RowData& r : lines) {
                // `keep` holds the text bytes until the step, since SQLITE_STATIC does not copy
                // them.
                QList<QByteArray> keep;
                for (int i = 0; i < names.size(); ++i) {
                    const Value v = names[i] == u"Date Modified" ? Value(stamp) : r.value(names[i]);
                    if (v.isNull())
                        sqlite3_bind_null(line, i + 1);
                    else if (v.isBool() || v.isInt())
                        sqlite3_bind_int64(line, i + 1, v.toInt());
                    else if (v.isDouble() || v.isCurrency())
                        sqlite3_bind_double(line, i + 1, v.toDouble());
                    else {
                        keep << text(v);
                        sqlite3_bind_text(line, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
                    }
                }
                sqlite3_step(line);
                sqlite3_reset(line);
                // Each row is stepped and reset at once, so the statement is ready for the next
                // line.
                real.insert(EntryRules::entryOf(r), sqlite3_last_insert_rowid(raw.db));
            }
            for (const ApplicationRow& a : applications) {
                sqlite3_bind_int64(pax, 1, real.value(a.paymentReference));
                sqlite3_bind_int64(pax, 2, real.value(a.chargeReference));
                sqlite3_bind_double(pax, 3, a.paymentAmount.toDouble());
                // `who` and `when` live until the step at the end of this pass.
                const QByteArray who = a.whoPaid.toUtf8(), when = text(stamp);
                sqlite3_bind_text(pax, 4, who.constData(), int(who.size()), SQLITE_STATIC);
                sqlite3_bind_int64(pax, 5, a.depositId);
                sqlite3_bind_text(pax, 6, when.constData(), int(when.size()), SQLITE_STATIC);
                sqlite3_step(pax);
                sqlite3_reset(pax);
            }
            raw.exec("COMMIT");
        }
        sqlite3_finalize(line);
        sqlite3_finalize(pax);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The procedures are registered before any practice is opened.
    PracticeDatabase::registerProcedures();
    g_engines = benchEngines(QStringLiteral("entry"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        {
            QElapsedTimer timer;
            timer.start();
            auto c = e.open(true);
            generate(*c);
            // ANALYZE gives the planner statistics on the generated data.
            c->execDirect(QStringLiteral("ANALYZE"));
            std::printf("%s: practice generated in %.1f s\n", e.name.c_str(), timer.elapsed() / 1000.0);
        }
        const std::string n = e.name;
        // Every benchmark runs five iterations of wall-clock time. `e` is captured by reference,
        // so each registration points at the element in g_engines.
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)
                ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        };
        reg("load_case_10000/ours", oursLoad);
        reg("load_case_10000/raw_select", rawLoad);
        reg("save_500_charges_200_payments/ours", oursSave);
        reg("save_500_charges_200_payments/raw_insert", rawSave);
        // Each pair gets a limit of 3.0.
        reporter.addPair(n + "/load_case_10000/ours", n + "/load_case_10000/raw_select", 3.0);
        reporter.addPair(n + "/save_500_charges_200_payments/ours", n + "/save_500_charges_200_payments/raw_insert", 3.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    if (!g_ok)
        std::fprintf(stderr, "the window disagreed with what it should have loaded or saved\n");
    // The exit code is 0 only when every check matched and every pair is within its limit.
    return g_ok && reporter.allWithinLimits() ? 0 : 1;
}
