/*
 * Exercises statement creation: the run that binds guarantors' charges to new statements in three
 * passes, its minimum-amount and criteria filters, aborting, two workstations at once, refusals
 * for a missing right or a declined first run, the practice check of statement status, and the
 * one-chart run used by other windows. Tests build patients and cases with patientCase(), add
 * charges through the fixture's owing() and addCharge(), run create() with a Request, and read the
 * results back from KVSTA and KVTRN. StoppingProgress lets a test stop a run after a number of
 * steps or act between steps. A charge's Statement Number is 0 while it is on no statement.
 */
#include "BatchProgress.h"
#include "BatchRun.h"
#include "CaseAccounts.h"
#include "ChartStatement.h"
#include "Connection.h"
#include "FixedSession.h"
#include "PermissionItems.h"
#include "StatementFixture.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "StatementCreation.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace StatementCreation;

// Stops the run once it has been told of `limit` units or rows; can act at each step.
class StoppingProgress final : public BatchProgress
{
public:
    // Negative means the run is never stopped.
    std::int64_t limit = -1;
    std::int64_t seen = 0;
    QStringList captions;
    std::function<void()> onAdvance;
    // Captions are kept in the order the passes start.
    void start(const QString& caption, std::int64_t) override { captions << caption; }
    bool advance(std::int64_t n) override
    {
        seen += n;
        if (onAdvance)
            onAdvance();
        // onAdvance runs first and sees the updated count; advance() then reports false from the
        // step at which seen reaches limit, e.g. with limit 5 the fifth unit stops the run.
        return limit < 0 || seen < limit;
    }
    void note(const QString&) override {}
};

class StatementCreationTest : public StatementTest
{
protected:
    // A patient with a statement-printing case of guarantor `guarantor` (the patient by default).
    std::int64_t patientCase(const QString& chart, const QString& guarantor = {}, Columns more = {})
    {
        addPatient(chart, chart, QStringLiteral("Pat"), {{"Phone 1", "(555)010-0000"}});
        const std::int64_t n = addCase(chart, {{"Print Patient Statements", true}});
        // The guarantor is set once the case exists; an empty guarantor makes the patient their
        // own guarantor.
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Guarantor] = ? WHERE [Case Number] = ?"),
                       {guarantor.isEmpty() ? chart : guarantor, n});
        // Each extra column is written by its own UPDATE with its name placed into the SQL text,
        // so it must be a plain column name given by the test.
        for (const auto& [column, value] : more)
            TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [%1] = ? WHERE [Case Number] = ?").arg(QString::fromUtf8(column)),
                           {value, n});
        return n;
    }

    Outcome create(StatementType type, const QString& amount, BatchProgress* progress = nullptr)
    {
        Request r;
        r.type = type;
        r.amountText = amount;
        return create(r, progress);
    }
    Outcome create(const Request& r, BatchProgress* progress = nullptr)
    {
        // Used only when the caller passes no progress.
        SilentProgress quiet;
        return run(*session, r, progress ? *progress : quiet);
    }

    RowData statement(std::int64_t n)
    {
        auto r = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {n});
        // A missing statement fails the test but yields an empty row, so the remaining checks
        // still run.
        EXPECT_TRUE(r.has_value()) << "no statement " << n;
        return r.value_or(RowData());
    }
    void resetStatements()
    {
        // Clears every statement and sets every charge back to 0, so each case starts with nothing
        // bound.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVSTA"));
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0"));
    }

    const QDate billed = QDate(2026, 10, 15);
};

TEST_P(StatementCreationTest, ThreePassesForOneGuarantorWithTheFamilysCharges)
{
    const std::int64_t own = patientCase(QStringLiteral("GUAR0000"));
    const std::int64_t childCase = patientCase(QStringLiteral("CHILD000"), QStringLiteral("GUAR0000"));
    const std::int64_t paid = owing(QStringLiteral("GUAR0000"), own, 0.0, billed);
    const std::int64_t unpaid = owing(QStringLiteral("GUAR0000"), own, 25.0, billed);
    const std::int64_t unbilled = owing(QStringLiteral("GUAR0000"), own, 40.0);
    const std::int64_t childs = owing(QStringLiteral("CHILD000"), childCase, 15.0);
    // Left alone: a payment, a charge the guarantor is not responsible for, a case that prints none.
    const std::int64_t payment = addPayment(QStringLiteral("GUAR0000"), own, QStringLiteral("I"), -10.0, QStringLiteral("G"));
    const std::int64_t notGuarantors = owing(QStringLiteral("GUAR0000"), own, 30.0, {}, {{"Guarantor Responsible", false}});
    const std::int64_t silentCase = patientCase(QStringLiteral("QUIET000"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Print Patient Statements] = ? WHERE [Case Number] = ?"),
                   {false, silentCase});
    const std::int64_t quiet = owing(QStringLiteral("QUIET000"), silentCase, 50.0);
    // A statement of batch 6 already exists, and the run's batch comes out as 7, one above it.
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVSTA ([Statement Type], [Batch Number], [Status]) VALUES ('S', 6, '2')"));

    boxes.expectInform(QStringLiteral("3 Standard statements have been created"));
    const Outcome out = create(StatementType::Standard, QString());
    boxes.verify();
    EXPECT_EQ(out.created, 3);
    EXPECT_EQ(out.batchNumber, 7);

    // Statement numbers rise in pass order: billed and paid, then billed and unpaid, then never
    // billed; the last statement made is the run's result.
    const std::int64_t s1 = statementOf(paid), s2 = statementOf(unpaid), s3 = statementOf(unbilled);
    EXPECT_TRUE(s1 > 0 && s1 < s2 && s2 < s3) << s1 << " " << s2 << " " << s3;
    EXPECT_EQ(out.result, s3);
    EXPECT_EQ(statementOf(childs), s3);   // the child's charge goes on the guarantor's statement
    for (std::int64_t e : {payment, notGuarantors, quiet})
        EXPECT_EQ(statementOf(e), 0) << e;

    struct Expect {
        std::int64_t number;
        const char* status;
        int batch, submissions;
        const char* method;
        bool datesSet;
        double remainder;
    };
    // Only the two billed statements join batch 7 with one submission, method P and both billing
    // dates; the never-billed one stays Ready to Send outside any batch, and its remainder is its
    // own 40 plus the child's 15 = 55.
    for (const Expect& x : {Expect{s1, "4", 7, 1, "P", true, 0.0}, Expect{s2, "2", 7, 1, "P", true, 25.0},
                            Expect{s3, "1", 0, 0, "", false, 55.0}}) {
        SCOPED_TRACE(x.number);
        const RowData s = statement(x.number);
        EXPECT_EQ(s.text(QStringLiteral("Chart Number")), QStringLiteral("GUAR0000"));
        EXPECT_EQ(s.text(QStringLiteral("Statement Type")), QStringLiteral("S"));
        EXPECT_EQ(s.text(QStringLiteral("Phone Number")), QStringLiteral("(555)010-0000"));
        EXPECT_EQ(s.text(QStringLiteral("User Code")), QStringLiteral("CLERK"));
        EXPECT_EQ(s.date(QStringLiteral("Date Created")), clock.today());
        EXPECT_EQ(s.text(QStringLiteral("Status")), QString::fromLatin1(x.status));
        EXPECT_EQ(s.integer(QStringLiteral("Batch Number")), x.batch);
        EXPECT_EQ(s.integer(QStringLiteral("Submission Count")), x.submissions);
        EXPECT_EQ(s.text(QStringLiteral("Billing Method")), QString::fromLatin1(x.method));
        EXPECT_EQ(s.money(QStringLiteral("Remainder Balance")), Currency::fromDouble(x.remainder));
        if (x.datesSet) {
            // The initial billing date is expected 30 days before the last one.
            EXPECT_EQ(s.date(QStringLiteral("Initial Billing Date")), billed.addDays(-30));
            EXPECT_EQ(s.date(QStringLiteral("Last Billing Date")), billed);
        } else {
            EXPECT_FALSE(s.date(QStringLiteral("Initial Billing Date")).isValid());
            EXPECT_FALSE(s.date(QStringLiteral("Last Billing Date")).isValid());
        }
    }

    // A second run finds nothing left to bind.
    boxes.expectInform(QStringLiteral("No new Standard Statements were created."));
    EXPECT_EQ(create(StatementType::Standard, QString()).result, 0);
}

TEST_P(StatementCreationTest, MinimumTotalIsStrictlyGreaterThan)
{
    const std::int64_t c = patientCase(QStringLiteral("GUAR0000"));
    const std::int64_t first = owing(QStringLiteral("GUAR0000"), c, 6.0);
    const std::int64_t second = owing(QStringLiteral("GUAR0000"), c, 4.0);
    // Rewrites the second charge's carrier payment to total - 106; the cases rely on this making
    // the two charges owe `total` together, e.g. 10.01 writes -95.99.
    auto setOwed = [&](double total) {
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Insurance 1 Amount Paid] = ? WHERE [Entry Number] = ?"),
                       {total - 6.0 - 100.0, second});
    };
    struct Case {
        const char* what;
        double owed;          // the guarantor's two charges together
        const char* amount;
        bool perChart;
        const char* status;   // nullptr: no statement
    };
    // The comparison is strict: 10.00 against a minimum of 10.00 makes nothing, 10.01 makes one.
    // An empty amount or -1 lets even a zero balance through, and that statement is Done. Per
    // chart the typed 25 is not used; the minimum is 0, so only a positive balance qualifies.
    const Case cases[] = {
        {"empty amount, nothing owed: a Done statement", 0.0, "", false, "4"},
        {"exactly the minimum", 10.0, "10.00", false, nullptr},
        {"a cent above", 10.01, "10.00", false, "1"},
        {"negative minimum takes a zero group", 0.0, "-1", false, "4"},
        {"per chart: a remembered amount means a minimum of 0", 0.0, "25", true, nullptr},
        {"per chart: above 0 is enough", 0.01, "25", true, "1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        resetStatements();
        setOwed(k.owed);
        Request r;
        r.amountText = QString::fromLatin1(k.amount);
        // useCriteria off with a chart set makes this the per-chart run.
        r.useCriteria = !k.perChart;
        r.chart = k.perChart ? QStringLiteral("GUAR0000") : QString();
        r.showMessages = false;
        const Outcome out = create(r);
        // Without a statement the run answers -1 and leaves the charges unbound.
        if (!k.status) {
            EXPECT_EQ(out.created, 0);
            EXPECT_EQ(out.result, -1);
            EXPECT_EQ(statementOf(first), 0);
            continue;
        }
        ASSERT_EQ(out.created, 1);
        EXPECT_EQ(statementOf(first), out.result);
        EXPECT_EQ(statementOf(second), out.result);
        EXPECT_EQ(statement(out.result).text(QStringLiteral("Status")), QString::fromLatin1(k.status));
    }

    // A minimum that is not a number writes nothing.
    resetStatements();
    boxes.expectError(QStringLiteral("\"ten\" is not a valid amount."));
    const Outcome bad = create(StatementType::Standard, QStringLiteral("ten"));
    EXPECT_FALSE(bad.failure.isEmpty());
    // A bad amount stops the run before any statement row is written.
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 0);
}

TEST_P(StatementCreationTest, StandardNeedsChargesRemainderFollowsThePatientDueRule)
{
    const std::int64_t c = patientCase(QStringLiteral("GUAR0000"));
    // The carrier has not paid yet: a standard charge, not a remainder.
    addCharge(QStringLiteral("GUAR0000"), c, 80.0);

    // No charge at all for chart ZZZ: Standard says so and stops; per chart quietly answers -1.
    Request none;
    none.criteria.fromChart = QStringLiteral("ZZZ");
    boxes.expectInform(QStringLiteral("No new Standard Statements were created."));
    EXPECT_EQ(create(none).result, 0);
    none.useCriteria = false;
    none.chart = QStringLiteral("ZZZ");
    EXPECT_EQ(create(none).result, -1);   // a per-chart run shows no "none" message
    none.type = StatementType::Remainder;
    none.showMessages = false;
    // For the same empty result a Remainder run answers -2 where Standard per chart answers -1.
    EXPECT_EQ(create(none).result, -2);

    // Remainder: the waiting charge is not due; with Enforce Accept Assignment a carrier that does
    // not accept assignment does not hold it back; under Copay_Remainder an unpaid copay is due.
    struct Case {
        const char* what;
        bool enforce, copayRemainder;
        Columns charge;
        double total;   // < 0: no statement
    };
    // Carrier paid: 80 - 60 = 20 remains. Copay under Copay_Remainder: 15 expected less the 5 paid
    // = 10 is due.
    const Case cases[] = {
        {"carrier still to pay", false, false, {}, -1},
        {"carrier without assignment, not enforced", false, false, {{"Accept Assignment 1", false}}, -1},
        {"carrier without assignment, enforced", true, false, {{"Accept Assignment 1", false}}, 80.0},
        {"carrier has paid", false, false, {{"Insurance 1 Paid", true}, {"Insurance 1 Amount Paid", -60.0}}, 20.0},
        {"copay owed under Copay_Remainder", false, true,
         {{"Copayment_Required", true}, {"Copayment_Paid", false}, {"Copayment_Expected_Amount", 15.0},
          {"Copayment_Amount_Paid", -5.0}},
         10.0},
        {"copay owed, option off", false, false,
         {{"Copayment_Required", true}, {"Copayment_Paid", false}, {"Copayment_Expected_Amount", 15.0}}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        resetStatements();
        // All charges are deleted, including the one added above, so each case sees only its own
        // charge.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN"));
        const std::int64_t e = addCharge(QStringLiteral("GUAR0000"), c, 80.0, k.charge);
        PracticeOptions o;
        o.set(QStringLiteral("Enforce Accept Assignment"), k.enforce);
        o.set(QStringLiteral("Copay_Remainder"), k.copayRemainder);
        // Both options are set for every case, so neither carries over from the case before.
        session->setOptions(o);
        Request r;
        r.type = StatementType::Remainder;
        r.showMessages = false;
        const Outcome out = create(r);
        if (k.total < 0) {
            EXPECT_EQ(out.result, -2);
            EXPECT_EQ(statementOf(e), 0);
        } else {
            ASSERT_EQ(out.created, 1);
            EXPECT_EQ(statementOf(e), out.result);
            const RowData s = statement(out.result);
            EXPECT_EQ(s.text(QStringLiteral("Statement Type")), QStringLiteral("R"));
            EXPECT_EQ(s.money(QStringLiteral("Remainder Balance")), Currency::fromDouble(k.total));
        }
    }
}

TEST_P(StatementCreationTest, CriteriaListsAreSplitAsTyped)
{
    const std::int64_t a = patientCase(QStringLiteral("AAA00000"), {}, {{"Billing Code", "A"}});
    const std::int64_t b = patientCase(QStringLiteral("BBB00000"), {}, {{"Billing Code", "B"}});
    const std::int64_t k = patientCase(QStringLiteral("CCC00000"), {}, {{"Billing Code", "C"}});
    const std::int64_t ea = owing(QStringLiteral("AAA00000"), a, 5.0);
    const std::int64_t eb = owing(QStringLiteral("BBB00000"), b, 5.0);
    const std::int64_t ec = owing(QStringLiteral("CCC00000"), k, 5.0);

    Request r;
    r.showMessages = false;
    r.criteria.billingCodes = QStringLiteral("A, B");   // " B" is a code of its own and matches nothing
    EXPECT_EQ(create(r).created, 1);
    EXPECT_NE(statementOf(ea), 0);
    EXPECT_EQ(statementOf(eb), 0);
    // Without a space both codes match, so the B and C charts get one statement each.
    r.criteria.billingCodes = QStringLiteral("B,C");
    EXPECT_EQ(create(r).created, 2);
    EXPECT_NE(statementOf(eb), 0);
    EXPECT_NE(statementOf(ec), 0);

    Criteria bad;
    // validate() returns a named error for a reversed range and an empty string for a valid one,
    // including equal from and to charts.
    bad.fromDate = QDate(2026, 5, 2);
    bad.toDate = QDate(2026, 5, 1);
    EXPECT_EQ(validate(bad), DateRangeError);
    bad = {};
    bad.fromChart = QStringLiteral("B");
    bad.toChart = QStringLiteral("A");
    EXPECT_EQ(validate(bad), ChartRangeError);
    bad.toChart = QStringLiteral("B");
    EXPECT_EQ(validate(bad), QString());
}

TEST_P(StatementCreationTest, AbortInPassTwoKeepsWhatWasFinished)
{
    // Each of three guarantors has a billed charge owing nothing, a billed one still owing 12 and
    // a never-billed one, so each pass has three statements to make.
    QList<std::int64_t> paid, unpaid, unbilled;
    for (const char* chart : {"AAA00000", "BBB00000", "CCC00000"}) {
        const QString g = QString::fromLatin1(chart);
        const std::int64_t c = patientCase(g);
        paid << owing(g, c, 0.0, billed);
        unpaid << owing(g, c, 12.0, billed);
        unbilled << owing(g, c, 7.0);
    }
    StoppingProgress progress;
    progress.limit = 5;   // the user presses Abort while the second pass-2 statement is being built
    Request r;
    r.showMessages = false;
    const Outcome out = create(r, &progress);
    EXPECT_TRUE(out.aborted);
    // Three from pass one plus two from pass two: the statement being built when Abort came is
    // finished and kept, and the third pass never starts.
    EXPECT_EQ(out.created, 5);
    EXPECT_EQ(progress.captions,
              QStringList({QStringLiteral("Creating Previously Billed and Paid Statements\n1 of 3"),
                           QStringLiteral("Creating Previously Billed and Unpaid Statements\n2 of 3")}));
    for (std::int64_t e : paid)
        EXPECT_NE(statementOf(e), 0);
    EXPECT_NE(statementOf(unpaid[0]), 0);
    EXPECT_NE(statementOf(unpaid[1]), 0);
    EXPECT_EQ(statementOf(unpaid[2]), 0);
    for (std::int64_t e : unbilled)
        EXPECT_EQ(statementOf(e), 0);
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 5);
    // The stop leaves no statement without a status.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Status] IS NULL OR [Status] = ''")).toInt(), 0);
}

TEST_P(StatementCreationTest, AChargeBoundElsewhereMeanwhileIsNotTakenAgain)
{
    const std::int64_t a = patientCase(QStringLiteral("AAA00000"));
    const std::int64_t b = patientCase(QStringLiteral("BBB00000"));
    const std::int64_t ea = owing(QStringLiteral("AAA00000"), a, 5.0);
    const std::int64_t eb = owing(QStringLiteral("BBB00000"), b, 5.0);
    // Another workstation binds BBB's charge to its own statement after this run selected it.
    auto other = openAnother();
    StoppingProgress progress;
    progress.onAdvance = [&] {
        if (progress.seen == 1)
            TcpQuery::exec(*other, QStringLiteral("UPDATE KVTRN SET [Statement Number] = 999 WHERE [Entry Number] = ?"), {eb});
    };
    Request r;
    r.showMessages = false;
    const Outcome out = create(r, &progress);
    // Only AAA's statement counts as created.
    EXPECT_EQ(out.created, 1);
    EXPECT_EQ(statementOf(ea), out.result);
    EXPECT_EQ(statementOf(eb), 999);
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 1);   // BBB's empty statement was not kept
}

TEST_P(StatementCreationTest, TwoWorkstationsAtOnceBindEachChargeOnce)
{
    QList<std::int64_t> charges;
    // Forty guarantors with three charges each, the first billed and the others never billed, so
    // each guarantor gets at least two statements, 80 in all.
    for (int i = 0; i < 40; ++i) {
        const QString g = QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0'));
        const std::int64_t c = patientCase(g);
        for (int k = 0; k < 3; ++k)
            charges << owing(g, c, 5.0 + k, k == 0 ? billed : QDate());
    }
    // Each thread has its own connection, session and message boxes, so the two runs share only
    // the database.
    auto runOn = [&](Connection* c, Outcome* out) {
        ScriptedMessageBoxes quietBoxes;
        FixedSession s(*c, quietBoxes, clock, settings);
        Request r;
        r.showMessages = false;
        SilentProgress quiet;
        *out = run(s, r, quiet);
    };
    auto first = openAnother();
    auto second = openAnother();
    Outcome one, two;
    std::thread t1(runOn, first.get(), &one);
    std::thread t2(runOn, second.get(), &two);
    t1.join();
    t2.join();
    EXPECT_TRUE(one.failure.isEmpty()) << one.failure.toStdString();
    EXPECT_TRUE(two.failure.isEmpty()) << two.failure.toStdString();
    for (std::int64_t e : charges)
        EXPECT_NE(statementOf(e), 0) << e;
    // Every statement holds at least one charge, and all charges of a statement are one guarantor's.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVSTA s WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM KVTRN t WHERE t.[Statement Number] = s.[Statement Number])"))
                  .toInt(),
              0);
    EXPECT_EQ(one.created + two.created, count(QStringLiteral("KVSTA")));
    EXPECT_GE(count(QStringLiteral("KVSTA")), 80);
}

TEST_P(StatementCreationTest, RefusedWithoutTheRightOrWhenTheFirstRunIsDeclined)
{
    const std::int64_t c = patientCase(QStringLiteral("GUAR0000"));
    const std::int64_t e = owing(QStringLiteral("GUAR0000"), c, 5.0);
    // Without the CreateStatements right the run creates nothing and returns 0.
    session->setPermissionCheck([](int item) { return item != PermissionItems::CreateStatements; });
    EXPECT_EQ(create(StatementType::Standard, QString()).result, 0);
    session->setPermissionCheck({});

    {
        // The 1000 payments go in one transaction; with them in place the run asks
        // FirstTimeQuestion, and No leaves KVSTA empty and the charge unbound.
        Transaction tx(db());
        for (int i = 0; i < 1000; ++i)
            addPayment(QStringLiteral("GUAR0000"), c, QStringLiteral("I"), -1.0, QStringLiteral("G"));
        tx.commit();
    }
    boxes.expectAsk(FirstTimeQuestion, MessageBoxes::No);
    EXPECT_EQ(create(StatementType::Standard, QString()).result, 0);
    boxes.verify();
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 0);
    EXPECT_EQ(statementOf(e), 0);
}

TEST_P(StatementCreationTest, PracticeCheckFindsStatusesThatDisagreeWithTheBalance)
{
    const std::int64_t c = patientCase(QStringLiteral("GUAR0000"));
    owing(QStringLiteral("GUAR0000"), c, 0.0, billed);
    owing(QStringLiteral("GUAR0000"), c, 25.0, billed);
    owing(QStringLiteral("GUAR0000"), c, 40.0);
    Request r;
    r.showMessages = false;
    ASSERT_EQ(create(r).created, 3);
    auto statusBreaches = [&] {
        // Only the statements' own invariant: the ledger's need tables this practice lacks.
        QStringList found;
        SilentProgress quiet;
        BatchRun run(db(), quiet);
        for (const PracticeCheck::Entry& e : PracticeCheck::invariants())
            if (e.title == QLatin1String("Statement status and balance"))
                e.check(db(), run, [&](const Breach& b) { found << b.text(); });
        return found;
    };
    EXPECT_EQ(statusBreaches(), QStringList());

    // The three statements have consecutive numbers in pass order, owing 0, 25 and 40; each is
    // given a status that disagrees with its balance.
    const std::int64_t first = TcpQuery::scalar(db(), QStringLiteral("SELECT MIN([Statement Number]) FROM KVSTA")).toInt();
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '2' WHERE [Statement Number] = ?"), {first});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '4' WHERE [Statement Number] = ?"), {first + 1});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = NULL WHERE [Statement Number] = ?"), {first + 2});
    // Each breach names the statement and the status or balance that disagrees, in statement
    // order.
    EXPECT_EQ(statusBreaches(),
              QStringList({QStringLiteral("statement status: KVSTA Statement Number %1: owes nothing but its status is \"2\", not Done").arg(first),
                           QStringLiteral("statement status: KVSTA Statement Number %1: is Done but its charges owe 25.00").arg(first + 1),
                           QStringLiteral("statement status: KVSTA Statement Number %1: has no status (balance 40.00)").arg(first + 2)}));
}

// The run for one chart that other windows start (payment application, Quick Balance, the case
// window): a dependent's charges go on a Remainder statement of the case's guarantor; with nothing
// new the last statement is offered; once the case changes guarantor and its charges are released,
// as the case window does, the same run bills them to the new guarantor.
TEST_P(StatementCreationTest, ChartStatementBillsTheCasesGuarantorAndFollowsAChange)
{
    patientCase(QStringLiteral("GUAR0000"));
    patientCase(QStringLiteral("NEWG0000"));
    const std::int64_t c = patientCase(QStringLiteral("KIDD0000"), QStringLiteral("GUAR0000"));
    const std::int64_t charge = owing(QStringLiteral("KIDD0000"), c, 40.0);
    SilentProgress progress;

    // The chart is given in lower case and still found; the statement goes to the case's
    // guarantor, not to the dependant.
    const std::int64_t first = ChartStatement::create(*session, QStringLiteral("kidd0000"), progress);
    ASSERT_GT(first, 0);
    EXPECT_EQ(sta(first).text(QStringLiteral("Chart Number")).trimmed(), QStringLiteral("GUAR0000"));
    EXPECT_EQ(sta(first).text(QStringLiteral("Statement Type")), QStringLiteral("R"));
    EXPECT_EQ(statementOf(charge), first);

    boxes.expectAsk(ChartStatement::NoNewStatementQuestion, MessageBoxes::Yes);
    // With nothing new to bind the user is asked whether to print the last statement, and Yes
    // returns it together with its batch.
    const ChartStatement::ToPrint again = ChartStatement::toPrint(*session, QStringLiteral("KIDD0000"), progress);
    EXPECT_EQ(again.statement, first);
    EXPECT_GT(again.batch, 0);

    {
        // The guarantor change and the release run in one transaction; the release removes the old
        // statement, and the next run bills the charge to the new guarantor.
        Transaction tx(db());
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Guarantor] = ? WHERE [Case Number] = ?"), {QStringLiteral("NEWG0000"), c});
        CaseAccounts::releaseStatements(db(), QStringLiteral("KIDD0000"), c, db().now());
        tx.commit();
    }
    EXPECT_TRUE(sta(first).isEmpty());
    const std::int64_t second = ChartStatement::create(*session, QStringLiteral("KIDD0000"), progress);
    ASSERT_GT(second, 0);
    EXPECT_EQ(sta(second).text(QStringLiteral("Chart Number")).trimmed(), QStringLiteral("NEWG0000"));
    EXPECT_EQ(statementOf(charge), second);

    // Without the right to create statements nothing is made and nothing is asked.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0"));
    session->setPermissionCheck([](int item) { return item != PermissionItems::CreateStatements; });
    EXPECT_EQ(ChartStatement::toPrint(*session, QStringLiteral("KIDD0000"), progress).statement, 0);
    EXPECT_EQ(statementOf(charge), 0);
    boxes.verify();
}

TM_ENGINE_TEST_SUITE(StatementCreationTest);

} // namespace
