#pragma once

#include "Clock.h"
#include "Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

enum class TestEngine { Sqlite, Postgres };

// Both engines, always: PostgreSQL tests skip with a message (never silently pass) when no server
// is configured in TOLLMARK_TEST_PG; the test command always configures one.
std::vector<TestEngine> testEngines();
std::string engineName(const ::testing::TestParamInfo<TestEngine>& info);
QString postgresConninfo();

// A fresh, empty database per test on the engine of the parameter: an SQLite file in a temporary
// folder, or a schema of its own in the test server (dropped afterwards).
class EngineTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    Connection& db() { return *m_db; }
    bool isPostgres() const { return GetParam() == TestEngine::Postgres; }
    // Another connection to the same database, as a second workstation would have.
    std::unique_ptr<Connection> openAnother();
    // Arguments a child process needs to open the same database: engine, location, schema.
    QStringList childArguments() const;
    const QString& folder() const { return m_dirPath; }

    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30))};

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dirPath;
    QString m_schema;
    std::unique_ptr<Connection> m_db;
};

#define TM_ENGINE_TEST_SUITE(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::ValuesIn(testEngines()), engineName)
