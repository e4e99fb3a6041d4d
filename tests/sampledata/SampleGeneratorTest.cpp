/*
 * Tests the sample generator: parsing a size, the tutorial practice's consistency and date range,
 * one practice per seed, a run stopped from its progress report, and refusal to fill a non-empty
 * practice. The engine-bound tests start from SampleTest's empty practice. They judge results
 * through PracticeCheck::breaches, plain SQL counts and SampleTest::digest.
 */
#include "SampleFixture.h"

#include "DataError.h"
#include "MessageBoxes.h"
#include "PracticeCheck.h"
#include "ScriptedMessageBoxes.h"
#include "StatementCompletion.h"
#include "TcpQuery.h"
#include "TutorialData.h"

#include <QStringList>

namespace {

// Only the first 20 breaches are listed, so a badly broken practice gives a readable failure
// message.
QString breachList(const QList<Breach>& breaches)
{
    QStringList lines;
    for (const Breach& b : breaches.mid(0, 20))
        lines << b.text();
    return lines.join(u'\n');
}

} // namespace

class SampleGeneratorTest : public SampleTest
{
};

// A plain TEST, because parseSize needs no database. "tutorial" in either case gives
// TutorialPatients, and 1 to 100000 are taken as counts. Zero, 100001, negatives, words and the
// empty string give nullopt.
TEST(SampleGeneratorSize, ParsesTutorialAndPatientCounts)
{
    const struct {
        const char* text;
        std::optional<int> patients;
    } cases[] = {
        {"tutorial", SampleGenerator::TutorialPatients},
        {"Tutorial", SampleGenerator::TutorialPatients},
        {"1", 1},
        {"100000", 100000},
        {"0", std::nullopt},
        {"100001", std::nullopt},
        {"-5", std::nullopt},
        {"ten", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleGenerator::parseSize(QString::fromLatin1(c.text)), c.patients) << c.text;
}

// The tutorial practice: its size, its accounting in order, and a history that ends on the day it
// was installed.
TEST_P(SampleGeneratorTest, TutorialPracticeHoldsTogetherAndEndsToday)
{
    installTutorialData(db());

    // Only rows of Patient Type 'Patient' count, so guarantors who are not patients do not change
    // the total.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Patient Type] = 'Patient'")),
              SampleGenerator::TutorialPatients);
    const QList<Breach> breaches = PracticeCheck::breaches(db());
    EXPECT_TRUE(breaches.isEmpty()) << breachList(breaches).toStdString();

    const QDate newest = TcpQuery::scalar(db(), QStringLiteral("SELECT MAX([Date From]) FROM KVTRN")).toDate();
    const QDate today = clock.today();
    // The newest posting is no later than the fixture clock's today and at most 45 days before it.
    EXPECT_LE(newest, today);
    EXPECT_GE(newest, today.addDays(-45));
}

// A seed and a size make one practice; another seed makes another; and the lines the rules made
// once, reused, are exactly what the rules make line by line.
TEST_P(SampleGeneratorTest, SameSeedSamePracticeAndReusedLinesAreTheRulesOwn)
{
    // Four practices on one engine: seed 7 twice, seed 7 with rule lines made one by one, and seed
    // 8. All have 60 patients.
    generate(db(), 7, 60);
    Connection& again = anotherPractice();
    generate(again, 7, 60);
    Connection& lineByLine = anotherPractice();
    generate(lineByLine, 7, 60, false);
    Connection& other = anotherPractice();
    generate(other, 8, 60);

    // All four are compared by digest. The first three must match it exactly, and the seed-8
    // practice must differ.
    const QByteArray first = digest(db());
    EXPECT_EQ(digest(again), first);
    EXPECT_EQ(digest(lineByLine), first);
    EXPECT_NE(digest(other), first);
}

// A run stopped from its progress report keeps the batches written, whole; what they hold is a
// practice with every kind of case and posting in it.
TEST_P(SampleGeneratorTest, StoppedRunKeepsWholeBatchesOfEveryKind)
{
    // A batch is a hundred households: the first two hold some 500 patients.
    SampleGenerator g(3, 8000);
    // advance returns false on its second call, which asks the generator to stop. start checks the
    // caption and the total patients. note fails the test, since the run should raise no notes.
    struct StopAfterSecondBatch : BatchProgress {
        void start(const QString& caption, std::int64_t total) override
        {
            EXPECT_EQ(caption, SampleGenerator::caption());
            EXPECT_EQ(total, 8000);
        }
        bool advance(std::int64_t n) override
        {
            done += n;
            // The first call makes reports 1 and returns true; the second makes it 2 and returns
            // false. Exactly two batches are therefore written.
            return ++reports < 2;
        }
        void note(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
        std::int64_t reports = 0, done = 0;
    } progress;
    const SampleGenerator::Counts n = g.generate(db(), &progress);
    EXPECT_EQ(progress.reports, 2);
    EXPECT_TRUE(n.stopped);
    // done sums every n passed to advance. It must equal the patients written, so each reported
    // patient really reached the database.
    EXPECT_EQ(progress.done, n.patients);
    // The bounds bracket the "some 500" patients of two hundred-household batches.
    EXPECT_GT(n.patients, 300);
    EXPECT_LT(n.patients, 1000);
    // The database counts must agree with the Counts the run returned, table by table.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Patient Type] = 'Patient'")), n.patients);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN")), n.transactions);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM KVPAX")), n.applications);

    const QList<Breach> breaches = PracticeCheck::breaches(db());
    EXPECT_TRUE(breaches.isEmpty()) << breachList(breaches).toStdString();

    const struct {
        const char* what;
        const char* sql;
    } kinds[] = {
        {"cash case", "SELECT COUNT(*) FROM KVCAS WHERE [Cash Case] = ?"},
        {"case without policy, not cash", "SELECT COUNT(*) FROM KVCAS WHERE [Cash Case] <> ? AND [Insurance Carrier #1] IS NULL"},
        {"case with one policy", "SELECT COUNT(*) FROM KVCAS WHERE [Insurance Carrier #1] IS NOT NULL AND [Insurance Carrier #2] IS NULL"},
        {"case with two policies", "SELECT COUNT(*) FROM KVCAS WHERE [Insurance Carrier #2] IS NOT NULL AND [Insurance Carrier #3] IS NULL"},
        {"case with three policies", "SELECT COUNT(*) FROM KVCAS WHERE [Insurance Carrier #3] IS NOT NULL"},
        {"guarantor of several patients", "SELECT COUNT(*) FROM (SELECT [Guarantor] FROM KVCAS GROUP BY [Guarantor] "
                                          "HAVING COUNT(DISTINCT [Chart Number]) > 1) g"},
        {"guarantor who is no patient", "SELECT COUNT(*) FROM KVPAT WHERE [Patient Type] = 'Guarantor'"},
        {"procedure charge", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'A'"},
        {"lab charge", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] IN ('C', 'D')"},
        {"global surgical procedure", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'E'"},
        {"no-charge follow-up", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'A' AND [Amount] = 0"},
        {"tax line", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'G' AND [Amount] > 0"},
        {"insurance payment", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'I' AND [Deposit ID] <> 0"},
        {"secondary payment", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'I' AND [Who Paid] = '2'"},
        {"copayment", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] IN ('J', 'K', 'L')"},
        {"patient payment", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] IN ('M', 'N', 'O')"},
        {"payment left partly unapplied", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] IN ('J', 'K', 'L', 'M', 'N', 'O') AND [Unapplied Amount] < 0"},
        {"deductible", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'P'"},
        {"insurance write-off", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'T'"},
        {"withhold", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'U'"},
        {"patient adjustment", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'S'"},
        {"adjustment application", "SELECT COUNT(*) FROM KVPAX WHERE [Who Paid] IS NULL"},
        {"unpaid charge", "SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'A' AND [Amount] > 0 AND [Insurance 1 Amount Paid] = 0 "
                          "AND [Guarantor Amount Paid] = 0 AND [Adjustment Amount] = 0"},
        {"claim done", "SELECT COUNT(*) FROM KVCLA WHERE [Claim Status 1] = '6'"},
        {"claim out with the carrier", "SELECT COUNT(*) FROM KVCLA WHERE [Claim Status 1] = '2'"},
        {"statement done", "SELECT COUNT(*) FROM KVSTA WHERE [Status] = '4'"},
        {"statement sent", "SELECT COUNT(*) FROM KVSTA WHERE [Status] = '2'"},
        {"insurance deposit", "SELECT COUNT(*) FROM KVDEP WHERE [Payor Type] = 'Insurance'"},
        {"patient deposit", "SELECT COUNT(*) FROM KVDEP WHERE [Payor Type] = 'Patient'"},
        {"allowed amount", "SELECT COUNT(*) FROM KVALL"},
        {"referring provider", "SELECT COUNT(*) FROM KVRPH"},
        {"EDI receiver", "SELECT COUNT(*) FROM KVECR"},
        {"diagnosis", "SELECT COUNT(*) FROM KVDIA"},
        {"billing code", "SELECT COUNT(*) FROM KVBCO"},
        {"address", "SELECT COUNT(*) FROM KVADD"},
        {"practice record", "SELECT COUNT(*) FROM KVPRA WHERE [Practice Name] IS NOT NULL"},
    };
    for (const auto& k : kinds) {
        const QString sql = QString::fromLatin1(k.sql);
        // The only placeholders in the list compare [Cash Case], so each one is bound to true.
        const QList<Value> params = sql.contains(u'?') ? QList<Value>{true} : QList<Value>{};
        // Every kind must appear at least once in the stopped run's practice.
        EXPECT_GT(count(db(), sql, params), 0) << "no " << k.what;
    }

    // Statement statuses are what the completion check says they are.
    ScriptedMessageBoxes boxes;
    // Statement numbers are read in order into a list before any completion check runs.
    auto st = db().prepare(QStringLiteral("SELECT [Statement Number] FROM KVSTA ORDER BY [Statement Number]"));
    QList<std::int64_t> statements;
    while (st->next())
        statements << st->value(0, FieldType::Integer).toInt();
    for (std::int64_t s : statements)
        EXPECT_FALSE(StatementCompletion::check(db(), s, false, boxes, clock.today()).changed) << "statement " << s;
}

TEST_P(SampleGeneratorTest, RefusesPracticeThatHoldsData)
{
    const SampleGenerator::Counts n = generate(db(), 1, 10);
    try {
        // A second run on the filled practice must throw DataError. If it returns, FAIL ends the
        // test.
        generate(db(), 2, 10);
        FAIL() << "a second run was accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), SampleGenerator::notEmptyMessage());
    }
    // The transaction count is unchanged, so the refused run added nothing.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN")), n.transactions);
}

TM_ENGINE_TEST_SUITE(SampleGeneratorTest);
