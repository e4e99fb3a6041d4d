/*
 * Tests DepositEntry on each engine. An entry is built on the session; payor type, method, codes,
 * chart or carrier and amount are set; then save(), load() or the static remove() is called.
 * Results are checked on the record, the KVDEP row, and the related patient and transaction rows.
 * Setters and save return an optional refusal that carries a message and the Field to focus. An
 * empty optional means success, so ASSERT_FALSE marks a call that must pass. Questions and
 * warnings are queued on boxes before the call that raises them and checked with verify().
 */
#include "DepositEntry.h"

#include "Balances.h"
#include "DepositFixture.h"
#include "DepositService.h"
#include "TcpTable.h"
#include "RowQueries.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using Field = DepositEntry::Field;

// Fixture whose helper builds a patient deposit for the fixture's chart, with 50.00 and the given
// method and payment code.
class DepositEntryTest : public DepositTest
{
protected:
    // A patient check deposit ready to save but for what a case changes.
    DepositEntry patientDeposit(const QString& method, const QString& paymentCode)
    {
        DepositEntry e(*session);
        e.setPayorType(DepositEntry::Patient);
        e.setPaymentMethod(method);
        EXPECT_FALSE(e.setChart(chart));
        EXPECT_FALSE(e.setPaymentAmount(QStringLiteral("50.00")));
        // The codes are set last: choosing the payor type and method fills in the practice's codes
        // for them, which would overwrite an earlier choice.
        e.setCode(Field::PaymentCode, paymentCode);
        e.setCode(Field::CopaymentCode, QString());
        return e;
    }
};

TEST_P(DepositEntryTest, ANewDepositHasItsDefaultsAndSavesWithItsPaymentUnapplied)
{
    DepositEntry e(*session);
    EXPECT_EQ(e.caption(), QStringLiteral("Deposit: (new)"));
    EXPECT_EQ(e.record().text("Payor Type"), QStringLiteral("Insurance"));
    EXPECT_EQ(e.record().text("Payment Method"), QStringLiteral("Check"));
    EXPECT_EQ(e.record().text("Deposit Code"), QStringLiteral("A"));
    EXPECT_FALSE(e.record().flag("Copay"));
    EXPECT_EQ(e.record().date("Deposit Date"), QDate(2026, 12, 10));   // the program date

    // A lower-case carrier code is accepted, and the carrier's default codes fill the code fields.
    ASSERT_FALSE(e.setCarrier(QStringLiteral("med")));
    EXPECT_EQ(e.record().text("Payment Code"), QStringLiteral("INSPAY"));   // the carrier's defaults
    EXPECT_EQ(e.record().text("Adjustment Code"), QStringLiteral("INSADJ"));
    EXPECT_EQ(e.record().text("Withhold Code"), QStringLiteral("WH"));
    EXPECT_EQ(e.record().text("Deductible Code"), QStringLiteral("DED"));
    EXPECT_EQ(e.record().text("Take Back Code"), QStringLiteral("TB"));
    ASSERT_FALSE(e.setPaymentAmount(QStringLiteral("1250.50")));
    e.setCheckNumber(QStringLiteral("7788"));
    ASSERT_FALSE(e.save());

    const RowData saved = depositRow(e.entryNumber());
    // "1250.50" is stored as 125050 cents. A new deposit's unapplied amount starts equal to its
    // payment.
    EXPECT_EQ(saved.money("Payment Amount"), Currency::fromCents(125050));
    EXPECT_EQ(saved.money("Unapplied Amount"), Currency::fromCents(125050));
    EXPECT_EQ(saved.text("Payor Name"), QStringLiteral("Medicare"));
    EXPECT_EQ(saved.text("User Code"), QStringLiteral("CLERK"));
    EXPECT_EQ(saved.date("Date Created"), clock.today());
    // After saving, the caption shows the payor name taken from the carrier instead of "(new)".
    EXPECT_EQ(e.caption(), QStringLiteral("Deposit: Medicare"));
    boxes.verify();
}

// Each save check in its order, with the field that takes the focus; nothing is written.
TEST_P(DepositEntryTest, SaveRefusalsComeInOrderWithTheirFieldAndWriteNothing)
{
    struct Case {
        const char* what;
        const char* payor;
        const char* method;
        const char* paymentCode;
        const char* payorCode;   // chart, carrier or attorney
        QString message;
        Field field;
    };
    // Order trace. In the first case, a patient check with code PAYM is refused for its type (M
    // does not fit Check) before the missing chart is noticed. PAYN fits Check, so that case
    // reaches the missing chart. The last case has a valid carrier, so the unknown code itself is
    // named.
    const Case cases[] = {
        {"type before a missing payor", "Patient", "Check", "PAYM", "", DepositEntry::TypeMismatchText, Field::PaymentCode},
        {"no payment code", "Patient", "Check", "", "SMIJO000", DepositEntry::NeedPaymentCodeText, Field::PaymentCode},
        {"no chart", "Patient", "Check", "PAYN", "", DepositEntry::NeedChartText, Field::ChartNumber},
        {"no carrier", "Insurance", "Check", "PAYI", "", DepositEntry::NeedCarrierText, Field::InsuranceCode},
        {"no attorney", "Attorney", "Check", "PAYN", "", DepositEntry::NeedAttorneyText, Field::AttorneyCode},
        {"unknown payment code", "Insurance", "Check", "NOSUCH", "MED", QStringLiteral("Procedure code NOSUCH does not exist."),
         Field::PaymentCode},
    };
    for (const Case& k : cases) {
        DepositEntry e(*session);
        e.setPayorType(QString::fromLatin1(k.payor));
        e.setPaymentMethod(QString::fromLatin1(k.method));
        e.setCode(Field::PaymentCode, QString::fromLatin1(k.paymentCode));
        const QString payor = QString::fromLatin1(k.payorCode);
        // Setting the chart or carrier can fill in default codes, so the case's payment code is
        // put back afterwards.
        if (!payor.isEmpty()) {
            if (e.record().text("Payor Type") == u"Patient")
                ASSERT_FALSE(e.setChart(payor)) << k.what;
            else
                ASSERT_FALSE(e.setCarrier(payor)) << k.what;
            e.setCode(Field::PaymentCode, QString::fromLatin1(k.paymentCode));
        }
        const auto refusal = e.save();
        ASSERT_TRUE(refusal) << k.what;
        EXPECT_EQ(refusal->message, k.message) << k.what;
        EXPECT_EQ(refusal->field, k.field) << k.what;
    }
    // No case wrote a row, even where the refusal came late in the checks.
    EXPECT_EQ(count(QStringLiteral("KVDEP")), 0);
    boxes.verify();
}

// Which payment code types each method takes; Q is a patient payment for every method and
// Electronic takes every type.
TEST_P(DepositEntryTest, ThePaymentCodeTypeMustFitTheMethod)
{
    // Each method lists the code types it refuses; Electronic refuses none.
    const struct {
        const char* method;
        const char* refused;
    } methods[] = {
        {"Check", "JLMO"}, {"Cash", "KLNO"}, {"Credit Card", "JKMN"}, {"Electronic", ""},
    };
    for (const auto& m : methods) {
        const QString method = QString::fromLatin1(m.method);
        // Each payment code is PAY plus its type letter. With Cash refusing K, L, N and O, only
        // PAYJ, PAYM and PAYQ save, which matches the Cash pick list below.
        for (const char* type : {"J", "K", "L", "M", "N", "O", "Q"}) {
            DepositEntry e = patientDeposit(method, QStringLiteral("PAY") + QString::fromLatin1(type));
            const bool refused = QString::fromLatin1(m.refused).contains(QString::fromLatin1(type));
            const auto refusal = e.save();
            EXPECT_EQ(bool(refusal), refused) << m.method << " " << type;
            if (refusal) {
                EXPECT_EQ(refusal->message, DepositEntry::TypeMismatchText);
                EXPECT_EQ(refusal->field, Field::PaymentCode);
            }
        }
    }
    // The pick lists offer only what fits.
    EXPECT_EQ(DepositEntry::paymentCodeTypes(DepositEntry::Patient, DepositEntry::Cash),
              (QStringList{QStringLiteral("J"), QStringLiteral("M"), QStringLiteral("Q")}));
    // An insurance payor paying cash is offered only type I.
    EXPECT_EQ(DepositEntry::paymentCodeTypes(DepositEntry::Insurance, DepositEntry::Cash), QStringList{QStringLiteral("I")});
    boxes.verify();
}

TEST_P(DepositEntryTest, ChangingThePaymentMovesTheUnappliedAmountByTheDifference)
{
    // A payment of 100.00 with 40.00 left unapplied, so 60.00 has already been applied.
    const std::int64_t id = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    DepositEntry e(*session);
    ASSERT_TRUE(e.load(id));
    // Raising the payment by 20.00 lifts the unapplied amount by the same 20.00, from 40.00 to
    // 60.00.
    ASSERT_FALSE(e.setPaymentAmount(QStringLiteral("120.00")));
    EXPECT_EQ(e.record().money("Unapplied Amount"), Currency::fromUnits(60));   // shown on leaving the field
    // Meanwhile another workstation applied 10.00 more of it: the save keeps that.
    ASSERT_EQ(TcpQuery::exec(db(), QStringLiteral("UPDATE KVDEP SET [Unapplied Amount] = 30 WHERE [Entry Number] = ?"), {id}), 1);
    // The save adds the 20.00 difference to the stored 30.00, giving 50.00. It does not write the
    // 60.00 shown, so the other workstation's 10.00 is kept.
    ASSERT_FALSE(e.save());
    EXPECT_EQ(depositRow(id).money("Unapplied Amount"), Currency::fromUnits(50));
    EXPECT_EQ(depositRow(id).money("Payment Amount"), Currency::fromUnits(120));

    // A capitation deposit saves without a payment code and its unapplied amount is never set.
    DepositEntry cap(*session);
    // A capitation deposit needs no payment code; after saving, its unapplied amount is still the
    // zero value.
    cap.setPayorType(DepositEntry::Capitation);
    ASSERT_FALSE(cap.setCarrier(QStringLiteral("BCB")));
    cap.setCode(Field::PaymentCode, QString());
    ASSERT_FALSE(cap.setPaymentAmount(QStringLiteral("500")));
    ASSERT_FALSE(cap.save());
    EXPECT_EQ(depositRow(cap.entryNumber()).money("Unapplied Amount"), Currency());
    boxes.verify();
}

TEST_P(DepositEntryTest, BadInputIsRefusedAtItsFieldAndChangesNothing)
{
    // Every setter runs against this one entry when the array is built, so the checks below also
    // prove that no refusal left a value behind.
    DepositEntry e(*session);
    struct Case {
        const char* what;
        std::optional<DepositEntry::Refusal> refusal;
        Field field;
    };
    const Case cases[] = {
        {"letters", e.setPaymentAmount(QStringLiteral("12a.00")), Field::PaymentAmount},
        {"two points", e.setPaymentAmount(QStringLiteral("12.00.5")), Field::PaymentAmount},
        {"a sign", e.setPaymentAmount(QStringLiteral("-12")), Field::PaymentAmount},
        {"fifteen characters", e.setPaymentAmount(QStringLiteral("123456789012.50")), Field::PaymentAmount},
        {"no such day", e.setDepositDate(QStringLiteral("2/30/2026")), Field::DepositDate},
        {"no such chart", e.setChart(QStringLiteral("NOONE000")), Field::ChartNumber},
        {"no such carrier", e.setCarrier(QStringLiteral("ZZZ")), Field::InsuranceCode},
        {"inactive carrier", e.setCarrier(QStringLiteral("OLD")), Field::InsuranceCode},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(k.refusal) << k.what;
        EXPECT_EQ(k.refusal->field, k.field) << k.what;
        EXPECT_FALSE(k.refusal->message.isEmpty()) << k.what;
    }
    // Index 7 is the inactive-carrier case, which has its own message text.
    EXPECT_EQ(cases[7].refusal->message, DepositEntry::InactiveCarrierText);
    EXPECT_EQ(e.record().money("Payment Amount"), Currency());
    EXPECT_EQ(e.record().date("Deposit Date"), QDate(2026, 12, 10));
    EXPECT_TRUE(e.record().isBlank("Insurance Code"));
    // Fourteen characters are accepted, while the fifteen-character amount above was refused.
    EXPECT_FALSE(e.setPaymentAmount(QStringLiteral("12345678901.50")));   // fourteen is the limit
    EXPECT_EQ(count(QStringLiteral("KVDEP")), 0);
    boxes.verify();
}

TEST_P(DepositEntryTest, AnotherCarrierOnASavedDepositAsksBeforeChangingItsCodes)
{
    // The loaded deposit carries INSPAY, the MED default, as its payment code.
    const std::int64_t id = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 100.0}});
    DepositEntry e(*session);
    ASSERT_TRUE(e.load(id));
    // Answering No changes the carrier but keeps INSPAY.
    boxes.expectAsk(DepositEntry::DefaultCodesQuestion, MessageBoxes::No);
    ASSERT_FALSE(e.setCarrier(QStringLiteral("BCB")));
    EXPECT_EQ(e.record().text("Payment Code"), QStringLiteral("INSPAY"));
    // MED's default code equals the deposit's current code, so nothing is asked.
    ASSERT_FALSE(e.setCarrier(QStringLiteral("MED")));   // its default is the deposit's code: no question
    boxes.expectAsk(DepositEntry::DefaultCodesQuestion, MessageBoxes::Yes);
    ASSERT_FALSE(e.setCarrier(QStringLiteral("BCB")));
    EXPECT_EQ(e.record().text("Payment Code"), QStringLiteral("BCPAY"));
    boxes.verify();

    // A patient payor takes the practice's codes for the method.
    DepositEntry p(*session);
    p.setPayorType(DepositEntry::Patient);
    EXPECT_EQ(p.record().text("Payment Code"), QStringLiteral("CHK"));
    EXPECT_EQ(p.record().text("Copayment_Code"), QStringLiteral("CHKCO"));
    EXPECT_EQ(p.record().text("Adjustment Code"), QStringLiteral("WO"));
    p.setPaymentMethod(DepositEntry::Cash);
    EXPECT_EQ(p.record().text("Payment Code"), QStringLiteral("CASH"));
}

TEST_P(DepositEntryTest, DeletingAsksFirstAndLeavesThePaymentsWithoutTheirDeposit)
{
    const std::int64_t id = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0);
    const std::int64_t payment = addPayment(chart, caseNumber, QStringLiteral("I"), -60.0, QStringLiteral("1"), {{"Deposit ID", id}});
    insert(QStringLiteral("KVPAX"), row({{"Payment Reference", payment}, {"Charge Reference", charge}, {"Payment Amount", -60.0},
                                         {"Who Paid", "1"}, {"Deposit ID", id}}));

    // Answering No leaves the deposit in place, and remove returns false.
    boxes.expectAsk(DepositEntry::DeleteQuestion, MessageBoxes::No);
    EXPECT_FALSE(DepositEntry::remove(*session, id));
    EXPECT_EQ(count(QStringLiteral("KVDEP")), 1);

    boxes.expectAsk(DepositEntry::DeleteQuestion, MessageBoxes::Yes);
    // Deleting keeps the payment and its KVPAX row. Only the payment's Deposit ID is reset to 0.
    EXPECT_TRUE(DepositEntry::remove(*session, id));
    EXPECT_EQ(count(QStringLiteral("KVDEP")), 0);
    EXPECT_EQ(transaction(payment).money("Amount"), Currency::fromUnits(-60));   // the payment stays
    EXPECT_EQ(transaction(payment).integer("Deposit ID"), 0);
    EXPECT_EQ(count(QStringLiteral("KVPAX")), 1);
    boxes.verify();
}

// A patient's deposit is the patient's last payment from the day it comes in (with the sign of a
// payment), until a later payment is posted; deleting it gives the field back to the payments. The
// practice check agrees throughout.
TEST_P(DepositEntryTest, APatientDepositIsThePatientsLastPayment)
{
    // A posted payment of 20.00 on 3/10 is the patient's last payment before the deposit arrives.
    addPayment(chart, caseNumber, QStringLiteral("M"), -20.0, QStringLiteral("G"), {{"Date From", QDate(2026, 3, 10)}});
    Balances::updatePatientBalances(db(), chart, false);
    DepositEntry e = patientDeposit(DepositEntry::Check, QStringLiteral("CHK"));
    ASSERT_FALSE(e.save());
    // The 50.00 deposit becomes the last patient payment, dated on the deposit date and signed as
    // a payment (-50). Date of Last Payment still shows the posted 3/10 payment.
    EXPECT_EQ(patient(chart).date("Last Patient Payment Date"), QDate(2026, 12, 10));
    EXPECT_EQ(patient(chart).money("Last Patient Payment Amount"), Currency::fromUnits(-50));
    EXPECT_EQ(patient(chart).date("Date of Last Payment"), QDate(2026, 3, 10));   // posted payments only
    EXPECT_EQ(breaches(), QStringList());

    // An insurance deposit is no patient payment.
    DepositEntry insurance(*session);
    ASSERT_FALSE(insurance.setCarrier(QStringLiteral("MED")));
    ASSERT_FALSE(insurance.setPaymentAmount(QStringLiteral("500")));
    ASSERT_FALSE(insurance.save());
    // The insurance deposit leaves the patient's last payment at -50.
    EXPECT_EQ(patient(chart).money("Last Patient Payment Amount"), Currency::fromUnits(-50));

    boxes.expectAsk(DepositEntry::DeleteQuestion, MessageBoxes::Yes);
    ASSERT_TRUE(DepositEntry::remove(*session, e.entryNumber()));
    // Deleting the deposit restores the posted payment: 3/10 and -20.
    EXPECT_EQ(patient(chart).date("Last Patient Payment Date"), QDate(2026, 3, 10));
    EXPECT_EQ(patient(chart).money("Last Patient Payment Amount"), Currency::fromUnits(-20));
    EXPECT_EQ(breaches(), QStringList());
    boxes.verify();
}

// A new check number reaches the deposit's transactions; one that another workstation holds is
// skipped with its message and the rest are changed.
TEST_P(DepositEntryTest, ACheckNumberSkipsATransactionHeldElsewhere)
{
    const std::int64_t id = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    const std::int64_t free = addPayment(chart, caseNumber, QStringLiteral("I"), -30.0, QStringLiteral("1"), {{"Deposit ID", id}});
    const std::int64_t held = addPayment(chart, caseNumber, QStringLiteral("I"), -30.0, QStringLiteral("1"), {{"Deposit ID", id}});
    auto other = workstation();
    // Another workstation locks one of the deposit's two payments.
    const auto lock = holdRecord(*other->db, QStringLiteral("KVTRN"), held);

    DepositEntry e(*session);
    e.load(id);
    e.setCheckNumber(QStringLiteral("8800"));
    // The locked payment raises one warning, but the save itself still succeeds.
    boxes.expectWarning(Deposits::LockedTransactionText);
    ASSERT_FALSE(e.save());
    EXPECT_EQ(depositRow(id).text("Check Number"), QStringLiteral("8800"));
    EXPECT_EQ(transaction(free).text("Check Number"), QStringLiteral("8800"));
    // The free payment and the deposit take the new number; the locked payment keeps its old one.
    EXPECT_NE(transaction(held).text("Check Number"), QStringLiteral("8800"));
    boxes.verify();
}

// Runs each TEST_P above once for every engine the suite macro supplies.
TM_ENGINE_TEST_SUITE(DepositEntryTest);

} // namespace
