#include "EngineFixture.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFile>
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
                for (const QString& folder : {m_folder, copyFolder()})
                    admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(DataConnector::schemaForFolder(folder)));
            } catch (const DataError& e) {
                ADD_FAILURE() << "dropping the practice failed: " << e.what();
            }
            // The installation's practice list keeps other entries; ours goes.
            try {
                auto root = Connection::openPostgres(postgresConninfo(), QStringLiteral("shared"), false);
                if (root->hasTable(QStringLiteral("KVDBLIST")))
                    for (const QString& folder : {m_folder, copyFolder()})
                        TcpQuery::exec(*root, QStringLiteral("DELETE FROM KVDBLIST WHERE [Data Path] = ?"), {folder});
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

    // Where a test restores a backup of the practice.
    QString copyFolder() const { return m_folder + QStringLiteral("_copy"); }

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

TEST_P(TollmarkctlTest, BacksUpAndRestoresAPracticeForCron)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("generate"), m_folder, QStringLiteral("--patients"), QStringLiteral("5")}).exitCode, 0);
    const QString out = QDir(m_dir.path()).filePath(QStringLiteral("backups"));
    QDir().mkpath(out);

    CtlRun r = run({QStringLiteral("backup"), m_folder});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--out DIR"))) << r.err.toStdString();
    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out + QStringLiteral("/missing")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist"))) << r.err.toStdString();

    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out, QStringLiteral("--keep"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString manifest = r.out.split(u'\n', Qt::SkipEmptyParts).value(1);
    ASSERT_TRUE(QFileInfo(manifest).isFile()) << r.out.toStdString();

    r = run({QStringLiteral("restore"), manifest});
    EXPECT_EQ(r.exitCode, 2);
    r = run({QStringLiteral("restore"), manifest, copyFolder(), QStringLiteral("--name"), QStringLiteral("Copy")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("verified"))) << r.out.toStdString();
    r = run({QStringLiteral("check"), copyFolder()});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    // Never over a practice, nor from a file that is not a backup: exit 1, nothing written.
    r = run({QStringLiteral("restore"), manifest, copyFolder()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not empty"))) << r.err.toStdString();
    const QString junk = QDir(m_dir.path()).filePath(QStringLiteral("junk.tmbackup"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    const QString other = QDir(m_dir.path()).filePath(QStringLiteral("root/never"));
    r = run({QStringLiteral("restore"), junk, other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not a backup of a practice"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));

    // A second backup with --keep 1 leaves one.
    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out, QStringLiteral("--keep"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Removed the older backup"))) << r.out.toStdString();
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.tmbackup")}, QDir::Files).size(), 1);
}

TEST_P(TollmarkctlTest, CreatesAndPrintsMonthlyStatements)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial")}).exitCode, 0);
    const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("statements.pdf"));
    auto statements = [&](QStringList args) {
        args.prepend(QStringLiteral("statements"));
        return run(args);
    };

    // Bad input: the message, and nothing written.
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } refused[] = {
        {{QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("weekly")}, 2, "--type is standard or remainder"},
        {{QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("standard"), QStringLiteral("--min"),
          QStringLiteral("ten")},
         2, "the minimum \"ten\" is not a number"},
        {{QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("standard"), QStringLiteral("--from-date"),
          QStringLiteral("2026-05-02"), QStringLiteral("--to-date"), QStringLiteral("2026-05-01")},
         1, "the TO date is on or after the FROM date"},
        {{QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("standard"), QStringLiteral("--from-chart"),
          QStringLiteral("M"), QStringLiteral("--to-chart"), QStringLiteral("B")},
         1, "The TO Chart Number is not correct."},
        {{QStringLiteral("print"), m_folder, QStringLiteral("--batch"), QStringLiteral("999999"), QStringLiteral("--out"), pdf}, 1,
         "There is no statement batch 999999."},
        {{QStringLiteral("print"), m_folder, QStringLiteral("--batch"), QStringLiteral("x"), QStringLiteral("--out"), pdf}, 2,
         "--batch is a batch number"},
    };
    auto count = [&](const char* sql) { return TcpQuery::scalar(*open(), QString::fromLatin1(sql)).toInt(); };
    const int before = count("SELECT COUNT(*) FROM KVSTA");
    for (const auto& c : refused) {
        const CtlRun r = statements(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA"), before);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    CtlRun r = statements({QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("standard"),
                           QStringLiteral("--min"), QStringLiteral("0")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+) Standard statements? (?:has|have) been created \\(batch (\\d+),")).match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    const QString batch = m.captured(2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA"), before + m.captured(1).toInt());

    // An output folder that does not exist: nothing written, nothing marked.
    r = statements({QStringLiteral("print"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--out"),
                    QDir(m_dir.path()).filePath(QStringLiteral("missing/s.pdf"))});
    EXPECT_EQ(r.exitCode, 1);
    const int unbilled = count("SELECT COUNT(*) FROM KVSTA WHERE [Last Billing Date] IS NULL");
    EXPECT_GT(unbilled, 0);

    r = statements({QStringLiteral("print"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--out"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Printed "))) << r.out.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA WHERE [Last Billing Date] IS NULL"), 0);
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files), QStringList({QStringLiteral("statements.pdf")}));

    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, TollmarkctlTest, ::testing::ValuesIn(testEngines()), engineName);
