/*
 * Gives each parameterised test a fresh database on SQLite or PostgreSQL. SetUp makes a temporary
 * folder and then either opens an SQLite file in it or creates a PostgreSQL schema unique to the
 * process and the test. TearDown closes the connection before dropping that schema, and removes
 * the folder last. openAnother and childArguments point at the same database, and every connection
 * uses the fixture's fixed clock.
 */
#include "EngineFixture.h"

#include "DataError.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <unistd.h>

// The order here is the order in which the engine instances are generated, and engineName turns
// each one into the suffix of the test name.
std::vector<TestEngine> testEngines() { return {TestEngine::Sqlite, TestEngine::Postgres}; }

std::string engineName(const ::testing::TestParamInfo<TestEngine>& info)
{
    return info.param == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

QString postgresConninfo() { return qEnvironmentVariable("TOLLMARK_TEST_PG"); }

void EngineTest::SetUp()
{
    // The folder is made before the PostgreSQL skip check, so TearDown always has a folder to
    // remove.
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    m_dirPath = m_dir->path();
    if (GetParam() == TestEngine::Postgres) {
        if (postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        static std::atomic<int> counter{0};
        // The process id keeps parallel test programs apart, and the counter keeps tests in one
        // process apart; the third test in process 4120 gets "t_4120_3".
        m_schema = QStringLiteral("t_%1_%2").arg(::getpid()).arg(++counter);
        m_db = Connection::openPostgres(postgresConninfo(), m_schema, true);
    } else {
        m_db = Connection::openSqlite(QDir(m_dirPath).filePath(QStringLiteral("practice.db")), true);
    }
    m_db->setClock(&clock);
}

void EngineTest::TearDown()
{
    // The test's connection is closed before its schema is dropped.
    m_db.reset();
    // m_schema is empty on SQLite, and also when the test was skipped before a schema was named.
    if (!m_schema.isEmpty()) {
        try {
            auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        } catch (const DataError& e) {
            ADD_FAILURE() << "dropping the test schema failed: " << e.what();
        }
    }
    m_dir.reset();
}

std::unique_ptr<Connection> EngineTest::openAnother()
{
    std::unique_ptr<Connection> c;
    if (GetParam() == TestEngine::Postgres)
        c = Connection::openPostgres(postgresConninfo(), m_schema, false);
    else
        c = Connection::openSqlite(QDir(m_dirPath).filePath(QStringLiteral("practice.db")), false);
    c->setClock(&clock);
    return c;
}

QStringList EngineTest::childArguments() const
{
    if (GetParam() == TestEngine::Postgres)
        return {QStringLiteral("pg"), postgresConninfo(), m_schema};
    // The third element is left empty on SQLite, so a child process always receives three
    // arguments.
    return {QStringLiteral("sqlite"), QDir(m_dirPath).filePath(QStringLiteral("practice.db")), QString()};
}
