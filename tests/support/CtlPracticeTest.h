#pragma once

#include "CtlRun.h"
#include "EngineFixture.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "TcpQuery.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <unistd.h>

#ifdef TOLLMARKCTL_PATH
// A practice folder of its own for tests that run tollmarkctl as a program, on the engine of the
// parameter: run() adds --pg on PostgreSQL, open() connects to the practice as the test's own
// eyes, and the practice's schema and list entry are dropped afterwards.
class CtlPracticeTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // `prefix` names the folder (and on PostgreSQL the schema): "<prefix>_<pid>_<n>".
    explicit CtlPracticeTest(const char* prefix) : m_prefix(QString::fromLatin1(prefix)) {}

    void SetUp() override
    {
        if (GetParam() == TestEngine::Postgres && postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        static std::atomic<int> counter{0};
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("root/%1_%2_%3").arg(m_prefix).arg(::getpid()).arg(++counter));
    }
    void TearDown() override
    {
        if (GetParam() != TestEngine::Postgres || postgresConninfo().isEmpty())
            return;
        try {
            auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(DataConnector::schemaForFolder(m_folder)));
            auto root = Connection::openPostgres(postgresConninfo(), QStringLiteral("shared"), false);
            if (root->hasTable(QStringLiteral("KVDBLIST")))
                TcpQuery::exec(*root, QStringLiteral("DELETE FROM KVDBLIST WHERE [Data Path] = ?"), {m_folder});
        } catch (const DataError& e) {
            ADD_FAILURE() << "dropping the practice failed: " << e.what();
        }
    }

    CtlRun run(QStringList args)
    {
        if (GetParam() == TestEngine::Postgres)
            args << QStringLiteral("--pg") << postgresConninfo();
        return runTollmarkctl(args, QDir(m_dir.path()).filePath(QStringLiteral("config")));
    }
    std::unique_ptr<Connection> open()
    {
        if (GetParam() == TestEngine::Postgres)
            return Connection::openPostgres(postgresConninfo(), DataConnector::schemaForFolder(m_folder), false);
        return Connection::openSqlite(QDir(m_folder).filePath(PracticeDatabaseFile), false);
    }

    QString m_prefix;
    QTemporaryDir m_dir;
    QString m_folder;
};
#endif
