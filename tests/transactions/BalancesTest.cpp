/*
 * Checks the Balances functions that total what patients, accounts and families owe, and that
 * estimate how a case's charges split between insurance policies and the guarantor. The fixture
 * adds a guarantor and a child whose case names the guarantor, so totals can be checked both per
 * chart and per guarantor. dueCharge makes a charge whose primary has paid and can rewrite more
 * columns through a TcpTable edit. Each test seeds KVTRN, KVCAS or KVPAT rows, calls one function
 * and compares the Currency results or the formatted text.
 */
#include "Balances.h"
#include "DataError.h"
#include "PostingFixture.h"
#include "RecordLock.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <gtest/gtest.h>

namespace {

using namespace Balances;

// Parses a decimal literal into Currency; the literals passed here are all well formed.
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

class BalancesTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        addPatient(guarantor, QStringLiteral("Smith"), QStringLiteral("John"));
        addPatient(child, QStringLiteral("Smith"), QStringLiteral("Jane"), {{"Middle Initial", "A"}});
        ownCase = addCase(guarantor);
        // The child's case names the guarantor's chart as Guarantor, which the family and
        // quick-balance totals follow.
        childCase = addCase(child, {{"Guarantor", guarantor}});
    }

    // A charge every carrier has finished with and the guarantor still owes.
    std::int64_t dueCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more = {})
    {
        // Insurance 1 Paid is set so the charge counts as the patient's to pay.
        const std::int64_t e = addCharge(chart, caseNumber, amount, {{"Insurance 1 Paid", true}});
        // Extra columns are written after addCharge by finding the row through the entry-number
        // index, editing it and posting.
        if (more.size()) {
            TcpTable t(db());
            t.setTableName(QStringLiteral("KVTRN"));
            t.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
            t.open();
            t.findKey({e});
            t.edit();
            row(more).writeTo(t);
            t.post();
        }
        return e;
    }

    const QString guarantor = QStringLiteral("SMIJO000");
    const QString child = QStringLiteral("SMIJA000");
    std::int64_t ownCase = 0, childCase = 0;
};

TEST_P(BalancesTest, PatientRemainderSumsThePatientDueCharges)
{
    dueCharge(guarantor, ownCase, 100.0, {{"Guarantor Amount Paid", -30.0}});                  // 70 owed
    addCharge(guarantor, ownCase, 50.0);                                                       // primary to pay
    addCharge(guarantor, ownCase, 40.0, {{"Accept Assignment 1", false}});                     // only when enforced
    dueCharge(guarantor, ownCase, 20.0, {{"Guarantor Paid", true}});                           // settled
    dueCharge(guarantor, ownCase, -10.0, {{"Transaction Type", "I"}});                         // not a charge
    dueCharge(guarantor, ownCase, 5.0, {{"Transaction Type", "F"}});                           // a charge letter
    dueCharge(guarantor, ownCase, 10.0, {{"Insurance 2 Amount Paid", Value()}});               // null counts as 0
    dueCharge(child, childCase, 1000.0);                                                       // another chart

    EXPECT_EQ(patientRemainder(db(), guarantor, false), money("85"));
    // Passing true also counts the 40 charge whose Accept Assignment 1 is off: 85 + 40 = 125.
    EXPECT_EQ(patientRemainder(db(), guarantor, true), money("125"));
    EXPECT_EQ(patientRemainder(db(), QStringLiteral("NOBODY"), false), money("0"));

    // A chart number with an apostrophe is never queried.
    const QString odd = QStringLiteral("O'BRI000");
    // A charge with 99 owed exists on this chart, so the 0 below comes from the chart number, not
    // from missing data.
    dueCharge(odd, ownCase, 99.0);
    EXPECT_EQ(patientRemainder(db(), odd, false), money("0"));
}

TEST_P(BalancesTest, AccountAndFamilyTotals)
{
    addCharge(guarantor, ownCase, 100.0);
    addPayment(guarantor, ownCase, QStringLiteral("M"), -30.0, QStringLiteral("G"));
    // A row with no transaction type counts in the plain account total but not in the Typed one:
    // 100 - 30 + 7 = 77 against 70.
    insert(QStringLiteral("KVTRN"), row({{"Chart Number", guarantor}, {"Case Number", ownCase}, {"Amount", 7.0}}));
    addCharge(child, childCase, 50.0);
    const std::int64_t elsewhere = addCase(child, {{"Guarantor", "OTHER"}});
    addCharge(child, elsewhere, 999.0);

    EXPECT_EQ(accountTotal(db(), guarantor), money("77"));
    EXPECT_EQ(accountTotal(db(), guarantor, AccountRows::Typed), money("70"));
    // The child's total covers both of its cases: 50 + 999 = 1049.
    EXPECT_EQ(accountTotal(db(), child), money("1049"));
    // familyTotal follows each case's guarantor: the guarantor's own 77 plus the 50 on the child's
    // case that names it; the 999 goes to OTHER, which has no patient row yet still totals 999.
    EXPECT_EQ(familyTotal(db(), guarantor), money("127"));
    EXPECT_EQ(familyTotal(db(), QStringLiteral("OTHER")), money("999"));
    EXPECT_EQ(familyTotal(db(), QStringLiteral("NOBODY")), money("0"));

    // The account text has a thousands separator, two decimals and a leading minus; the family
    // text puts Family Total: in front.
    EXPECT_EQ(accountTotalText(money("1234.5")), QStringLiteral("1,234.50"));
    EXPECT_EQ(accountTotalText(money("-0.5")), QStringLiteral("-0.50"));
    EXPECT_EQ(familyTotalText(money("127")), QStringLiteral("Family Total: 127.00"));
}

// One charge of 100.00 per case, estimated against the case's policies.
TEST_P(BalancesTest, CaseEstimateSplitsEachChargeAmongPoliciesAndGuarantor)
{
    struct Case {
        const char* what;
        Columns caseColumns;
        Columns chargeColumns;
        const char* policy1;
        const char* policy2;
        const char* guarantorShare;
        const char* adjustment;
    };
    // Each case covers 80 % under category A; with Allowed Amount 80 on a 100 charge the primary's
    // share is 0.8 × 80 = 64, the guarantor owes 16 and the estimated adjustment is 100 - 80 = 20.
    // Once the primary has paid its share drops to 0, and the guarantor owes 80 - 60 = 20, then 15
    // after paying 5 itself.
    const Case cases[] = {
        {"primary 80 % of an allowed 80, unpaid", {}, {{"Allowed Amount", 80.0}}, "64", "0", "16", "20"},
        {"the primary paid 60",
         {},
         {{"Allowed Amount", 80.0}, {"Insurance 1 Paid", true}, {"Insurance 1 Amount Paid", -60.0}},
         "0", "0", "20", "20"},
        {"the guarantor paid 5 as well",
         {},
         {{"Allowed Amount", 80.0}, {"Insurance 1 Paid", true}, {"Insurance 1 Amount Paid", -60.0},
          {"Guarantor Amount Paid", -5.0}},
         "0", "0", "15", "20"},
        {"nothing left for the secondary",
         {{"Percent Covered A #1", 100.0}, {"Insurance Carrier #2", "BLU"}, {"Percent Covered A #2", 50.0}},
         {{"Insurance 2 Responsible", true}, {"Insurance 2 Paid", false}},
         "100", "0", "0", "0"},
        {"the secondary takes half of what is left",
         {{"Insurance Carrier #2", "BLU"}, {"Percent Covered A #2", 50.0}},
         {{"Insurance 2 Responsible", true}, {"Insurance 2 Paid", false}},
         "80", "10", "10", "0"},
        {"category C", {{"Percent Covered C #1", 50.0}}, {{"Insurance Category", "C"}}, "50", "0", "50", "0"},
        {"a cash case", {{"Cash Case", true}}, {{"Allowed Amount", 80.0}}, "0", "0", "80", "20"},
        {"an adjustment already applied", {}, {{"Adjustment Amount", -15.0}}, "80", "0", "20", "-15"},
    };
    // Without an allowed amount the full 100 is used: at 100 % nothing is left for the secondary,
    // at 80 % it takes half of the 20 left. Category C uses Percent Covered C #1, a cash case
    // gives no policy a share, and an applied -15 adjustment is reported in place of an estimate.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case starts from Percent Covered A #1 of 80, overridden by the test case's own
        // case columns.
        RowData cas = row({{"Percent Covered A #1", 80.0}});
        for (const auto& [name, value] : k.caseColumns)
            cas.set(QString::fromUtf8(name), value);
        // A fresh case for each test case keeps the earlier charges out of this estimate.
        std::int64_t caseNumber = addCase(guarantor);
        {
            TcpTable t(db());
            t.setTableName(QStringLiteral("KVCAS"));
            t.setIndexName(QStringLiteral("IDXCASENUMBER"));
            t.open();
            t.findKey({caseNumber});
            t.edit();
            cas.writeTo(t);
            t.post();
        }
        const std::int64_t charge = addCharge(guarantor, caseNumber, 100.0);
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVTRN"));
        t.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
        t.open();
        t.findKey({charge});
        t.edit();
        // The test case's charge columns are written onto the 100.00 charge after it is added.
        row(k.chargeColumns).writeTo(t);
        t.post();

        const CaseEstimate e = caseEstimate(db(), guarantor, caseNumber, clock.today());
        EXPECT_EQ(e.policy1, money(k.policy1));
        EXPECT_EQ(e.policy2, money(k.policy2));
        EXPECT_EQ(e.policy3, money("0"));
        EXPECT_EQ(e.guarantor, money(k.guarantorShare));
        EXPECT_EQ(e.estimatedAdjustment, money(k.adjustment));
    }
}

TEST_P(BalancesTest, CaseEstimateTotalsAndFormats)
{
    addCharge(guarantor, ownCase, 100.0, {{"Allowed Amount", 80.0}});
    addPayment(guarantor, ownCase, QStringLiteral("M"), -30.0, QStringLiteral("G"));
    addPayment(guarantor, ownCase, QStringLiteral("Q"), -1.0, QStringLiteral("G"));
    addPayment(guarantor, ownCase, QStringLiteral("S"), -10.0, QString());
    // V carries a positive 5 with payer 1 and counts with the adjustments, not the payments.
    addPayment(guarantor, ownCase, QStringLiteral("V"), 5.0, QStringLiteral("1"));   // an adjustment here
    addPayment(guarantor, ownCase, QStringLiteral("Y"), -2.0, QString());
    addPayment(guarantor, ownCase, QStringLiteral("Z"), 0.0, QString());
    addCharge(guarantor, childCase, 500.0);   // another case
    {
        TcpTable p(db());
        p.setTableName(QStringLiteral("KVPAT"));
        p.setIndexName(QStringLiteral("PRIMARY"));
        p.open();
        p.findKey({guarantor});
        p.edit();
        p.setValue(QStringLiteral("Patient Reference Balance"), 1234.5);
        p.setValue(QStringLiteral("In Collections"), true);
        p.post();
    }

    const CaseEstimate e = caseEstimate(db(), guarantor, ownCase, clock.today());
    // Adjustments are S -10, V +5, Y -2 and Z 0, so -7; payments are M -30 and Q -1, so -31;
    // subtotal 100 - 7 = 93, balance 93 - 31 = 62. With no coverage on the case the guarantor
    // carries the allowed 80; Account Total is the patient row's stored balance with no thousands
    // separator, and the 500 on another case is left out.
    const QList<QPair<QString, QString>> expected = {
        {"Charges:", "$100.00"},   {"Adjustments:", "-$7.00"}, {"Subtotal:", "$93.00"},
        {"Payment:", "-$31.00"},   {"Balance:", "$62.00"},     {"Policy 1:", "$0.00"},
        {"Policy 2:", "$0.00"},    {"Policy 3:", "$0.00"},     {"Guarantor:", "$80.00"},
        {"Adjustment:", "$20.00"}, {"YTD:", "$0.00"},          {"Account Total", "$1234.50"},
    };
    EXPECT_EQ(e.lines(), expected);
    EXPECT_TRUE(e.inCollections);

    // With no chart every line prints $0.00, and case number 0 gives the same lines.
    const CaseEstimate none = caseEstimate(db(), QString(), ownCase, clock.today());
    for (const auto& [label, text] : none.lines())
        EXPECT_EQ(text, QStringLiteral("$0.00")) << label.toStdString();
    EXPECT_EQ(caseEstimate(db(), guarantor, 0, clock.today()).lines(), none.lines());
}

TEST_P(BalancesTest, YearToDateDeductible)
{
    // When the case says the deductible is met, the annual 500 is returned whatever its
    // applications add up to.
    const std::int64_t met = addCase(guarantor, {{"Deductible Met", true}, {"Annual Deductible", 500.0}});
    const std::int64_t ded = addPayment(guarantor, met, QStringLiteral("P"), 0.0, QStringLiteral("1"));
    addApplication(ded, addCharge(guarantor, met, 100.0), -40.0, QStringLiteral("1"));
    EXPECT_EQ(ytdDeductible(db(), guarantor, met, 0, clock.today()), money("500"));

    const std::int64_t thisYear = addCharge(guarantor, ownCase, 100.0, {{"Date From", QDate(2026, 2, 1)}});
    const std::int64_t lastDay = addCharge(guarantor, ownCase, 100.0, {{"Date From", QDate(2026, 12, 31)}});
    const std::int64_t lastYear = addCharge(guarantor, ownCase, 100.0, {{"Date From", QDate(2025, 12, 31)}});
    const std::int64_t d1 = addPayment(guarantor, ownCase, QStringLiteral("P"), 0.0, QStringLiteral("1"));
    const std::int64_t d2 = addPayment(guarantor, ownCase, QStringLiteral("P"), 0.0, QStringLiteral("2"));
    const std::int64_t ins = addPayment(guarantor, ownCase, QStringLiteral("I"), -70.0, QStringLiteral("1"));
    // Deductible applications count by the year of the charge they are on, so d1's two
    // applications fall in different years.
    addApplication(d1, thisYear, -40.0, QStringLiteral("1"));
    addApplication(d1, lastYear, -10.0, QStringLiteral("1"));
    addApplication(d2, lastDay, -25.0, QStringLiteral("2"));
    addApplication(ins, thisYear, -70.0, QStringLiteral("1"));   // a payment, not a deductible

    // With year 0 the two 2026 charges count: 40 + 25 = 65 from both carriers' deductibles,
    // returned as a positive amount; the -70 insurance application is not counted.
    EXPECT_EQ(ytdDeductible(db(), guarantor, ownCase, 0, clock.today()), money("65"));
    // Asking for 2025 counts only lastYear's 10, and 2024 has nothing.
    EXPECT_EQ(ytdDeductible(db(), guarantor, ownCase, 2025, clock.today()), money("10"));
    EXPECT_EQ(ytdDeductible(db(), guarantor, ownCase, 2024, clock.today()), money("0"));
    EXPECT_EQ(caseEstimate(db(), guarantor, ownCase, clock.today()).ytdDeductible, money("65"));
}

TEST_P(BalancesTest, GuarantorQuickBalance)
{
    dueCharge(guarantor, ownCase, 70.0);
    dueCharge(child, childCase, 30.0);
    addCharge(child, childCase, 45.0);                                   // the primary's turn
    addCharge(child, childCase, 12.5, {{"Accept Assignment 1", false}});  // patient's with enforcement
    const std::int64_t secondChildCase = addCase(child, {{"Guarantor", guarantor}});
    dueCharge(child, secondChildCase, 20.0);
    // A case whose chart has no patient row still gets a line, shown as Missing with 0.00.
    addCase(QStringLiteral("GONE0000"), {{"Guarantor", guarantor}});   // no patient row

    const QuickBalance plain = guarantorQuickBalance(db(), guarantor, false);
    EXPECT_TRUE(plain.message.isEmpty());
    QStringList texts;
    for (const QuickBalanceLine& l : plain.lines)
        texts << l.text();
    // Lines come in chart order, each as chart, Last, First and middle initial, and amount split
    // by tabs; John has no middle initial, hence the trailing space. The child's line adds its two
    // cases, 30 + 20 = 50, leaving out the 45 still with the primary.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("GONE0000\tMissing\t0.00"),
                                  QStringLiteral("SMIJA000\tSmith, Jane A\t50.00"),
                                  QStringLiteral("SMIJO000\tSmith, John \t70.00")}));
    EXPECT_EQ(plain.totalText(), QStringLiteral("$120.00"));
    // With enforcement the 12.50 charge whose Accept Assignment 1 is off is added: 120 + 12.50 =
    // 132.50.
    EXPECT_EQ(guarantorQuickBalance(db(), guarantor, true).totalText(), QStringLiteral("$132.50"));

    // The child is nobody's guarantor: the list is the child's guarantor's.
    const QuickBalance viaChild = guarantorQuickBalance(db(), child, false);
    EXPECT_EQ(viaChild.guarantor, guarantor);
    EXPECT_EQ(viaChild.totalText(), QStringLiteral("$120.00"));

    addPatient(QStringLiteral("NOCASE00"), QStringLiteral("Lone"), QStringLiteral("Ann"));
    const QuickBalance noCases = guarantorQuickBalance(db(), QStringLiteral("NOCASE00"), false);
    // A patient with no cases gets a message and no total, so totalText is empty.
    EXPECT_EQ(noCases.message, QStringLiteral("There are no cases for this patient"));
    EXPECT_FALSE(noCases.total.has_value());
    EXPECT_TRUE(noCases.totalText().isEmpty());

    addPatient(QStringLiteral("NOGUAR00"), QStringLiteral("Lone"), QStringLiteral("Bob"));
    // A case with an empty Guarantor does not make the patient a guarantor.
    addCase(QStringLiteral("NOGUAR00"), {{"Guarantor", ""}});
    EXPECT_EQ(guarantorQuickBalance(db(), QStringLiteral("NOGUAR00"), false).message,
              QStringLiteral("This is not a guarantor's account."));
}

TEST_P(BalancesTest, PatientBalanceFieldsAfterASave)
{
    dueCharge(guarantor, ownCase, 100.0, {{"Guarantor Amount Paid", -20.0}});
    addPayment(guarantor, ownCase, QStringLiteral("J"), -5.0, QStringLiteral("G"), {{"Date From", QDate(2026, 3, 1)}});
    addPayment(guarantor, ownCase, QStringLiteral("I"), -50.0, QStringLiteral("1"), {{"Date From", QDate(2026, 3, 10)}});
    addPayment(guarantor, ownCase, QStringLiteral("R"), -20.0, QStringLiteral("G"), {{"Date From", QDate(2026, 3, 10)}});
    addPayment(guarantor, ownCase, QStringLiteral("I"), -3.0, QStringLiteral("2"), {{"Date From", QDate(2026, 3, 8)}});
    addPayment(guarantor, ownCase, QStringLiteral("P"), 0.0, QStringLiteral("1"), {{"Date From", QDate(2026, 4, 1)}});
    addPayment(guarantor, ownCase, QStringLiteral("S"), -1.0, QString(), {{"Date From", QDate(2026, 4, 2)}});
    addCharge(child, childCase, 999.0);

    // accountTotal adds the charge and every row: 100 - 5 - 50 - 20 - 3 + 0 - 1 = 21, with the
    // child's 999 left out; patientRemainder is 100 - 20 = 80.
    const PatientBalances b = updatePatientBalances(db(), guarantor, false);
    EXPECT_EQ(b.accountTotal, money("21"));
    EXPECT_EQ(b.patientRemainder, money("80"));
    EXPECT_EQ(b.lastPaymentDate, QDate(2026, 3, 10));   // the later of two rows on the same day
    EXPECT_EQ(b.lastPaymentAmount, money("-20"));
    // The later P and S rows are not payments; the R row is the latest payment and is also the
    // patient's, so both date and amount pairs agree.
    EXPECT_EQ(b.lastPatientPaymentDate, QDate(2026, 3, 10));
    EXPECT_EQ(b.lastPatientPaymentAmount, money("-20"));

    // The same six values are written to the guarantor's KVPAT row.
    const RowData p = patient(guarantor);
    EXPECT_EQ(p.money("Patient Reference Balance"), money("21"));
    EXPECT_EQ(p.money("Patient_Remainder_Balance"), money("80"));
    EXPECT_EQ(p.date("Date of Last Payment"), QDate(2026, 3, 10));
    EXPECT_EQ(p.money("Last Payment Amount"), money("-20"));
    EXPECT_EQ(p.date("Last Patient Payment Date"), QDate(2026, 3, 10));
    EXPECT_EQ(p.money("Last Patient Payment Amount"), money("-20"));

    // Without payments the dates become empty.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN WHERE [Transaction Type] <> 'A'"));
    updatePatientBalances(db(), guarantor, false);
    const RowData after = patient(guarantor);
    EXPECT_FALSE(after.date("Date of Last Payment").isValid());
    EXPECT_FALSE(after.date("Last Patient Payment Date").isValid());
    EXPECT_EQ(after.money("Patient Reference Balance"), money("100"));
}

// The entry window holds the patient row locked while the chart is open; the update goes through
// that lock, and anybody else is refused without writing anything.
TEST_P(BalancesTest, PatientUpdateUsesTheWindowsLock)
{
    dueCharge(guarantor, ownCase, 40.0);
    // The window's LockOwner takes the guarantor's KVPAT row lock through its own TcpTable.
    LockOwner window{QStringLiteral("Transaction Entry")};
    TcpTable held(db());
    held.setTableName(QStringLiteral("KVPAT"));
    held.setIndexName(QStringLiteral("PRIMARY"));
    held.setLockOwner(&window);
    held.open();
    ASSERT_TRUE(held.findKey({guarantor}));
    ASSERT_EQ(held.lockRecord(), LockResult::Acquired);

    LockOwner someoneElse{QStringLiteral("Statement Management")};
    // Another owner is refused with DataError, and the remainder keeps its old 0.
    EXPECT_THROW(updatePatientBalances(db(), guarantor, false, &someoneElse), DataError);
    EXPECT_EQ(patient(guarantor).money("Patient_Remainder_Balance"), money("0"));

    // Passing the window's owner lets the update write through the held lock, storing the 40 owed.
    updatePatientBalances(db(), guarantor, false, &window);
    EXPECT_EQ(patient(guarantor).money("Patient_Remainder_Balance"), money("40"));
    EXPECT_EQ(RecordLocks::holder(db(), QStringLiteral("KVPAT"), held.recNo()), &window);   // still held
    held.unlockRecord();
}

// Instantiates the parameterized BalancesTest suite so its TEST_P cases run.
TM_ENGINE_TEST_SUITE(BalancesTest);

} // namespace
