#pragma once

#include "Connection.h"
#include "MessageBoxes.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The engines a benchmark runs on: SQLite always, PostgreSQL when TOLLMARK_BENCH_PG (or
// TOLLMARK_TEST_PG) names a server.
struct BenchEngine {
    std::string name;        // "sqlite" or "pg"
    QString sqliteFile;      // for sqlite
    QString conninfo;        // for pg
    QString schema;          // for pg
    std::unique_ptr<Connection> open(bool create) const;
};
std::vector<BenchEngine> benchEngines(const QString& tag);
// Removes what the engine list created (files, schemas).
void dropBenchEngines(const std::vector<BenchEngine>& engines);

// Message boxes for code under measure: nothing is shown, questions take their default answer and
// errors go to stderr.
class BenchBoxes final : public MessageBoxes
{
public:
    BenchBoxes() : MessageBoxes(QDir::tempPath()) {}
    void inform(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void error(const QString& text, const QString&) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    Button ask(const QString&, const QString&, Buttons, Button defaultButton) override { return defaultButton; }
    int choose(const QString&, const QString&, const QStringList&, int) override { return -1; }
    Button askSilenceable(int, const QString&, const QString&, Buttons, Button defaultButton, bool&) override
    {
        return defaultButton;
    }
};

// The raw side of a list's page: one prepared query run once per iteration on the engine's own
// client library, every column of every row read as text. `param`, when not empty, binds the
// query's one parameter. Answers the rows read over all iterations.
std::int64_t rawQueryRuns(benchmark::State& state, const BenchEngine& e, const QByteArray& sql, const QByteArray& param = {});

// Console output plus, at the end, one line per pair "<ours> vs <raw>": the ratio of their times.
// Benchmarks are named "<engine>/<ours>" and "<engine>/<raw>"; pairs are declared up front.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void addPair(const std::string& ours, const std::string& raw, double limit);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    bool allWithinLimits() const { return m_ok; }

private:
    struct Pair {
        std::string ours, raw;
        double limit;
    };
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
    bool m_ok = true;
};
