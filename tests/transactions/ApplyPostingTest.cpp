/*
 * Checks ApplyPosting::post, which turns a request for a payment, write-off, deductible or copay
 * on one charge into a transaction row, an application row in KVPAX and changes to that charge's
 * paid columns and flags. The fixture builds a FixedSession over a scripted message box double, a
 * clock and settings in a temporary folder, then adds codes of several types and one charge of
 * 100.00 carrying a claim number, provider, document number and an expected copay of 20. Tests
 * take request() for the common fields, adjust what they need, post and read the rows back.
 * boxes.verify() then checks the scripted message boxes against what was shown.
 */
#include "ApplyPosting.h"

#include "FixedSession.h"
#include "PostingFixture.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One charge of 100.00 on a case with a primary carrier, and the codes the callers post with.
class ApplyPostingTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        // Settings are read from a file inside the temporary folder made for this test.
        settings = std::make_unique<Settings>(folder.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
        // The user code is copied onto the posted row's User Code column, as the first test
        // checks.
        session->setUserCode(QStringLiteral("CLERK"));
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        caseNumber = addCase(chart, {{"Facility", "FAC1"}});
        addCode(QStringLiteral("INSPAY"), {{"Type", "I"}, {"Description", "Insurance payment"}});
        addCode(QStringLiteral("COPAY"), {{"Type", "J"}});
        addCode(QStringLiteral("WO"), {{"Type", "S"}, {"Description", "Write-off"}});
        addCode(QStringLiteral("DED"), {{"Type", "P"}});
        addCode(QStringLiteral("OLD"), {{"Type", "T"}, {"Inactive", true}});
        // The claim number, provider and document number are copied onto postings; the copay
        // columns start unpaid so copay postings have something to settle.
        charge = addCharge(chart, caseNumber, 100.0,
                           {{"Claim Number", 7}, {"Attending Provider", "DR1"}, {"Document Number", "2603020000"},
                            {"Copayment_Required", true}, {"Copayment_Expected_Amount", 20.0},
                            {"Copayment_Amount_Paid", 0.0}, {"Copayment_Paid", false}});
    }

    // Builds a request on the fixture's charge with a fixed posting date; the amount goes through
    // Currency::fromDouble.
    ApplyPosting::Request request(const char* code, double amount, const char* payer)
    {
        ApplyPosting::Request r;
        r.chargeEntry = charge;
        r.code = QString::fromLatin1(code);
        r.amount = Currency::fromDouble(amount);
        r.payer = QString::fromLatin1(payer);
        r.date = QDate(2026, 12, 10);
        return r;
    }

    // Looks up the application row whose Payment Reference is the posted entry; an empty optional
    // means post wrote none.
    std::optional<RowData> application(std::int64_t payment)
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVPAX WHERE [Payment Reference] = ?"), {payment});
    }

    QTemporaryDir folder;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FixedSession> session;
    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0, charge = 0;
};

TEST_P(ApplyPostingTest, AnInsurancePaymentBecomesARowItsApplicationAndThePaidColumns)
{
    ApplyPosting::Request r = request("INSPAY", -60.0, "1");
    r.complete = true;
    r.depositId = 42;
    r.checkNumber = QStringLiteral("5531");
    // paymentDescription joins the check number and the payer name, giving #5531 Medicare as
    // checked below.
    r.description = ApplyPosting::paymentDescription(r.checkNumber, QStringLiteral("Medicare"));
    const ApplyPosting::Result result = ApplyPosting::post(*session, r);
    ASSERT_NE(result.entry, 0);

    const RowData row = transaction(result.entry);
    EXPECT_EQ(row.text("Transaction Type"), QStringLiteral("I"));
    EXPECT_EQ(row.money("Amount"), Currency::fromDouble(-60));
    // Unapplied Amount is zero because the whole -60 went onto the charge.
    EXPECT_EQ(row.money("Unapplied Amount"), Currency());
    EXPECT_EQ(row.text("Who Paid"), QStringLiteral("1"));
    EXPECT_EQ(row.text("Description"), QStringLiteral("#5531 Medicare"));
    EXPECT_EQ(row.text("Check Number"), QStringLiteral("5531"));
    EXPECT_EQ(row.integer("Deposit ID"), 42);
    // Claim Number, Document Number and Attending Provider come from the charge, Date From from
    // the request, and Date Created from the fixture's clock.
    EXPECT_EQ(row.integer("Claim Number"), 7);
    EXPECT_EQ(row.date("Date From"), QDate(2026, 12, 10));
    EXPECT_EQ(row.text("Document Number"), QStringLiteral("2603020000"));
    EXPECT_EQ(row.text("Attending Provider"), QStringLiteral("DR1"));
    EXPECT_EQ(row.text("User Code"), QStringLiteral("CLERK"));
    EXPECT_EQ(row.date("Date Created"), clock.today());
    EXPECT_TRUE(row.flag("Insurance 1 Responsible"));    // the responsibility rule ran
    EXPECT_FALSE(row.flag("Insurance 2 Responsible"));   // the case has no secondary carrier

    // The application links the payment to the charge with the full -60, payer 1 and the request's
    // deposit.
    const auto pax = application(result.entry);
    ASSERT_TRUE(pax);
    EXPECT_EQ(pax->integer("Charge Reference"), charge);
    EXPECT_EQ(pax->money("Payment Amount"), Currency::fromDouble(-60));
    EXPECT_EQ(pax->text("Who Paid"), QStringLiteral("1"));
    EXPECT_EQ(pax->integer("Deposit ID"), 42);

    const RowData c = transaction(charge);
    EXPECT_EQ(c.money("Insurance 1 Amount Paid"), Currency::fromDouble(-60));
    EXPECT_TRUE(c.flag("Insurance 1 Paid"));
    EXPECT_FALSE(c.flag("Guarantor Paid"));   // 40.00 still owed by a responsible guarantor
    // The charge has no statement number, so no statement status was touched.
    EXPECT_FALSE(result.statement.changed);
    boxes.verify();
}

// What each kind of posting does to the charge: the column it adds to, the flags it settles and
// the payer its application row carries.
TEST_P(ApplyPostingTest, EachKindOfPostingMovesItsOwnColumns)
{
    // columnAfter is what column should hold after posting; rowAmount is the posted row's Amount,
    // which can differ from the request's amount.
    struct Case {
        const char* what;
        const char* code;
        double amount;
        const char* payer;
        const char* column;        // the charge column that moves; nullptr: none
        double columnAfter;
        const char* paxPayer;
        bool guarantorPaid, copayPaid;
        double rowAmount;
    };
    // The deductible moves no column and posts a row amount of 0 while its application still
    // carries -30; the write-off's application gets an empty payer though the request names G.
    const Case cases[] = {
        {"copay in full", "COPAY", -20.0, "G", "Copayment_Amount_Paid", -20.0, "G", false, true, -20.0},
        {"guarantor pays it off", "COPAY", -100.0, "G", "Guarantor Amount Paid", -100.0, "G", true, true, -100.0},
        {"write-off", "WO", -100.0, "G", "Adjustment Amount", -100.0, "", true, true, -100.0},
        {"deductible", "DED", -30.0, "1", nullptr, 0.0, "1", false, false, 0.0},
    };
    for (const Case& k : cases) {
        // Each case starts from cleared guarantor, adjustment and copay columns and flags;
        // Insurance 1 Amount Paid is not reset, which the check after the loop relies on.
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Guarantor Amount Paid] = 0, [Adjustment Amount] = 0, "
                                            "[Copayment_Amount_Paid] = 0, [Copayment_Paid] = ?, [Guarantor Paid] = ? "
                                            "WHERE [Entry Number] = ?"),
                       {false, false, charge});
        const ApplyPosting::Result result = ApplyPosting::post(*session, request(k.code, k.amount, k.payer));
        ASSERT_NE(result.entry, 0) << k.what;
        const RowData c = transaction(charge);
        if (k.column) {
            EXPECT_EQ(c.money(QString::fromLatin1(k.column)), Currency::fromDouble(k.columnAfter)) << k.what;
        }
        EXPECT_EQ(c.flag("Guarantor Paid"), k.guarantorPaid) << k.what;
        EXPECT_EQ(c.flag("Copayment_Paid"), k.copayPaid) << k.what;
        EXPECT_EQ(transaction(result.entry).money("Amount"), Currency::fromDouble(k.rowAmount)) << k.what;
        const auto pax = application(result.entry);
        ASSERT_TRUE(pax) << k.what;
        EXPECT_EQ(pax->text("Who Paid"), QString::fromLatin1(k.paxPayer)) << k.what;
        EXPECT_EQ(pax->money("Payment Amount"), Currency::fromDouble(k.amount)) << k.what;
    }
    // The deductible paid nothing: the earlier postings' sums are all the charge has.
    EXPECT_EQ(transaction(charge).money("Insurance 1 Amount Paid"), Currency());
}

TEST_P(ApplyPostingTest, AWriteOffThatSettlesTheStatementMarksItDone)
{
    // A statement with status 2 is linked to the charge and Insurance 1 has paid 80, so a 20
    // write-off leaves nothing owed.
    const std::int64_t statement =
        insert(QStringLiteral("KVSTA"), row({{"Chart Number", chart}, {"Status", "2"}, {"Statement Type", "R"}}));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Statement Number] = ?, [Insurance 1 Amount Paid] = -80 "
                                        "WHERE [Entry Number] = ?"),
                   {statement, charge});
    ApplyPosting::Request r = request("WO", -20.0, "G");
    // With keepClaimNumber off the posted row gets claim number 0 instead of the charge's 7.
    r.keepClaimNumber = false;
    // The trailing space is trimmed before the description is stored.
    r.description = QStringLiteral("Small Balance Write-off ");
    r.documentationType = QStringLiteral("S");
    const ApplyPosting::Result result = ApplyPosting::post(*session, r);
    ASSERT_NE(result.entry, 0);
    EXPECT_TRUE(result.statement.changed);
    // Settling the balance moves the statement to status 4 and fills the message the caller may
    // show.
    EXPECT_EQ(result.statement.newStatus, QStringLiteral("4"));
    EXPECT_EQ(result.statement.message,
              QStringLiteral("Statement number:  %1 has been marked \"done\" on 12/12/2026.").arg(statement));
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Status] FROM KVSTA WHERE [Statement Number] = ?"), {statement})
                  .toString()
                  .trimmed(),
              QStringLiteral("4"));
    const RowData row = transaction(result.entry);
    EXPECT_EQ(row.integer("Claim Number"), 0);
    EXPECT_EQ(row.text("Documentation Type"), QStringLiteral("S"));
    EXPECT_EQ(row.text("Description"), QStringLiteral("Small Balance Write-off"));
    boxes.verify();   // the check told nobody: the caller decides
}

TEST_P(ApplyPostingTest, RefusedCodesPostNothing)
{
    // An unknown code shows one warning and posts nothing.
    boxes.expectWarning(QStringLiteral("Code \"NOPE\" cannot be found. No transaction can be saved"));
    EXPECT_EQ(ApplyPosting::post(*session, request("NOPE", -10.0, "G")).entry, 0);
    // Answering No to the inactive-code question also posts nothing.
    boxes.expectAsk(QStringLiteral("Procedure code OLD is inactive.  Do you wish to use it anyway?"), MessageBoxes::No);
    EXPECT_EQ(ApplyPosting::post(*session, request("OLD", -10.0, "1")).entry, 0);
    ApplyPosting::Request gone = request("WO", -10.0, "G");
    // A charge entry that does not exist posts nothing, with no box scripted for it.
    gone.chargeEntry = charge + 100;
    EXPECT_EQ(ApplyPosting::post(*session, gone).entry, 0);
    // After the three refusals KVTRN still holds only the fixture's charge and KVPAX is empty.
    EXPECT_EQ(count(QStringLiteral("KVTRN")), 1);
    EXPECT_EQ(count(QStringLiteral("KVPAX")), 0);

    boxes.expectAsk(QStringLiteral("Procedure code OLD is inactive.  Do you wish to use it anyway?"), MessageBoxes::Yes);
    // Answered Yes, the inactive T code posts and its -10 lands in Adjustment Amount.
    EXPECT_NE(ApplyPosting::post(*session, request("OLD", -10.0, "1")).entry, 0);
    EXPECT_EQ(transaction(charge).money("Adjustment Amount"), Currency::fromDouble(-10));
    boxes.verify();
}

// Instantiates the parameterized ApplyPostingTest suite so its TEST_P cases run.
TM_ENGINE_TEST_SUITE(ApplyPostingTest);

} // namespace
