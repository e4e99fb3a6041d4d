// tollmarkctl collections and worklist, run as a program on either engine against the tutorial
// practice: bad input is refused and writes nothing; a run posts and logs its charges and leaves a
// practice the check finds whole; a second run for the same date posts nothing unless told to.

#include "CtlPracticeTest.h"

#include "BillingCharges.h"
#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "RowQueries.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <unistd.h>

namespace {

// Each test gets a fresh practice folder, first created and then filled with tutorial-sized data
// from seed 7, so every run starts from the same rows.
class CollectionsCommandTest : public CtlPracticeTest
{
protected:
    CollectionsCommandTest() : CtlPracticeTest("collections") {}
    void SetUp() override
    {
        CtlPracticeTest::SetUp();
        // Stops before running the tool when the base SetUp has skipped this engine.
        if (IsSkipped())
            return;
        // Both steps must succeed before a test body runs, and the generate error text is printed
        // if it fails.
        ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
        const CtlRun r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"),
                              QStringLiteral("--seed"), QStringLiteral("7")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Answers the single value of a counting query, read through open() after the tool process has
    // finished.
    std::int64_t count(const QString& sql) { return TcpQuery::scalar(*open(), sql).toInt(); }
    QStringList logLines()
    {
        // Reads the billing-charge log in the practice folder, dropping empty lines. A log that
        // cannot be opened reads as no lines, which is how refused runs are shown to have logged
        // nothing.
        QFile f(QDir(m_folder).filePath(BillingCharges::LogFileName));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
};

TEST_P(CollectionsCommandTest, FinanceChargesFromTheCommandLine)
{
    // Counts finance charges posted for the run date. Every refused run below must leave this
    // count at 0.
    const QString finance = QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Procedure Code] = 'FINCHG' AND [Date From] = '2026-06-30'");
    // base has no --rate, so each case adds its own. The --days value sits at index 6 and the
    // --code value at index 8, and the cases below overwrite those entries.
    const QStringList base = {QStringLiteral("collections"), QStringLiteral("finance-charges"), m_folder,
                              QStringLiteral("--date"),      QStringLiteral("2026-06-30"),       QStringLiteral("--days"),
                              QStringLiteral("30"),          QStringLiteral("--code"),            QStringLiteral("FINCHG")};
    struct Bad {
        QStringList extra;
        const char* says;
        int exit;
    };
    // Each refusal is a usage error with exit code 2 and a message naming the fault: a rate that
    // is not a number, a negative rate, no rate at all, or a maximum that is not an amount.
    const Bad bad[] = {
        {{QStringLiteral("--rate"), QStringLiteral("x")}, "percentage must be a number", 2},
        {{QStringLiteral("--rate"), QStringLiteral("-1")}, "percentage must be a number", 2},
        {{}, "You must have a percentage", 2},
        {{QStringLiteral("--rate"), QStringLiteral("1.5"), QStringLiteral("--max"), QStringLiteral("abc")}, "is not a valid amount", 2},
    };
    for (const Bad& b : bad) {
        const CtlRun r = run(base + b.extra);
        EXPECT_EQ(r.exitCode, b.exit) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(b.says))) << r.err.toStdString();
    }
    QStringList days0 = base;
    // A period of zero days is also refused as bad usage with exit 2.
    days0[6] = QStringLiteral("0");
    EXPECT_EQ(run(days0 + QStringList{QStringLiteral("--rate"), QStringLiteral("1.5")}).exitCode, 2);
    QStringList unknown = base;
    // An unknown code passes the argument checks but then fails with exit 1, and the message
    // quotes the code.
    unknown[8] = QStringLiteral("NOSUCH");
    const CtlRun u = run(unknown + QStringList{QStringLiteral("--rate"), QStringLiteral("1.5")});
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_TRUE(u.err.contains(QLatin1String("Code \"NOSUCH\" cannot be found."))) << u.err.toStdString();
    // None of the refused runs posted a charge or wrote a log line.
    EXPECT_EQ(count(finance), 0);
    EXPECT_TRUE(logLines().isEmpty());

    // With --quiet, the output begins with the completion summary, whose count must match the
    // charges actually posted.
    const QStringList good = base + QStringList{QStringLiteral("--rate"), QStringLiteral("1.5"), QStringLiteral("--min"),
                                                QStringLiteral("1.00"), QStringLiteral("--quiet")};
    CtlRun r = run(good);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::int64_t posted = count(finance);
    EXPECT_GT(posted, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Billing charges complete!\n%1 billing charges have been created.").arg(posted)))
        << r.out.toStdString();
    // The log holds one line per posted charge plus three more lines.
    EXPECT_EQ(logLines().size(), posted + 3);
    // The practice check must pass after posting, with exit 0.
    r = run({QStringLiteral("check"), m_folder, QStringLiteral("--quiet")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    // The same date again: nothing without --again, every case once more with it.
    r = run(good);
    // A repeat for the same date is refused with exit 1 and a message naming --again, and the
    // count stays where it was.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("--again"))) << r.err.toStdString();
    EXPECT_EQ(count(finance), posted);
    r = run(good + QStringList{QStringLiteral("--again")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --again the count becomes exactly twice the first run's.
    EXPECT_EQ(count(finance), 2 * posted);
}

TEST_P(CollectionsCommandTest, WriteOffFromTheCommandLine)
{
    // Write-off adjustments are recognised by the description they carry.
    const QString writtenOff = QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Description] = 'Small Balance Write-off'");
    // Without --max the command is a usage error with exit 2, and a maximum that is not a number
    // is one too. An unknown code fails with exit 1. None of them writes anything off.
    CtlRun r = run({QStringLiteral("collections"), QStringLiteral("write-off"), m_folder, QStringLiteral("--code"), QStringLiteral("SMBAL")});
    EXPECT_EQ(r.exitCode, 2);
    r = run({QStringLiteral("collections"), QStringLiteral("write-off"), m_folder, QStringLiteral("--max"), QStringLiteral("ten"),
             QStringLiteral("--code"), QStringLiteral("SMBAL")});
    EXPECT_EQ(r.exitCode, 2);
    r = run({QStringLiteral("collections"), QStringLiteral("write-off"), m_folder, QStringLiteral("--max"), QStringLiteral("10"),
             QStringLiteral("--code"), QStringLiteral("NOSUCH")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(count(writtenOff), 0);

    // A guarantor who paid a while ago and owes more than the maximum, but whose stored remainder
    // says little: written off on the stored figure he would lose every charge. Without
    // --refresh-balances nothing is written off; with it his true remainder keeps him off the list.
    const auto owing = RowQueries::selectOne(
        *open(), QStringLiteral("SELECT [Chart Number], [Patient_Remainder_Balance] FROM KVPAT WHERE [Patient_Remainder_Balance] > 50 "
                                "ORDER BY [Chart Number]"));
    // Takes the first chart, by chart number, whose stored remainder is above 50. It stores 1 as
    // that remainder and sets a payment date, so the stored figure falls under a maximum of 10
    // while the charges still show more owed.
    ASSERT_TRUE(owing.has_value());
    const QString chart = owing->text(QStringLiteral("Chart Number"));
    const Currency owed = owing->money(QStringLiteral("Patient_Remainder_Balance"));
    TcpQuery::exec(*open(),
                   QStringLiteral("UPDATE KVPAT SET [Patient_Remainder_Balance] = ?, [Last Patient Payment Date] = ? WHERE [Chart Number] = ?"),
                   {Currency::fromUnits(1), QDate(2026, 1, 15), chart});
    const QStringList small = {QStringLiteral("collections"), QStringLiteral("write-off"), m_folder, QStringLiteral("--max"),
                               QStringLiteral("10"), QStringLiteral("--code"), QStringLiteral("SMBAL"), QStringLiteral("--quiet")};
    // The refusal leaves the write-off count at 0, and its message points to the option that would
    // recalculate.
    r = run(small);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("nothing was written off (--refresh-balances"))) << r.err.toStdString();
    EXPECT_EQ(count(writtenOff), 0);
    // With the option, the remainders are recalculated first and the output says so. The chart's
    // stored remainder returns to the figure read before the edit, so no write-off is posted for
    // it.
    r = run(small + QStringList{QStringLiteral("--refresh-balances")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QLatin1String("Patient remainder balances recalculated\n"))) << r.out.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Description] = 'Small Balance Write-off' AND [Chart Number] = '%1'")
                        .arg(chart)),
              0);
    EXPECT_EQ(TcpQuery::scalar(*open(), QStringLiteral("SELECT [Patient_Remainder_Balance] FROM KVPAT WHERE [Chart Number] = ?"), {chart})
                  .toCurrency(),
              owed);
    // Other charts may truly owe 10 or less, so the write-offs made here are the baseline for the
    // larger run.
    const std::int64_t smallOnes = count(writtenOff);

    // The CSV report is written into the test's temporary directory.
    const QString report = QDir(m_dir.path()).filePath(QStringLiteral("writeoff.csv"));
    const QStringList good = {QStringLiteral("collections"), QStringLiteral("write-off"), m_folder,    QStringLiteral("--max"),
                              QStringLiteral("10000"),          QStringLiteral("--code"),    QStringLiteral("SMBAL"), QStringLiteral("--quiet"),
                              QStringLiteral("--refresh-balances")};
    // A maximum of 10000 writes off many more charges. The output counts only this run's charges,
    // the difference from the baseline, while the CSV total counts every write-off in the
    // practice.
    r = run(good + QStringList{QStringLiteral("--report"), report});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::int64_t adjustments = count(writtenOff);
    EXPECT_GT(adjustments, smallOnes) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Wrote off %1 charge").arg(adjustments - smallOnes))) << r.out.toStdString();
    QFile csv(report);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains(QStringLiteral("Total of Small Balance Write-offs,Quantity: %1").arg(adjustments)));
    // The practice check must still pass after the write-offs.
    r = run({QStringLiteral("check"), m_folder, QStringLiteral("--quiet")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();

    // Nothing is left to write off.
    r = run(good);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("There are no entries to write-off"))) << r.out.toStdString();
    EXPECT_EQ(count(writtenOff), adjustments);
}

// Add Items from the command line goes to a user of the practice or does nothing.
TEST_P(CollectionsCommandTest, WorkListAddItemsAssignsOnlyToAUser)
{
    // Adds statement items and assigns them to the user whose code follows --assign.
    const QStringList add = {QStringLiteral("worklist"), QStringLiteral("add-items"), m_folder,
                             QStringLiteral("--statements"), QStringLiteral("--quiet"), QStringLiteral("--assign")};
    const QString items = QStringLiteral("SELECT COUNT(*) FROM KVWRK");
    const std::int64_t before = count(items);
    // The given code is taken in upper case: "nosuch" is reported as NOSUCH, and "mary" below is
    // stored as MARY.
    CtlRun r = run(add + QStringList{QStringLiteral("nosuch")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("There is no user with the code \"NOSUCH\". The items were not added.")))
        << r.err.toStdString();
    // An unknown user means no item is added at all.
    EXPECT_EQ(count(items), before);

    // A KVSEC user row gives the second run someone to assign to.
    TcpQuery::exec(*open(), QStringLiteral("INSERT INTO KVSEC ([Code], [Name], [Access Level]) VALUES (?, ?, ?)"),
                   {QStringLiteral("MARY"), QStringLiteral("Mary Mills"), QStringLiteral("3")});
    r = run(add + QStringList{QStringLiteral("mary")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::int64_t added = count(items) - before;
    EXPECT_GT(added, 0);
    // Every item added by the run carries that user's code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVWRK WHERE [User ID] = 'MARY'")), added);
}

// Instantiates the suite once per database engine.
TM_ENGINE_TEST_SUITE(CollectionsCommandTest);

} // namespace
