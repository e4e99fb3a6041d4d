/*
 * Implements RawEngine directly on each engine's client library, preparing each SQL text once and
 * reusing it by text. The SQLite engine caches statements in a map keyed by SQL and registers the
 * two functions the practice's audit triggers call. The PostgreSQL engine rewrites ? placeholders
 * to $n and prepares each text under a generated name. Parameters arrive as strings, with Null
 * bound as SQL NULL, and a NULL column leaves its cell empty.
 */
#include "RawEngine.h"

#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

class RawSqlite final : public RawEngine
{
public:
    explicit RawSqlite(const QString& file)
    {
        sqlite3_open(file.toUtf8().constData(), &m_db);
        // Waits up to 15 s for locks held by other connections to the same file.
        sqlite3_busy_timeout(m_db, 15000);
        // The practice's audit triggers call these two: audit on, no user, as the program runs here.
        sqlite3_create_function_v2(m_db, "tm_audit_on", 1, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "tm_user", 0, SQLITE_UTF8, nullptr,
                                   [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); },
                                   nullptr, nullptr, nullptr);
    }
    ~RawSqlite() override
    {
        // Cached statements are finalized before the database is closed.
        for (auto& [sql, st] : m_cache)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    std::vector<Row> rows(const std::string& sql, const std::vector<std::string>& params) override
    {
        sqlite3_stmt* st = bound(sql, params);
        std::vector<Row> out;
        // The column count comes from the prepared statement, so it is read once before stepping.
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r(static_cast<size_t>(n));
            // A NULL column leaves its cell empty instead of giving it text.
            for (int i = 0; i < n; ++i)
                if (sqlite3_column_type(st, i) != SQLITE_NULL)
                    r[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            out.push_back(std::move(r));
        }
        // The reset leaves the cached statement ready for its next use.
        sqlite3_reset(st);
        return out;
    }
    std::int64_t exec(const std::string& sql, const std::vector<std::string>& params) override
    {
        sqlite3_stmt* st = bound(sql, params);
        if (sqlite3_step(st) == SQLITE_ERROR)
            std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(m_db));
        sqlite3_reset(st);
        // The answer is sqlite3_changes for this connection's most recent change.
        return sqlite3_changes(m_db);
    }
    std::int64_t insert(const std::string& sql, const std::vector<std::string>& params, const std::string&) override
    {
        exec(sql, params);
        // The key name is not used here; the answer is SQLite's rowid of the insert.
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3_stmt* bound(const std::string& sql, const std::vector<std::string>& params)
    {
        // A reference into the cache: the first use of an SQL text adds a null entry that
        // preparation fills in, and later uses get the same statement back.
        sqlite3_stmt*& st = m_cache[sql];
        if (!st && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(m_db));
        // SQLite parameters are 1-based; SQLITE_TRANSIENT copies each text, so params need not
        // outlive the bind.
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] == Null)
                sqlite3_bind_null(st, int(i + 1));
            else
                sqlite3_bind_text(st, int(i + 1), params[i].c_str(), int(params[i].size()), SQLITE_TRANSIENT);
        return st;
    }
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_cache;
};

class RawPg final : public RawEngine
{
public:
    RawPg(const QString& conninfo, const QString& schema)
    {
        // Marks this engine as PostgreSQL through the base class's pg member.
        pg = true;
        m_conn = PQconnectdb(conninfo.toUtf8().constData());
        PQclear(PQexec(m_conn, ("SET search_path TO " + schema).toUtf8().constData()));
    }
    ~RawPg() override { PQfinish(m_conn); }
    std::vector<Row> rows(const std::string& sql, const std::vector<std::string>& params) override
    {
        PGresult* r = run(sql, params);
        std::vector<Row> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            Row row(static_cast<size_t>(PQnfields(r)));
            for (int k = 0; k < PQnfields(r); ++k)
                if (!PQgetisnull(r, i, k))
                    row[size_t(k)] = PQgetvalue(r, i, k);
            out.push_back(std::move(row));
        }
        PQclear(r);
        return out;
    }
    std::int64_t exec(const std::string& sql, const std::vector<std::string>& params) override
    {
        PGresult* r = run(sql, params);
        // PQcmdTuples gives the affected row count as text; it is empty for commands without a
        // count, which atoll turns into 0.
        const std::int64_t n = std::atoll(PQcmdTuples(r));
        PQclear(r);
        return n;
    }
    std::int64_t insert(const std::string& sql, const std::vector<std::string>& params, const std::string& key) override
    {
        // Adds RETURNING on the quoted key column; the answer is 0 when no row or a NULL key comes
        // back.
        const auto r = rows(sql + " RETURNING \"" + key + "\"", params);
        return r.empty() || !r[0][0] ? 0 : std::atoll(r[0][0]->c_str());
    }

private:
    PGresult* run(const std::string& sql, const std::vector<std::string>& params)
    {
        auto it = m_names.find(sql);
        if (it == m_names.end()) {
            std::string text = sql;
            // Placeholders are replaced left to right: "a = ? AND b = ?" becomes "a = $1 AND b =
            // $2".
            for (int i = 1; text.find('?') != std::string::npos; ++i)
                text.replace(text.find('?'), 1, "$" + std::to_string(i));
            // Names s0, s1 and so on come from the map's size, so each new text gets a name not
            // used before on this connection.
            const std::string name = "s" + std::to_string(m_names.size());
            PQclear(PQprepare(m_conn, name.c_str(), text.c_str(), 0, nullptr));
            // The map is keyed by the original text with ?, so a later call with the same text
            // skips both the rewrite and the prepare.
            it = m_names.emplace(sql, name).first;
        }
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p == Null ? nullptr : p.c_str());
        PGresult* r = PQexecPrepared(m_conn, it->second.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        // An error is printed and the result is still returned; rows then finds no tuples and exec
        // gets an empty count, which atoll reads as 0.
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw PostgreSQL: %s\n", PQresultErrorMessage(r));
        return r;
    }
    PGconn* m_conn;
    std::map<std::string, std::string> m_names;
};

} // namespace

std::unique_ptr<RawEngine> RawEngine::sqlite(const QString& file) { return std::make_unique<RawSqlite>(file); }

std::unique_ptr<RawEngine> RawEngine::postgres(const QString& conninfo, const QString& schema)
{
    return std::make_unique<RawPg>(conninfo, schema);
}
