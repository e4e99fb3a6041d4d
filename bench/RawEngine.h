#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct sqlite3;
struct sqlite3_stmt;

// The raw engine of a benchmark's baseline: the engine's own client library with statements
// prepared once and parameters bound as text ("\x01" binds a null), behind the few calls a
// baseline needs. SQL uses "?" marks on both engines.
class RawEngine
{
public:
    using Row = std::vector<std::optional<std::string>>;   // a null as an empty optional
    static inline const std::string Null = "\x01";

    virtual ~RawEngine() = default;
    virtual std::vector<Row> rows(const std::string& sql, const std::vector<std::string>& params) = 0;
    virtual std::int64_t exec(const std::string& sql, const std::vector<std::string>& params) = 0;   // rows changed
    // An INSERT; answers the new row's value of the auto-increment column `key`.
    virtual std::int64_t insert(const std::string& sql, const std::vector<std::string>& params, const std::string& key) = 0;
    bool pg = false;

    static std::unique_ptr<RawEngine> sqlite(const QString& file);
    static std::unique_ptr<RawEngine> postgres(const QString& conninfo, const QString& schema);
};
