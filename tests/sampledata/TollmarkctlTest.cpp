/*
 * Runs the tollmarkctl program as a separate process against a practice on each engine. It checks
 * exit codes, printed text and what is left in files or in the database. SetUp gives every test a
 * fresh folder inside a temporary directory; the folder's last part names the PostgreSQL schema.
 * run() adds --pg for the server engine and keeps the program's configuration inside that
 * directory. open() connects straight to the practice, to read or change data between runs.
 * TearDown drops the practice's and the copy's schemas and their practice-list rows. Across the
 * tests, exit 2 marks a wrong call, exit 1 a failure of the work, and exit 0 success.
 */
#include "CtlRun.h"
#include "EngineFixture.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "PracticeSettings.h"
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

// tollmarkctl run as a program, on either engine: a practice made, filled, described and checked.
class TollmarkctlTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // Without TOLLMARK_TEST_PG the PostgreSQL instance is skipped rather than failed.
        if (GetParam() == TestEngine::Postgres && postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        // An invalid m_dir means the temporary directory could not be made, and nothing below has
        // a place to work.
        ASSERT_TRUE(m_dir.isValid());
        // The process id and a process-wide counter give folders such as root/ctl_4711_2. Parallel
        // processes and consecutive tests therefore never share a folder or schema.
        static std::atomic<int> counter{0};
        // The folder's last part names the PostgreSQL schema: one of its own per test.
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("root/ctl_%1_%2").arg(::getpid()).arg(++counter));
    }

    void TearDown() override
    {
        // Only the server engine leaves schemas behind. SQLite files sit inside m_dir, which
        // QTemporaryDir removes on destruction by default.
        if (GetParam() == TestEngine::Postgres && !postgresConninfo().isEmpty() && !m_folder.isEmpty()) {
            try {
                auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
                // Both the practice and its restored copy are dropped. IF EXISTS keeps tests that
                // made no copy, or no practice, from failing here.
                for (const QString& folder : {m_folder, copyFolder()})
                    admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(DataConnector::schemaForFolder(folder)));
            } catch (const DataError& e) {
                ADD_FAILURE() << "dropping the practice failed: " << e.what();
            }
            // The installation's practice list keeps other entries; ours goes.
            try {
                // The practice list is touched only when the shared schema has a KVDBLIST table.
                // Only rows whose Data Path is this test's folder or copy are deleted.
                auto root = Connection::openPostgres(postgresConninfo(), QStringLiteral("shared"), false);
                if (root->hasTable(QStringLiteral("KVDBLIST")))
                    for (const QString& folder : {m_folder, copyFolder()})
                        TcpQuery::exec(*root, QStringLiteral("DELETE FROM KVDBLIST WHERE [Data Path] = ?"), {folder});
            } catch (const DataError&) {
            }
        }
    }

    // args is taken by value so --pg can be appended. Callers pass onEngine false when the call
    // must not reach the configured server, such as usage errors or a deliberately different
    // connection string.
    CtlRun run(QStringList args, bool onEngine = true)
    {
        if (onEngine && GetParam() == TestEngine::Postgres)
            args << QStringLiteral("--pg") << postgresConninfo();
        // The configuration folder lies inside m_dir, so the program's settings stay within this
        // test's temporary directory.
        return runTollmarkctl(args, QDir(m_dir.path()).filePath(QStringLiteral("config")));
    }

    // On the server the schema comes from the folder as the program derives it. On SQLite it is
    // the practice file inside the folder.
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
    // The name given with --name is what the practice list records for the folder.
    CtlRun r = run({QStringLiteral("create"), m_folder, QStringLiteral("--name"), QStringLiteral("Sample Clinic")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Listed in the practice list of the root (by default the folder above the practice).
    if (GetParam() == TestEngine::Sqlite) {
        // The root is m_folder's parent directory, the "root" part of the path built in SetUp.
        auto root = Connection::openSqlite(QDir(QFileInfo(m_folder).path()).filePath(SharedDatabaseFile), false);
        EXPECT_EQ(TcpQuery::scalar(*root, QStringLiteral("SELECT [DataSet Name] FROM KVDBLIST WHERE [Data Path] = ?"), {m_folder})
                      .toString(),
                  QStringLiteral("Sample Clinic"));
    }
    // Creating a second practice in a folder that holds one is a failure of the work (1), not a
    // wrong call (2).
    r = run({QStringLiteral("create"), m_folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("already holds a practice"))) << r.err.toStdString();

    r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"), QStringLiteral("--seed"),
             QStringLiteral("11")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The tutorial size is 50 patients, and the summary starts the output.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Generated 50 patients"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();   // no progress into a pipe

    r = run({QStringLiteral("stats"), m_folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // MultilineOption lets ^ and $ match a single line of the stats table, so "Patients" must be
    // followed only by spaces and 50.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^Patients +50$"), QRegularExpression::MultilineOption)))
        << r.out.toStdString();

    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("No breaches"))) << r.out.toStdString();

    // A breach makes the check fail and is printed.
    std::int64_t payment = 0;
    {
        // The connection lives in this block only, so it is closed before the next tollmarkctl run
        // opens the practice.
        auto c = open();
        // A payment: a charge taken off its claim would leave that claim short as well.
        payment = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Entry Number]) FROM KVTRN WHERE [Transaction Type] = 'I'")).toInt();
        // A payment is changed rather than a charge, so the check reports only the missing claim.
        TcpQuery::exec(*c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 999999 WHERE [Entry Number] = ?"), {payment});
    }
    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 1);
    // A breach prints as kind, table and key, then the detail, which is the format this line must
    // match.
    EXPECT_TRUE(r.out.contains(QStringLiteral("claim number: KVTRN Entry Number %1: Claim Number 999999 is not in KVCLA").arg(payment)))
        << r.out.toStdString();
    // The summary counts the breaches found, here one.
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 breach in"))) << r.out.toStdString();
}

TEST_P(TollmarkctlTest, RefusesWrongCallsWithUsageExit)
{
    // Each wrong call must exit 2 and name what is wrong on standard error.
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
        // onEngine is false because none of these calls should get as far as a database.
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
    // A backup without --out is a wrong call, exit 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--out DIR"))) << r.err.toStdString();
    // An --out folder that does not exist is a failure of the work, exit 1.
    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out + QStringLiteral("/missing")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist"))) << r.err.toStdString();

    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out, QStringLiteral("--keep"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The second output line is taken as the manifest's path. value(1) returns an empty string
    // when there are fewer lines, and isFile rejects that.
    const QString manifest = r.out.split(u'\n', Qt::SkipEmptyParts).value(1);
    ASSERT_TRUE(QFileInfo(manifest).isFile()) << r.out.toStdString();

    r = run({QStringLiteral("restore"), manifest});
    // restore with no target folder is a wrong call.
    EXPECT_EQ(r.exitCode, 2);
    // Restoring into the copy folder registers it under the name "Copy". "verified" in the output
    // shows the restored data was checked.
    r = run({QStringLiteral("restore"), manifest, copyFolder(), QStringLiteral("--name"), QStringLiteral("Copy")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("verified"))) << r.out.toStdString();
    // The restored practice must pass the full check.
    r = run({QStringLiteral("check"), copyFolder()});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    // Never over a practice, nor from a file that is not a backup: exit 1, nothing written.
    r = run({QStringLiteral("restore"), manifest, copyFolder()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not empty"))) << r.err.toStdString();
    // A file holding only "{}" has the backup extension but is no backup.
    const QString junk = QDir(m_dir.path()).filePath(QStringLiteral("junk.tmbackup"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    const QString other = QDir(m_dir.path()).filePath(QStringLiteral("root/never"));
    r = run({QStringLiteral("restore"), junk, other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not a backup of a practice"))) << r.err.toStdString();
    // The refused restore must not even create the target folder.
    EXPECT_FALSE(QFileInfo::exists(other));

    // A second backup with --keep 1 leaves one.
    r = run({QStringLiteral("backup"), m_folder, QStringLiteral("--out"), out, QStringLiteral("--keep"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --keep 1 the second backup removes the first, leaving one .tmbackup file.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Removed the older backup"))) << r.out.toStdString();
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.tmbackup")}, QDir::Files).size(), 1);
}

TEST_P(TollmarkctlTest, CreatesAndPrintsMonthlyStatements)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial")}).exitCode, 0);
    const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("statements.pdf"));
    // Every call here is a statements subcommand, so the lambda puts "statements" in front.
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
    // count opens a new connection each time, so it sees the practice as the last program run left
    // it.
    auto count = [&](const char* sql) { return TcpQuery::scalar(*open(), QString::fromLatin1(sql)).toInt(); };
    const int before = count("SELECT COUNT(*) FROM KVSTA");
    for (const auto& c : refused) {
        const CtlRun r = statements(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // The refused requests must add no statements and write no PDF.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA"), before);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    CtlRun r = statements({QStringLiteral("create"), m_folder, QStringLiteral("--type"), QStringLiteral("standard"),
                           QStringLiteral("--min"), QStringLiteral("0")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The pattern accepts both the singular and the plural wording. It captures the number created
    // and the batch number.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+) Standard statements? (?:has|have) been created \\(batch (\\d+),")).match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    const QString batch = m.captured(2);
    // KVSTA grew by exactly the number the program reported.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA"), before + m.captured(1).toInt());

    // An output folder that does not exist: nothing written, nothing marked.
    r = statements({QStringLiteral("print"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--out"),
                    QDir(m_dir.path()).filePath(QStringLiteral("missing/s.pdf"))});
    EXPECT_EQ(r.exitCode, 1);
    // Statements without a billing date remain after the failed print, so that print marked none
    // as billed.
    const int unbilled = count("SELECT COUNT(*) FROM KVSTA WHERE [Last Billing Date] IS NULL");
    EXPECT_GT(unbilled, 0);

    r = statements({QStringLiteral("print"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--out"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Printed "))) << r.out.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    // After the successful print, no statement in KVSTA is left without a billing date.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KVSTA WHERE [Last Billing Date] IS NULL"), 0);
    // Only statements.pdf may exist, with no temporary or partial file matching *.pdf* left beside
    // it.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files), QStringList({QStringLiteral("statements.pdf")}));

    // The same batch sent electronically: one CSV, the statements now billed "E".
    const QString csv = QDir(m_dir.path()).filePath(QStringLiteral("statements.csv"));
    r = statements({QStringLiteral("send"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--csv"), csv,
                    QStringLiteral("--format"), QStringLiteral("Q")});
    // Q is not one of the accepted formats S, A or R, so the call exits 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--format is S, A or R"))) << r.err.toStdString();
    r = statements({QStringLiteral("send"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--csv"),
                    QDir(m_dir.path()).filePath(QStringLiteral("missing/s.csv"))});
    // A CSV path in a missing folder fails with exit 1 and writes no file.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(csv));
    r = statements({QStringLiteral("send"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--csv"), csv,
                    QStringLiteral("--format"), QStringLiteral("A")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wrote "))) << r.out.toStdString();
    QFile sent(csv);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark, then the header row.
    EXPECT_TRUE(sent.readLine().startsWith("\xEF\xBB\xBFStatement Number,Statement Format,"));
    // No statement of the batch may have a billing method other than 'E' after the send.
    EXPECT_EQ(TcpQuery::scalar(*open(), QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Batch Number] = ? AND [Billing Method] <> 'E'"),
                               {std::int64_t(batch.toLongLong())})
                  .toInt(),
              0);

    // Without --csv the file goes to the practice's folder for electronic statements, once set.
    r = statements({QStringLiteral("send"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--no-update")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not set or does not exist"))) << r.err.toStdString();
    const QString outbox = QDir(m_dir.path()).filePath(QStringLiteral("outbox"));
    ASSERT_TRUE(QDir().mkpath(outbox));
    // The outbox folder is stored as a practice setting with context 0 directly in KVPRS. The
    // program then has a place to write the file.
    TcpQuery::exec(*open(), QStringLiteral("INSERT INTO KVPRS ([Setting ID], [Context], [Value]) VALUES (?, ?, ?)"),
                   {PracticeSettings::ElectronicStatementFolder, 0, outbox});
    r = statements({QStringLiteral("send"), m_folder, QStringLiteral("--batch"), batch, QStringLiteral("--no-update")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The file name carries the batch number, so the pattern finds exactly the file this send
    // wrote.
    const QStringList sentFiles = QDir(outbox).entryList({QStringLiteral("statements-batch-%1-*.csv").arg(batch)}, QDir::Files);
    EXPECT_EQ(sentFiles.size(), 1);
    EXPECT_TRUE(r.out.contains(outbox)) << r.out.toStdString();

    // Remainders gone stale (as after postings by a program that does not keep them): the check
    // sees it, and the refresh puts every one of them right.
    const int stale = TcpQuery::exec(*open(), QStringLiteral("UPDATE KVSTA SET [Remainder Balance] = ? WHERE [Status] <> ?"),
                                     {Currency::fromUnits(-1), QStringLiteral("4")});
    ASSERT_GT(stale, 0);
    // --quiet still fails the check through its exit code.
    EXPECT_NE(run({QStringLiteral("check"), m_folder, QStringLiteral("--quiet")}).exitCode, 0);
    r = statements({QStringLiteral("refresh"), m_folder, QStringLiteral("--quiet")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The refresh reports exactly as many changed statements as the UPDATE above touched.
    EXPECT_TRUE(r.out.contains(QStringLiteral(": %1 statements changed").arg(stale))) << r.out.toStdString();

    r = run({QStringLiteral("check"), m_folder});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TEST_P(TollmarkctlTest, WritesReportsAsPdfOrCsvAndRefusesBadRequests)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("generate"), m_folder, QStringLiteral("--patients"), QStringLiteral("30")}).exitCode, 0);
    const QString out = QDir(m_dir.path()).filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(out));
    // Every call is "report", then the folder, the report name, then the options given.
    const auto report = [&](const QString& name, QStringList more) {
        return run(QStringList{QStringLiteral("report"), m_folder, name} + more);
    };

    // --list needs neither a practice nor an engine, so no folder is given and onEngine is false.
    CtlRun r = run({QStringLiteral("report"), QStringLiteral("--list")}, false);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Patient Aging\nPrimary Insurance Aging\n"))) << r.out.toStdString();

    const QString pdf = QDir(out).filePath(QStringLiteral("aging.pdf"));
    // Only --to is given, and the default From is used.
    r = report(QStringLiteral("Patient Aging"), {QStringLiteral("--to"), QStringLiteral("2026-06-30"), QStringLiteral("--out"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Wrote Patient Aging by Date of Service ("))) << r.out.toStdString();
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");

    const QString csv = QDir(out).filePath(QStringLiteral("payments.csv"));
    // One date is written month/day/year and the other year-month-day; both forms are accepted.
    r = report(QStringLiteral("payment day sheet"), {QStringLiteral("--from"), QStringLiteral("06/01/2026"), QStringLiteral("--to"),
                                                     QStringLiteral("2026-06-30"), QStringLiteral("--out"), csv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csvFile.readLine().contains("Code,Date,Entry,Chart,Patient,Description,Provider,Amount"));

    // The audit log narrowed to a table and a user who never changed anything: written, with its
    // header alone.
    const QString audit = QDir(out).filePath(QStringLiteral("audit.csv"));
    r = report(QStringLiteral("Data Audit Report"), {QStringLiteral("--table"), QStringLiteral("kvpat"), QStringLiteral("--user"),
                                                     QStringLiteral("nobody"), QStringLiteral("--out"), audit});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile auditFile(audit);
    ASSERT_TRUE(auditFile.open(QIODevice::ReadOnly));
    const QByteArray auditText = auditFile.readAll();
    EXPECT_TRUE(auditText.contains("Date and Time,Table,Event,Record,User,Values"));
    // A single newline means the file holds the header row alone.
    EXPECT_EQ(auditText.count('\n'), 1);

    // Refused, each with its message and nothing written under the file's name.
    const QString refused = QDir(out).filePath(QStringLiteral("refused.pdf"));
    // Every case sends its output to refused.pdf or to an unwritable path, so that file must never
    // appear.
    const struct {
        QString name;
        QStringList more;
        int exitCode;
        const char* says;
    } cases[] = {
        {QStringLiteral("Daily Horoscope"), {QStringLiteral("--out"), refused}, 2, "There is no report named \"Daily Horoscope\". The reports are:\nPatient Aging\n"},
        {QStringLiteral("Patient Day Sheet"), {QStringLiteral("--from"), QStringLiteral("2026-06-30"), QStringLiteral("--to"),
                                               QStringLiteral("2026-06-01"), QStringLiteral("--out"), refused}, 2,
         "The From date cannot be after the To date."},
        {QStringLiteral("Patient Day Sheet"), {QStringLiteral("--from"), QStringLiteral("2026-02-30"), QStringLiteral("--out"), refused}, 2,
         "--from is a date"},
        {QStringLiteral("Patient Day Sheet"), {QStringLiteral("--format"), QStringLiteral("xls"), QStringLiteral("--out"), refused}, 2,
         "--format is pdf or csv"},
        {QStringLiteral("Patient Aging"), {QStringLiteral("--user"), QStringLiteral("ANN"), QStringLiteral("--out"), refused}, 2,
         "Only the login and audit logs can be narrowed to a user"},
        {QStringLiteral("Patient Aging"), {QStringLiteral("--out"), QDir(out).filePath(QStringLiteral("missing/folder/a.pdf"))}, 1,
         "cannot write"},
        {QStringLiteral("Patient Aging"), {QStringLiteral("--out"), out}, 1, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        r = report(c.name, c.more);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(refused));
    }
    // Exactly the three successful outputs exist, with nothing written for a refused request.
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              QStringList({QStringLiteral("aging.pdf"), QStringLiteral("audit.csv"), QStringLiteral("payments.csv")}));
}

namespace {

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes a shorter array replace the whole file, not just its start.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// A practice.db that is not a practice of ours: the tools say what it is, each cause in its own
// words, and leave every byte of it as it was.
TEST_P(TollmarkctlTest, ToolsLeaveWhatIsNotAPracticeUntouchedAndSayWhatItIs)
{
    // These cases write files the local engine reads, so the server instance is skipped.
    if (GetParam() != TestEngine::Sqlite)
        GTEST_SKIP() << "files of the local engine";
    // A damaged practice: a real one whose schema page is overwritten.
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    const QString file = QDir(m_folder).filePath(PracticeDatabaseFile);
    QByteArray damaged = fileBytes(file);
    // More than two 4096-byte pages, so part of the practice lies beyond the page overwritten
    // below.
    ASSERT_GT(damaged.size(), 8192);
    // The first 100 bytes, the SQLite file header, are kept. The rest of the first page is
    // overwritten, so the file still opens as a database but its contents are damaged.
    for (qsizetype i = 100; i < 4096; ++i)
        damaged[i] = char(0x5a);

    QByteArray foreign;
    {
        const QString other = QDir(m_dir.path()).filePath(QStringLiteral("other.db"));
        auto c = Connection::openSqlite(other, true);
        // Journal kept in the file, as most programs leave theirs: a WAL database needs side files
        // even to be read.
        c->execDirect(QStringLiteral("PRAGMA journal_mode=DELETE"));
        c->execDirect(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
        // The connection is closed before the bytes are read, so the file is complete on disk.
        c.reset();
        foreign = fileBytes(other);
    }
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty file", QByteArray(), "there is no practice in"},
        {"garbage", QByteArray(8192, 'x'), "is not a database"},
        {"foreign database", foreign, "holds a database that is not a practice"},
        {"damaged practice", damaged, "is damaged: "},
    };
    for (const auto& c : cases) {
        // The folder is emptied before each case, side files of the previous case included.
        for (const QString& f : QDir(m_folder).entryList(QDir::Files))
            QFile::remove(QDir(m_folder).filePath(f));
        writeBytes(file, c.bytes);
        // check, stats and generate must each exit 1 with the case's message and leave the file
        // unchanged.
        for (const QStringList& args : {QStringList{QStringLiteral("check"), m_folder},
                                        QStringList{QStringLiteral("stats"), m_folder},
                                        QStringList{QStringLiteral("generate"), m_folder, QStringLiteral("--patients"),
                                                    QStringLiteral("5")}}) {
            const CtlRun r = run(args);
            EXPECT_EQ(r.exitCode, 1) << c.what << ": " << args.first().toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << c.what << ": " << r.err.toStdString();
            EXPECT_EQ(fileBytes(file), c.bytes) << c.what << ": " << args.first().toStdString() << " wrote into it";
            // A WAL database gets the engine's side files even to be read; nothing goes into them.
            for (const QString& f : QDir(m_folder).entryList(QDir::Files)) {
                // The -shm file is skipped. Any other side file may exist but must stay empty.
                if (f != PracticeDatabaseFile && !f.endsWith(QLatin1String("-shm")))
                    EXPECT_EQ(QFileInfo(QDir(m_folder).filePath(f)).size(), 0) << c.what << ": " << f.toStdString();
            }
        }
    }
}

// The server's answers: unreachable, and a role without rights to the practice's schema.
TEST_P(TollmarkctlTest, ServerFailuresAreToldApart)
{
    if (GetParam() != TestEngine::Postgres)
        GTEST_SKIP() << "the server's answers";
    // Nothing listens on port 1 of the local host, and connect_timeout bounds the wait.
    CtlRun r = run({QStringLiteral("check"), m_folder, QStringLiteral("--pg"),
                    QStringLiteral("host=127.0.0.1 port=1 dbname=x user=postgres connect_timeout=5")},
                   false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("check: cannot connect to the database server: "))) << r.err.toStdString();
    // An unreachable server must not be reported as a folder without a practice.
    EXPECT_FALSE(r.err.contains(QStringLiteral("there is no practice")));

    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    {
        auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
        // duplicate_object is ignored, so the role can already exist without the statement
        // failing.
        admin->execDirect(QStringLiteral("DO $$ BEGIN CREATE ROLE tm_test_outsider LOGIN; "
                                         "EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    }
    QString conninfo = postgresConninfo();
    // Only the user changes; host, port and database stay those of the configured server.
    conninfo.replace(QRegularExpression(QStringLiteral("user=\\S+")), QStringLiteral("user=tm_test_outsider"));
    r = run({QStringLiteral("stats"), m_folder, QStringLiteral("--pg"), conninfo}, false);
    EXPECT_EQ(r.exitCode, 1);
    // The role can log in but has no rights on the practice's schema, and the message says so.
    EXPECT_TRUE(r.err.contains(QStringLiteral("you have no permission to use schema"))) << r.err.toStdString();
}

// What the practice list would refuse is refused before anything is made, and a retry works.
TEST_P(TollmarkctlTest, CreateRefusesBeforeMakingAnything)
{
    // A 60-character name is refused by the practice list, and the refusal comes before the
    // database file is made.
    CtlRun r = run({QStringLiteral("create"), m_folder, QStringLiteral("--name"), QString(60, u'N')});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the practice list refuses the practice"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(m_folder).filePath(PracticeDatabaseFile)));

    // The same folder accepts a valid create afterwards, and the practice passes the check.
    r = run({QStringLiteral("create"), m_folder, QStringLiteral("--name"), QStringLiteral("Retry Clinic")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("check"), m_folder}).exitCode, 0);

    // A path longer than the list keeps: nothing made there either.
    const QString deep = QDir(m_dir.path()).filePath(QStringLiteral("root/") + QString(140, u'p') + QStringLiteral("/ctl_deep_%1").arg(::getpid()));
    r = run({QStringLiteral("create"), deep, QStringLiteral("--name"), QStringLiteral("Deep")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(deep).filePath(PracticeDatabaseFile)));
}

// Two generate runs on one empty practice at the same moment: one fills it, the other says it is
// not empty; the practice is whole.
TEST_P(TollmarkctlTest, TwoGenerateRunsAtOnceOneWinsTheOtherIsToldWhy)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    // --pg is added here because these processes are started directly, not through run().
    QStringList args{QStringLiteral("generate"), m_folder, QStringLiteral("--patients"), QStringLiteral("30")};
    if (GetParam() == TestEngine::Postgres)
        args << QStringLiteral("--pg") << postgresConninfo();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME points at the same config folder that run() passes.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_dir.path()).filePath(QStringLiteral("config")));
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(env);
        // Both processes start before either is waited on, so they run at the same time.
        p->start(QStringLiteral(TOLLMARKCTL_PATH), args);
    }
    // Each run gets up to 300000 ms, five minutes.
    ASSERT_TRUE(a.waitForFinished(300000));
    ASSERT_TRUE(b.waitForFinished(300000));
    const int codes[] = {a.exitCode(), b.exitCode()};
    const QString errs[] = {QString::fromUtf8(a.readAllStandardError()), QString::fromUtf8(b.readAllStandardError())};
    // If a exited 0, b is taken as the loser; otherwise a is. When both fail, the check on the
    // winner's code reports it.
    const int loser = codes[0] == 0 ? 1 : 0;
    EXPECT_EQ(codes[1 - loser], 0) << errs[1 - loser].toStdString();
    EXPECT_EQ(codes[loser], 1);
    // The loser is told the practice is no longer empty, not some lower-level error.
    EXPECT_TRUE(errs[loser].contains(QStringLiteral("sample data goes into an empty practice"))) << errs[loser].toStdString();
    const CtlRun r = run({QStringLiteral("check"), m_folder});
    // The winner's practice must pass the full check.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

// Storage the engine itself calls damaged fails the check, with the engine's findings, and the
// check leaves the file as it found it.
TEST_P(TollmarkctlTest, CheckRunsTheEnginesIntegrityCheckFirst)
{
    if (GetParam() != TestEngine::Sqlite)
        GTEST_SKIP() << "damaging the server's files is not a test's business; the server's check runs in the other tests";
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("generate"), m_folder, QStringLiteral("--patients"), QStringLiteral("20")}).exitCode, 0);
    const QString file = QDir(m_folder).filePath(PracticeDatabaseFile);
    const QByteArray whole = fileBytes(file);
    const qsizetype page = 4096;
    // More than eight pages, so the middle page lies well inside the data.
    ASSERT_GT(whole.size(), 8 * page);

    QByteArray overwritten = whole;
    // The offset is the start of the middle page. For a 40960-byte file, 40960/4096/2 = 5, so at
    // is 20480.
    const qsizetype at = (whole.size() / page / 2) * page;
    for (qsizetype i = at; i < at + page; ++i)
        overwritten[i] = char(i * 7);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"one page overwritten", overwritten},
        {"one byte cut off the end", whole.left(whole.size() - 1)},
    };
    for (const auto& c : cases) {
        writeBytes(file, c.bytes);
        const CtlRun r = run({QStringLiteral("check"), m_folder});
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("No breaches"))) << c.what;
        // The damage is either reported by the check's integrity step or refused as damaged when
        // the practice opens.
        EXPECT_TRUE(r.out.contains(QStringLiteral("integrity: database ")) || r.err.contains(QStringLiteral("is damaged")))
            << c.what << ": " << r.out.toStdString() << r.err.toStdString();
        // The check must leave the damaged file byte for byte as written.
        EXPECT_EQ(fileBytes(file), c.bytes) << c.what;
    }
    // The intact file passes again, so the damage alone made the check fail.
    writeBytes(file, whole);
    EXPECT_EQ(run({QStringLiteral("check"), m_folder}).exitCode, 0);
}

// One instance per engine from testEngines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, TollmarkctlTest, ::testing::ValuesIn(testEngines()), engineName);
