// The patient list on a practice of 100,000 patients: typing a name (a seek on the name index and
// the first page of 100 rows), and paging on through 2,000 rows, against the raw engine reading
// the same rows with one query per page in the same run, on SQLite and (when TOLLMARK_BENCH_PG or
// TOLLMARK_TEST_PG names a server) PostgreSQL.
#include "BenchSupport.h"
#include "Connection.h"
#include "ListCursor.h"
#include "MessageBoxes.h"
#include "PatientList.h"
#include "SchemaTable.h"

#include <QDir>
#include <QStringList>
#include <cstdio>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

namespace {

// Each engine's practice gets this many patients. The raw side's scroll relies on enough of them
// sharing a first letter to fill ScrollRows.
constexpr int Patients = 100000;
// The raw queries page by the list's own page size, so both sides read pages of the same length.
// rawPages treats a page shorter than this as the end of the rows.
constexpr int Page = PatientList::PageSize;
// With pages of 100 rows this is 20 pages per scroll iteration.
constexpr int ScrollRows = 2000;

// main registers benchmarks with pointers into this vector, so it must not change size after
// registration begins.
std::vector<BenchEngine> g_engines;
// It is filled once, by the first prepareData, so every engine and both sides see the same 256
// prefixes in the same order.
QStringList g_typed;   // name prefixes as a user types them

// The length is drawn uniformly from minLength to maxLength inclusive, then that many lowercase
// letters follow, with the first letter capitalized. Capitalizing s[0] needs at least one letter,
// so minLength must be at least 1.
QString randomName(std::mt19937& rng, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength), letter(0, 25);
    QString s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + letter(rng));
    s[0] = s[0].toUpper();
    return s;
}

void prepareData(const BenchEngine& e)
{
    auto c = e.open(true);
    c->createTable(findSchemaTable(QStringLiteral("KVPAT"))->def);
    Statement& insert = c->cached(QStringLiteral(
        "INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name], [City], [Phone 1], [Date of Birth], [EntityType]) "
        "VALUES (?, ?, ?, ?, ?, ?, 1)"));
    // The seed is fixed, so each engine receives the same 100,000 names and the two engines'
    // timings compare like with like.
    std::mt19937 rng(20261213);
    // All inserts share one transaction rather than committing each row separately.
    Transaction tx(*c);
    for (int i = 0; i < Patients; ++i) {
        // The cached statement is reset before each rebind, since it was stepped on the previous
        // pass.
        insert.reset();
        // Chart numbers are "P" plus seven zero-padded digits, so they are unique: i = 42 gives
        // "P0000042".
        insert.bind(0, QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')));
        insert.bind(1, randomName(rng, 3, 10));
        insert.bind(2, randomName(rng, 2, 8));
        insert.bind(3, QStringLiteral("Springfield"));
        insert.bind(4, QStringLiteral("(217)555-0100"));
        // Birth dates cycle every 25,000 patients from 1940-01-01. For example, i = 25001 gives
        // 1940-01-02.
        insert.bind(5, QDate(1940, 1, 1).addDays(i % 25000));
        insert.next();
    }
    // The statement is reset after its last step, so it is idle when the transaction commits.
    insert.reset();
    tx.commit();
    // Refreshing the planner statistics after the bulk load lets the name-index queries be planned
    // on the real table size. On PostgreSQL only kvpat is analyzed.
    c->execDirect(e.name == "pg" ? QStringLiteral("ANALYZE kvpat") : QStringLiteral("ANALYZE"));
    if (g_typed.isEmpty()) {
        std::mt19937 typing(7);
        // Each prefix is two to four letters, uppercased, such as "Qz" becoming "QZ". A separate
        // seed keeps the prefixes independent of the inserted data.
        for (int i = 0; i < 256; ++i)
            g_typed << randomName(typing, 2, 4).toUpper();
    }
}

// ---- ours: the patient list's cursor

void oursTypeAhead(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    BenchBoxes boxes;
    PatientList list(*c, boxes);
    std::size_t i = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        // The index wraps around the 256 prefixes, so iteration 256 reuses prefix 0.
        list.cursor().seek(g_typed[int(i++ % g_typed.size())]);
        // Row counts accumulate across iterations, so a list that never reads anything is reported
        // once, after timing.
        rows += list.cursor().rowCount();
    }
    if (rows == 0)
        state.SkipWithError("the list read nothing");
}

void oursScroll(benchmark::State& state, const BenchEngine* e)
{
    auto c = e->open(false);
    BenchBoxes boxes;
    PatientList list(*c, boxes);
    std::size_t i = 0;
    for (auto _ : state) {
        // Only the prefix's first letter is used, for example "KQ" becomes "K", so enough rows
        // follow the seek to scroll 2,000.
        list.cursor().seek(g_typed[int(i++ % g_typed.size())].left(1));
        // Pages are fetched until 2,000 rows are held or fetchForward reports nothing more.
        while (list.cursor().rowCount() < ScrollRows && list.cursor().fetchForward() > 0) {
        }
        if (list.cursor().rowCount() < ScrollRows)
            state.SkipWithError("the list ended early");
    }
}

// ---- raw: one query per page on the same index, every column read

struct RawQuery {
    QByteArray seek;    // first page at or after a typed last name
    QByteArray after;   // the page after a row's key
};

RawQuery rawQueries(Connection& c)
{
    // a and b are the first two parts of the name index, as the engine writes them in SQL. The raw
    // queries order and compare by them exactly as the index does.
    const TableDef& def = c.tableDef(QStringLiteral("KVPAT"));
    const QList<IndexPart> parts = def.index(QStringLiteral("IDXNAME"))->parts();
    const QByteArray a = c.engine().indexPartSql(def, parts[0]).toUtf8();
    const QByteArray b = c.engine().indexPartSql(def, parts[1]).toUtf8();
    const bool pg = c.kind() == EngineKind::Postgres;
    // PostgreSQL takes numbered placeholders, so the after query can reuse $1. SQLite's "?" marks
    // are positional, so the same text has four parameters there.
    const QByteArray p1 = pg ? "$1" : "?", p2 = pg ? "$2" : "?", p3 = pg ? "$3" : "?";
    // rowid breaks ties between equal names, which makes the order total, so a page can resume
    // strictly after its last row.
    const QByteArray order = " ORDER BY " + a + ", " + b + ", rowid LIMIT " + QByteArray::number(Page);
    RawQuery q;
    // The two key parts and rowid are selected again after "*", so each row's last three columns
    // are its key for the next page.
    q.seek = "SELECT *, " + a + ", " + b + ", rowid FROM kvpat WHERE " + a + " >= " + p1 + order;
    // The row-value comparison continues after the last key, while "a >= $1" keeps the seek's
    // lower bound.
    q.after = "SELECT *, " + a + ", " + b + ", rowid FROM kvpat WHERE " + a + " >= " + p1 + " AND (" + a + ", " + b
              + ", rowid) > (" + p1 + ", " + p2 + ", " + p3 + ")" + order;
    return q;
}

// Runs the raw pages for one typed text; answers the rows read.
int rawPages(const BenchEngine* e, void* handle, const QByteArray& typed, int wantRows, std::int64_t& sink)
{
    int read = 0;
    QByteArray k1, k2, k3;
    bool first = true;
    while (read < wantRows) {
        int got = 0;
        if (e->name == "pg") {
            auto* conn = static_cast<PGconn*>(handle);
            // The first page binds only the typed text. Later pages bind the last row's three key
            // values.
            const char* p[3] = {first ? typed.constData() : k1.constData(), k2.constData(), k3.constData()};
            // The next page: the last row's key (its first part, both parts, the row id).
            PGresult* r = PQexecPrepared(conn, first ? "seek" : "after", first ? 1 : 3, p, nullptr, nullptr, 0);
            // nf - 3, nf - 2 and nf - 1 are the key columns appended by the query.
            const int nf = PQnfields(r);
            for (int row = 0; row < PQntuples(r); ++row, ++got) {
                for (int col = 0; col < nf; ++col)
                    sink += QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col)).size();
                // The key is overwritten on every row, so after the loop it holds the page's last
                // row.
                k1 = QByteArray(PQgetvalue(r, row, nf - 3));
                k2 = QByteArray(PQgetvalue(r, row, nf - 2));
                k3 = QByteArray(PQgetvalue(r, row, nf - 1));
            }
            PQclear(r);
        } else {
            // The handle is the two-statement array: index 0 is the seek and index 1 is the after
            // query.
            auto* st = static_cast<sqlite3_stmt**>(handle)[first ? 0 : 1];
            if (first) {
                sqlite3_bind_text(st, 1, typed.constData(), int(typed.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(st, 1, k1.constData(), int(k1.size()), SQLITE_TRANSIENT);
                // The first key part is bound twice because SQLite's four "?" marks stand for $1,
                // $1, $2 and $3.
                sqlite3_bind_text(st, 2, k1.constData(), int(k1.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, k2.constData(), int(k2.size()), SQLITE_TRANSIENT);
                // The row id goes back to a number so the tuple comparison matches rowid as an
                // integer.
                sqlite3_bind_int64(st, 4, k3.toLongLong());
            }
            // Every column is read as text and its length added to sink, so both sides pay for
            // decoding every column.
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int nc = sqlite3_column_count(st);
                for (int col = 0; col < nc; ++col)
                    sink += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                              sqlite3_column_bytes(st, col))
                                .size();
                k1 = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, nc - 3)));
                k2 = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, nc - 2)));
                k3 = QByteArray::number(sqlite3_column_int64(st, nc - 1));
                ++got;
            }
            // The reset lets the same statement be rebound for the next page.
            sqlite3_reset(st);
        }
        read += got;
        first = false;
        // A short page means the rows have run out. Otherwise the loop ends when read reaches
        // wantRows: 20 full pages for a scroll, one page for type-ahead.
        if (got < Page)
            break;
    }
    return read;
}

void raw(benchmark::State& state, const BenchEngine* e, bool scroll)
{
    // This connection is used only to build the SQL from the table definition and engine. The
    // timed reads go through the raw handles opened below.
    auto c = e->open(false);
    RawQuery q = rawQueries(*c);
    std::int64_t sink = 0;
    std::size_t i = 0;
    PGconn* conn = nullptr;
    sqlite3* db = nullptr;
    sqlite3_stmt* st[2] = {nullptr, nullptr};
    void* handle = nullptr;
    if (e->name == "pg") {
        // The raw side has its own libpq session. The search path is set to the engine's schema so
        // the unqualified kvpat resolves to the bench table.
        conn = PQconnectdb(e->conninfo.toUtf8().constData());
        PQclear(PQexec(conn, ("SET search_path TO " + e->schema.toUtf8()).constData()));
        // These prepared statement names are the ones rawPages executes.
        PQclear(PQprepare(conn, "seek", q.seek.constData(), 1, nullptr));
        PQclear(PQprepare(conn, "after", q.after.constData(), 3, nullptr));
        handle = conn;
    } else {
        // SQLite opens the same database file the engine uses.
        sqlite3_open(e->sqliteFile.toUtf8().constData(), &db);
        sqlite3_prepare_v2(db, q.seek.constData(), -1, &st[0], nullptr);
        sqlite3_prepare_v2(db, q.after.constData(), -1, &st[1], nullptr);
        handle = st;
    }
    for (auto _ : state) {
        const QString typed = g_typed[int(i++ % g_typed.size())];
        // Scroll reads 2,000 rows after a first letter, and type-ahead reads one page after the
        // full prefix, matching the two sides of ours.
        const int n = rawPages(e, handle, (scroll ? typed.left(1) : typed).toUtf8(), scroll ? ScrollRows : Page, sink);
        if (scroll && n < ScrollRows)
            state.SkipWithError("the raw pages ended early");
    }
    if (conn)
        PQfinish(conn);
    // Finalizing a null statement is a no-op in SQLite, so this loop also works on the PostgreSQL
    // path.
    for (sqlite3_stmt* s : st)
        sqlite3_finalize(s);
    if (db)
        sqlite3_close(db);
    // Using sink after the loop keeps the column reads from being optimized away.
    benchmark::DoNotOptimize(sink);
}

void rawTypeAhead(benchmark::State& state, const BenchEngine* e) { raw(state, e, false); }
void rawScroll(benchmark::State& state, const BenchEngine* e) { raw(state, e, true); }

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // g_engines is filled before any benchmark is registered, and it is not resized afterwards.
    g_engines = benchEngines(QStringLiteral("list"));
    RatioReporter reporter;
    for (const BenchEngine& e : g_engines) {
        // Each engine's data is built before its benchmarks are registered. Benchmarks run only
        // later, in RunSpecifiedBenchmarks.
        prepareData(e);
        const std::string n = e.name;
        auto reg = [&](const char* what, void (*fn)(benchmark::State&, const BenchEngine*)) {
            // Names take the form engine/case/side, for example "pg/type_ahead_page/ours". The
            // reporter pairs runs by these names.
            benchmark::RegisterBenchmark((n + "/" + what).c_str(), fn, &e)
                ->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
        };
        reg("type_ahead_page/ours", oursTypeAhead);
        reg("type_ahead_page/raw", rawTypeAhead);
        reg("scroll_2000_rows/ours", oursScroll);
        reg("scroll_2000_rows/raw", rawScroll);
        // Each of ours is paired with its raw run, with 2.0 as the pair's limit. allWithinLimits
        // later decides the exit code from these pairs.
        reporter.addPair(n + "/type_ahead_page/ours", n + "/type_ahead_page/raw", 2.0);
        reporter.addPair(n + "/scroll_2000_rows/ours", n + "/scroll_2000_rows/raw", 2.0);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The engines are dropped only after every benchmark has run.
    dropBenchEngines(g_engines);
    benchmark::Shutdown();
    return reporter.allWithinLimits() ? 0 : 1;
}
