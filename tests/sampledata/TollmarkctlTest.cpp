#include "EngineFixture.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <unistd.h>

namespace {

struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

} // namespace

// tollmarkctl run as a program, on either engine: a practice made, filled, described and checked.
class TollmarkctlTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestEngine::Postgres && postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        ASSERT_TRUE(m_dir.isValid());
        static std::atomic<int> counter{0};
        // The folder's last part names the PostgreSQL schema: one of its own per test.
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("root/ctl_%1_%2").arg(::getpid()).arg(++counter));
    }

    void TearDown() override
    {
        if (GetParam() == TestEngine::Postgres && !postgresConninfo().isEmpty() && !m_folder.isEmpty()) {
            try {
                auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
                admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(DataConnector::schemaForFolder(m_folder)));
            } catch (const DataError& e) {
                ADD_FAILURE() << "dropping the practice failed: " << e.what();
            }
            // The installation's practice list keeps other entries; ours goes.
            try {
                auto root = Connection::openPostgres(postgresConninfo(), QStringLiteral("shared"), false);
                if (root->hasTable(QStringLiteral("KVDBLIST")))
                    TcpQuery::exec(*root, QStringLiteral("DELETE FROM KVDBLIST WHERE [Data Path] = ?"), {m_folder});
            } catch (const DataError&) {
            }
        }
    }

    CtlRun run(QStringList args, bool onEngine = true)
    {
        if (onEngine && GetParam() == TestEngine::Postgres)
            args << QStringLiteral("--pg") << postgresConninfo();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_dir.path()).filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLLMARKCTL_PATH), args);
        EXPECT_TRUE(p.waitForFinished(300000)) << args.join(u' ').toStdString();
        CtlRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    std::unique_ptr<Connection> open()
    {
        if (GetParam() == TestEngine::Postgres)
            return Connection::openPostgres(postgresConninfo(), DataConnector::schemaForFolder(m_folder), false);
        return Connection::openSqlite(QDir(m_folder).filePath(PracticeDatabaseFile), false);
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_P(TollmarkctlTest, CreatesFillsDescribesAndChecksAPractice)
{
    CtlRun r = run({QStringLiteral("create"), m_folder, QStringLiteral("--name"), QStringLiteral("Sample Clinic")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Listed in the practice list of the root (by default the folder above the practice).
    if (GetParam() == TestEngine::Sqlite) {
        auto root = Connection::openSqlite(QDir(QFileInfo(m_folder).path()).filePath(SharedDatabaseFile), false);
        EXPECT_EQ(TcpQuery::scalar(*root, QStringLiteral("SELECT [DataSet Name] FROM KVDBLIST WHERE [Data Path] = ?"), {m_folder})
                      .toString(),
                  QStringLiteral("Sample Clinic"));
    }
    r = run({QStringLiteral("create"), m_folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("already holds a practice"))) << r.err.toStdString();

    r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"), QStringLiteral("--seed"),
             QStringLiteral("11")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Generated 50 patients"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();   // no progress into a pipe

    r = run({QStringLiteral("stats"), m_folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^Patients +50$"), QRegularExpression::MultilineOption)))
        << r.out.toStdString();

    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("No breaches"))) << r.out.toStdString();

    // A breach makes the check fail and is printed.
    {
        auto c = open();
        TcpQuery::exec(*c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 999999 WHERE [Entry Number] = "
                                          "(SELECT MIN([Entry Number]) FROM KVTRN)"));
    }
    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("claim number: KVTRN Entry Number 1: Claim Number 999999 is not in KVCLA")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 breach in"))) << r.out.toStdString();
}

TEST_P(TollmarkctlTest, RefusesWrongCallsWithUsageExit)
{
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, 2, "Usage: tollmarkctl"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command 'frobnicate'"},
        {{QStringLiteral("generate"), QStringLiteral("x")}, 2, "give either --patients N or --size tutorial|N"},
        {{QStringLiteral("generate"), QStringLiteral("x"), QStringLiteral("--patients"), QStringLiteral("0")}, 2,
         "from 1 to 100000"},
        {{QStringLiteral("generate"), QStringLiteral("x"), QStringLiteral("--size"), QStringLiteral("10"), QStringLiteral("--seed"),
          QStringLiteral("abc")},
         2, "the seed is a whole number"},
        {{QStringLiteral("check")}, 2, "the practice folder is missing"},
        {{QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")}, 2, "unexpected argument 'b'"},
        {{QStringLiteral("stats"), QStringLiteral("a"), QStringLiteral("--name"), QStringLiteral("n")}, 2, "unknown option '--name'"},
    };
    for (const auto& c : cases) {
        const CtlRun r = run(c.args, false);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
    }
    // A folder without a practice: the command runs and fails.
    const CtlRun r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("there is no practice in"))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, TollmarkctlTest, ::testing::ValuesIn(testEngines()), engineName);
