/*
 * Tests the posting rules in two parts. The first covers pure functions: choosing the fee column,
 * multiplying units and rounding to cents, the signs a payment grid stores, and copay settlement.
 * The second covers code defaults, tax lines and options, read against a practice database that
 * the posting fixture builds and that runs once per engine. CodeDefaultsTest sets up one patient,
 * a case with three carriers and a copay, and code 99213 with two fee columns and allowed amounts;
 * newLine then gives a charge line with a typed modifier. TaxTest adds a tax code and a taxable
 * code, and every message is scripted on a ScriptedMessageBoxes before the call that shows it.
 */
#include "PostingFixture.h"
#include "PostingRules.h"
#include "ScriptedMessageBoxes.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using namespace Posting;

Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

// Sets only the units-times-amount switch; every other option keeps its default.
PostingOptions multiply(bool on)
{
    PostingOptions o;
    o.multiplyUnitsTimesAmount = on;
    return o;
}

TEST(Fee, PriceCodeChoosesTheFeeColumn)
{
    // Amount A through Amount Z hold 10, 20 and so on up to 260, so the fee shows which column was
    // read, e.g. C gives 30.
    RowData code;
    for (char c = 'A'; c <= 'Z'; ++c)
        code.set(QStringLiteral("Amount ") + QChar(c), double(c - 'A' + 1) * 10.0);

    struct Case {
        const char* priceCode;
        const char* indicator;
        const char* fee;
    };
    // A blank or single-space price code falls back to A. A code with no Amount column keeps its
    // indicator and prices at 0.
    for (const Case& k : {Case{"", "A", "10"}, Case{" ", "A", "10"}, Case{"A", "A", "10"}, Case{"C", "C", "30"},
                          Case{"Z", "Z", "260"}, Case{"1", "1", "0"}, Case{"*", "*", "0"}}) {
        const Fee f = fee(code, QString::fromLatin1(k.priceCode));
        EXPECT_EQ(f.priceIndicator, QString::fromLatin1(k.indicator)) << "'" << k.priceCode << "'";
        EXPECT_EQ(f.amount, money(k.fee)) << "'" << k.priceCode << "'";
    }
}

Factor units(const char* text) { return Factor::parse(QString::fromLatin1(text)).value(); }

TEST(LineAmount, UnitsMultiplyOnlyWithTheOptionAndOnlyCharges)
{
    const Factor three = Factor::fromInt(3);
    // Only with the option do 3 units turn 50 into 150, for type F as for A. On the payment grid
    // the amount is not multiplied but takes the payment's negative sign.
    EXPECT_EQ(lineAmount(money("50"), three, u"A", false, Grid::Charge, multiply(false)), money("50"));
    EXPECT_EQ(lineAmount(money("50"), three, u"A", false, Grid::Charge, multiply(true)), money("150"));
    EXPECT_EQ(lineAmount(money("50"), three, u"F", false, Grid::Charge, multiply(true)), money("150"));
    EXPECT_EQ(lineAmount(money("50"), three, u"M", false, Grid::Payment, multiply(true)), money("-50"));
    // unitAmount works back from a line amount to one unit's price, 150 / 3 = 50. It leaves the
    // amount as it is when the option is off or there are no units.
    EXPECT_EQ(unitAmount(money("150"), three, multiply(true)), money("50"));
    EXPECT_EQ(unitAmount(money("150"), three, multiply(false)), money("150"));
    EXPECT_EQ(unitAmount(money("150"), Factor(), multiply(true)), money("150"));
    // Fractional units and the money rule: a positive half cent goes up, just under it goes down
    // (15.03 x 0.333 = 5.00499, which a four-decimal intermediate used to take to 5.01).
    EXPECT_EQ(lineAmount(money("10.01"), units("1.5"), u"A", false, Grid::Charge, multiply(true)), money("15.02"));
    EXPECT_EQ(lineAmount(money("15.03"), units("0.333"), u"A", false, Grid::Charge, multiply(true)), money("5.00"));
    // Division rounds to cents as well: 100 / 3 gives 33.33.
    EXPECT_EQ(unitAmount(money("100"), three, multiply(true)), money("33.33"));
    EXPECT_EQ(unitAmount(money("5.00"), units("0.333"), multiply(true)), money("15.02"));   // 15.015015...
}

TEST(LineAmount, PaymentGridSigns)
{
    struct Case {
        const char* typed;
        const char* type;
        bool adjustmentNegative;
        const char* stored;
    };
    // typedPaymentAmount takes the typed figure, the line's type and whether the code makes
    // adjustments negative, and returns the value to store.
    const Case cases[] = {
        {"25", "M", false, "-25"},       // a payment is stored negative
        {"-25", "N", false, "-25"},
        {"0", "I", false, "0"},
        {"25", "Q", false, "-25"},       // letters without a text are payments too
        {"-25", "V", false, "25"},       // a take-back is always positive
        {"25", "V", true, "25"},
        {"10", "S", false, "10"},        // an adjustment keeps the sign typed...
        {"-10", "S", false, "-10"},
        {"10", "T", true, "-10"},        // ...unless its code makes it negative
        {"40", "P", false, "0"},         // a deductible is always 0
        {"10.005", "M", false, "-10"},   // a negative half cent rounds to even
        {"10.015", "M", false, "-10.02"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(typedPaymentAmount(money(k.typed), QString::fromLatin1(k.type), k.adjustmentNegative), money(k.stored))
            << k.typed << " " << k.type;
    // Through lineAmount on the payment grid the same rules hold: a take-back stays 25 even with
    // the negative flag set, and a deductible becomes 0.
    EXPECT_EQ(lineAmount(money("25"), Factor::fromInt(1), u"V", true, Grid::Payment, multiply(false)), money("25"));
    EXPECT_EQ(lineAmount(money("25"), Factor::fromInt(1), u"P", false, Grid::Payment, multiply(false)), money("0"));
    // An unapplied -40 on a -100 line means -60 is applied. Changing the line to -120 keeps that
    // -60 applied, leaving -120 - (-60) = -60 unapplied.
    EXPECT_EQ(unappliedAfterAmountChange(money("-40"), money("-100"), money("-120")), money("-60"));
}

TEST(Copay, SettledByRemainderOrByTheCopayPaid)
{
    auto charge = [](bool required, const char* amount, const char* paid, const char* expected, const char* copayPaid) {
        RowData r;
        r.set(QStringLiteral("Copayment_Required"), required);
        r.set(QStringLiteral("Amount"), money(amount));
        r.set(QStringLiteral("Guarantor Amount Paid"), money(paid));
        r.set(QStringLiteral("Copayment_Expected_Amount"), money(expected));
        r.set(QStringLiteral("Copayment_Amount_Paid"), money(copayPaid));
        return r;
    };
    // A charge that does not require a copay is not settled here, even when paid in full. A
    // required copay is settled once the charge has no remainder, 100 - 100 = 0, or once the copay
    // paid reaches the expected 20; 25 counts too.
    EXPECT_FALSE(copaySettled(charge(false, "100", "-100", "20", "-20")));
    EXPECT_FALSE(copaySettled(charge(true, "100", "-10", "20", "-10")));
    EXPECT_TRUE(copaySettled(charge(true, "100", "-100", "20", "0")));
    EXPECT_TRUE(copaySettled(charge(true, "100", "-20", "20", "-20")));
    EXPECT_TRUE(copaySettled(charge(true, "100", "0", "20", "-25")));
}

// ---- code defaults against a practice

class CodeDefaultsTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
        // The case fills the second and third carrier slots and sets a copay of 20, on top of the
        // fixture's default case.
        caseNumber = addCase(QStringLiteral("SMIJO000"), {{"Insurance Carrier #2", "BLU"},
                                                          {"Insurance Carrier #3", "AET"},
                                                          {"Copayment Amount", 20.0}});
        // Code 99213 has a blank type, fees of 80 in A and 95 in B, two default units and two
        // default modifiers, and requires a copay.
        addCode(QStringLiteral("99213"), {{"Type", ""},
                                          {"Amount A", 80.0},
                                          {"Amount B", 95.0},
                                          {"Default Units", 2},
                                          {"Insurance Category", "B"},
                                          {"Type of Service", "1"},
                                          {"Revenue Code", "0510"},
                                          {"Default Modifier 1", "25"},
                                          {"Default Modifier 2", "59"},
                                          {"Default Place Service 1", ""},
                                          {"Require_Copayment", true}});
        // Both rows use modifiers 2659: the first carrier's allowed 61.5 is covered, the second's
        // 70 is marked non-covered, and the third carrier has no row.
        addAllowed(QStringLiteral("MED"), QStringLiteral("99213"), QStringLiteral("2659"), 61.5);
        addAllowed(QStringLiteral("BLU"), QStringLiteral("99213"), QStringLiteral("2659"), 70.0, true);
        // Place of service 11 and unit multiplication, so the code's 2 units of 80 price at 160.
        options.defaultLocationCode = QStringLiteral("11");
        options.multiplyUnitsTimesAmount = true;
        cas = caseRow(caseNumber);
    }

    // A new line with 1 unit, modifier 1 typed as 26 and nothing paid toward a copay, so tests can
    // see which fields a code fills and which it keeps.
    RowData newLine(QDate from = QDate(2026, 3, 2))
    {
        RowData r;
        r.set(QStringLiteral("Chart Number"), QStringLiteral("SMIJO000"));
        r.set(QStringLiteral("Case Number"), caseNumber);
        r.set(QStringLiteral("Date From"), from);
        r.set(QStringLiteral("Units"), 1.0);
        r.set(QStringLiteral("Modifier 1"), QStringLiteral("26"));
        r.set(QStringLiteral("Copayment_Amount_Paid"), Currency());
        return r;
    }

    std::int64_t caseNumber = 0;
    RowData cas;
    PostingOptions options;
    GlobalPeriod held;
};

TEST_P(CodeDefaultsTest, ChargeCodeFillsTheLineInOrder)
{
    RowData line = newLine();
    ChargeContext ctx{cas, options, held, true};
    ASSERT_TRUE(applyChargeCode(db(), line, QStringLiteral("99213"), ctx));

    EXPECT_EQ(line.text("Transaction Type"), QStringLiteral("A"));   // blank code type
    // The code's default of 2 units replaces the line's 1.
    EXPECT_EQ(line.number("Units"), 2.0);
    EXPECT_EQ(line.text("Procedure Description"), QStringLiteral("Code 99213"));
    EXPECT_EQ(line.text("Insurance Category"), QStringLiteral("B"));
    EXPECT_EQ(line.text("Type of Service"), QStringLiteral("1"));
    EXPECT_EQ(line.text("Revenue_Code"), QStringLiteral("0510"));
    EXPECT_EQ(line.text("Modifier 1"), QStringLiteral("26"));        // typed, kept
    EXPECT_EQ(line.text("Modifier 2"), QStringLiteral("59"));
    EXPECT_EQ(line.text("Place of Service"), QStringLiteral("11"));   // the option, the code has none
    EXPECT_EQ(line.text("Price Indicator"), QStringLiteral("A"));
    EXPECT_EQ(line.money("Amount"), money("160"));                    // 2 units of 80.00
    // Allowed amount and coverage by carrier, procedure and "2659".
    EXPECT_EQ(line.money("Allowed Amount"), money("61.5"));
    EXPECT_FALSE(line.flag("Primary_UB_Not_Covered"));
    EXPECT_TRUE(line.flag("Secondary_UB_Not_Covered"));
    EXPECT_FALSE(line.flag("Tertiary_UB_Not_Covered"));
    // The code requires a copay, and the case's 20 becomes the expected amount.
    EXPECT_TRUE(line.flag("Copayment_Required"));
    EXPECT_EQ(line.money("Copayment_Expected_Amount"), money("20"));
}

TEST_P(CodeDefaultsTest, UnknownCodeLeavesTheLineAlone)
{
    RowData line = newLine();
    const RowData before = line;
    ChargeContext ctx{cas, options, held, true};
    // Both code appliers return false for an unknown code and leave every column untouched,
    // including the type.
    EXPECT_FALSE(applyChargeCode(db(), line, QStringLiteral("NOSUCH"), ctx));
    EXPECT_EQ(line.columns(), before.columns());
    EXPECT_FALSE(line.has("Transaction Type"));
    PaymentContext pctx{cas, options, true};
    EXPECT_FALSE(applyPaymentCode(db(), line, QStringLiteral("NOSUCH"), pctx));
    EXPECT_FALSE(line.has("Transaction Type"));
}

TEST_P(CodeDefaultsTest, BlankCasePriceCodeBecomesAAndIsPosted)
{
    // A second case with its price code blanked through the `more` override.
    const std::int64_t other = addCase(QStringLiteral("SMIJO000"), {{"Price Code", ""}});
    RowData c2 = caseRow(other);
    ASSERT_TRUE(c2.isBlank("Price Code"));
    RowData line = newLine();
    line.set(QStringLiteral("Case Number"), other);
    ChargeContext ctx{c2, options, held, true};
    ASSERT_TRUE(applyChargeCode(db(), line, QStringLiteral("99213"), ctx));
    // The blank price code becomes A both in the case RowData passed in the context and in the
    // stored case that caseRow reads back.
    EXPECT_EQ(c2.text("Price Code"), QStringLiteral("A"));
    EXPECT_EQ(caseRow(other).text("Price Code"), QStringLiteral("A"));
    EXPECT_EQ(line.money("Amount"), money("160"));

    // A case priced from schedule B.
    RowData c3 = caseRow(addCase(QStringLiteral("SMIJO000"), {{"Price Code", "B"}}));
    RowData line3 = newLine();
    ChargeContext ctx3{c3, options, held, true};
    applyChargeCode(db(), line3, QStringLiteral("99213"), ctx3);
    // Schedule B's 95 at 2 units gives 190.
    EXPECT_EQ(line3.text("Price Indicator"), QStringLiteral("B"));
    EXPECT_EQ(line3.money("Amount"), money("190"));
}

TEST_P(CodeDefaultsTest, AllowedAmountWithoutARowOrForACashCase)
{
    // No KVALL row for these modifiers: the allowed amount stays, nothing is non-covered.
    RowData line = newLine();
    line.set(QStringLiteral("Modifier 1"), QStringLiteral("TC"));
    line.set(QStringLiteral("Allowed Amount"), money("12"));
    ChargeContext ctx{cas, options, held, true};
    applyChargeCode(db(), line, QStringLiteral("99213"), ctx);
    // The TC modifier gives a key with no allowed row, so the typed 12 stays and no non-covered
    // flag is set.
    EXPECT_EQ(line.money("Allowed Amount"), money("12"));
    EXPECT_FALSE(line.flag("Secondary_UB_Not_Covered"));

    RowData cash = caseRow(addCase(QStringLiteral("SMIJO000"), {{"Cash Case", true}, {"Insurance Carrier #2", "BLU"}}));
    RowData cashLine = newLine();
    ChargeContext cashCtx{cash, options, held, true};
    applyChargeCode(db(), cashLine, QStringLiteral("99213"), cashCtx);
    // For a cash case the allowed amount is the line's own 160 rather than a table row.
    EXPECT_EQ(cashLine.money("Allowed Amount"), money("160"));
    EXPECT_TRUE(cashLine.flag("Secondary_UB_Not_Covered"));   // coverage still read per carrier
}

TEST_P(CodeDefaultsTest, CopayOfAnEditedLineIsRepricedOnlyWhileNothingWasPaid)
{
    addCode(QStringLiteral("NOCOPAY"), {{"Amount A", 10.0}});
    RowData line = newLine();
    line.set(QStringLiteral("Copayment_Required"), true);
    line.set(QStringLiteral("Copayment_Expected_Amount"), money("20"));
    line.set(QStringLiteral("Copayment_Paid"), true);
    // Nothing was paid toward the copay, so switching to a code without one clears the required
    // flag, the expected amount and the paid flag.
    ChargeContext ctx{cas, options, held, false};
    applyChargeCode(db(), line, QStringLiteral("NOCOPAY"), ctx);
    EXPECT_FALSE(line.flag("Copayment_Required"));
    EXPECT_EQ(line.money("Copayment_Expected_Amount"), money("0"));
    EXPECT_FALSE(line.flag("Copayment_Paid"));

    RowData paid = newLine();
    paid.set(QStringLiteral("Copayment_Required"), true);
    paid.set(QStringLiteral("Copayment_Expected_Amount"), money("20"));
    paid.set(QStringLiteral("Copayment_Amount_Paid"), money("-20"));
    paid.set(QStringLiteral("Copayment_Paid"), true);
    // With -20 already paid toward the copay, the same switch leaves all three copay fields as
    // they were.
    applyChargeCode(db(), paid, QStringLiteral("NOCOPAY"), ctx);
    EXPECT_TRUE(paid.flag("Copayment_Required"));
    EXPECT_EQ(paid.money("Copayment_Expected_Amount"), money("20"));
    EXPECT_TRUE(paid.flag("Copayment_Paid"));
}

TEST_P(CodeDefaultsTest, GlobalSurgicalPeriodMakesFollowUpsFree)
{
    addCode(QStringLiteral("SURG"), {{"Type", "E"}, {"Amount A", 900.0}, {"Global_Period_Days", 90}});
    const QDate surgery(2026, 3, 1);

    RowData op = newLine(surgery);
    // The same ctx, and so the same held period, goes to every later call; pricing the surgery
    // writes its period into it.
    ChargeContext ctx{cas, options, held, true};
    applyChargeCode(db(), op, QStringLiteral("SURG"), ctx);
    EXPECT_EQ(op.money("Amount"), money("900"));   // the surgery day itself is priced
    EXPECT_EQ(held.start, surgery);
    EXPECT_EQ(held.end, surgery.addDays(90));

    struct Case {
        QDate from;
        bool free;
    };
    // Days 1 and 90 after the surgery fall inside the period; day 91 and the day before do not.
    for (const Case& k : {Case{surgery.addDays(1), true}, Case{surgery.addDays(90), true},
                          Case{surgery.addDays(91), false}, Case{surgery.addDays(-1), false}}) {
        RowData visit = newLine(k.from);
        applyChargeCode(db(), visit, QStringLiteral("99213"), ctx);
        if (k.free) {
            EXPECT_EQ(visit.money("Amount"), money("0")) << k.from.toString().toStdString();
            EXPECT_FALSE(visit.flag("Insurance 1 Responsible"));
            EXPECT_FALSE(visit.flag("Guarantor Responsible"));
            EXPECT_TRUE(visit.flag("Guarantor Paid"));
            EXPECT_FALSE(visit.has("Allowed Amount"));   // no allowed-amount lookup either
        } else {
            EXPECT_EQ(visit.money("Amount"), money("160")) << k.from.toString().toStdString();
        }
    }

    // A shorter period later does not shorten the one held.
    addCode(QStringLiteral("MINOR"), {{"Type", "E"}, {"Amount A", 100.0}, {"Global_Period_Days", 10}});
    // A 10-day code five days in would end on day 15, inside the held end of day 90, so the end
    // stays.
    RowData minor = newLine(surgery.addDays(5));
    applyChargeCode(db(), minor, QStringLiteral("MINOR"), ctx);
    EXPECT_EQ(held.end, surgery.addDays(90));
    // ofCase builds the period from the case's two coverage date columns.
    EXPECT_EQ(GlobalPeriod::ofCase(row({{"Global_Coverage_Start_Date", surgery},
                                        {"Global_Coverage_End_Date", surgery.addDays(90)}})).end,
              surgery.addDays(90));
}

TEST_P(CodeDefaultsTest, PaymentCodeDefaults)
{
    addCode(QStringLiteral("INS"), {{"Type", ""}, {"Amount A", 0.0}, {"Description", "Insurance payment"}});
    addCode(QStringLiteral("CASH"), {{"Type", "M"}, {"Amount A", 25.0}, {"Default Place Service 1", "22"}});
    addCode(QStringLiteral("DED"), {{"Type", "P"}, {"Amount A", 50.0}});
    addCode(QStringLiteral("WOFF"), {{"Type", "S"}, {"Amount A", 15.0}, {"Adjustment Amount Negativ", true}});
    PaymentContext ctx{cas, options, true};

    RowData ins;
    ASSERT_TRUE(applyPaymentCode(db(), ins, QStringLiteral("INS"), ctx));
    EXPECT_EQ(ins.text("Transaction Type"), QStringLiteral("I"));
    EXPECT_EQ(ins.text("Who Paid"), QStringLiteral("1"));
    EXPECT_EQ(ins.number("Units"), 1.0);
    EXPECT_EQ(ins.text("Attending Provider"), QStringLiteral("DR1"));
    EXPECT_EQ(ins.text("Place of Service"), QStringLiteral("11"));

    RowData secondary;
    secondary.set(QStringLiteral("Who Paid"), QStringLiteral("2"));
    applyPaymentCode(db(), secondary, QStringLiteral("INS"), ctx);
    // A Who Paid already on the line is kept.
    EXPECT_EQ(secondary.text("Who Paid"), QStringLiteral("2"));

    RowData cash;
    applyPaymentCode(db(), cash, QStringLiteral("CASH"), ctx);
    // Type M answers the guarantor, and the code's 25 is stored negative as both the amount and
    // the unapplied amount; the code's own place 22 takes priority over the option.
    EXPECT_EQ(cash.text("Who Paid"), QStringLiteral("G"));
    EXPECT_EQ(cash.money("Amount"), money("-25"));
    EXPECT_EQ(cash.money("Unapplied Amount"), money("-25"));
    EXPECT_EQ(cash.text("Place of Service"), QStringLiteral("22"));

    RowData typed;
    typed.set(QStringLiteral("Amount"), money("-40"));
    applyPaymentCode(db(), typed, QStringLiteral("CASH"), ctx);
    EXPECT_EQ(typed.money("Amount"), money("-40"));   // an amount already there stays

    RowData ded;
    ded.set(QStringLiteral("Amount"), money("-30"));
    ded.set(QStringLiteral("Unapplied Amount"), money("-30"));
    applyPaymentCode(db(), ded, QStringLiteral("DED"), ctx);
    // A deductible code sets both the amount and the unapplied amount already on the line to 0.
    EXPECT_EQ(ded.money("Amount"), money("0"));
    EXPECT_EQ(ded.money("Unapplied Amount"), money("0"));

    RowData woff;
    applyPaymentCode(db(), woff, QStringLiteral("WOFF"), ctx);
    // The negative-adjustment flag stores the code's 15 as -15, and the adjustment gets no payor.
    EXPECT_EQ(woff.money("Amount"), money("-15"));
    EXPECT_TRUE(woff.isBlank("Who Paid"));
}

// ---- tax line

class TaxTest : public CodeDefaultsTest
{
protected:
    void SetUp() override
    {
        CodeDefaultsTest::SetUp();
        if (IsSkipped())
            return;
        // A type G tax code at rate 7 and a taxable type B code priced 10.05. Multiplication is
        // off, so amounts are not scaled by units.
        addCode(QStringLiteral("TAX"), {{"Type", "G"}, {"Description", "Sales tax"}, {"Tax Rate", 7.0}});
        addCode(QStringLiteral("BRACE"), {{"Type", "B"}, {"Amount A", 10.05}, {"Taxable", true}});
        options.defaultTaxCode = QStringLiteral("TAX");
        options.autoCalculateTax = true;
        options.multiplyUnitsTimesAmount = false;
    }

    // A type B line with a document number and a Date To after its Date From, so a tax line can be
    // seen copying all three.
    RowData charge(const char* amount)
    {
        RowData r = newLine();
        r.set(QStringLiteral("Transaction Type"), QStringLiteral("B"));
        r.set(QStringLiteral("Date To"), QDate(2026, 3, 3));
        r.set(QStringLiteral("Document Number"), QStringLiteral("2603020000"));
        r.set(QStringLiteral("Amount"), money(amount));
        return r;
    }
};

TEST_P(TaxTest, InsertedTaxableChargeGetsATaxLine)
{
    ScriptedMessageBoxes boxes;
    Currency running;
    TaxContext ctx{options, running};
    const RowData brace = code(QStringLiteral("BRACE"));
    // With auto tax on, posting a taxable charge returns a new G line that copies the charge's
    // dates and document number and taxes its amount at 7%. The running total is left untouched.
    const auto tax = afterChargePosted(db(), boxes, charge("10.05"), &brace, true, {}, ctx);
    ASSERT_TRUE(tax.has_value());
    EXPECT_EQ(tax->text("Transaction Type"), QStringLiteral("G"));
    EXPECT_EQ(tax->text("Procedure Code"), QStringLiteral("TAX"));
    EXPECT_EQ(tax->text("Description"), QStringLiteral("Sales tax"));
    EXPECT_EQ(tax->text("Procedure Description"), QStringLiteral("Sales tax"));
    EXPECT_EQ(tax->text("Place of Service"), QStringLiteral("11"));
    EXPECT_EQ(tax->date("Date From"), QDate(2026, 3, 2));
    EXPECT_EQ(tax->date("Date To"), QDate(2026, 3, 3));
    EXPECT_EQ(tax->text("Document Number"), QStringLiteral("2603020000"));
    EXPECT_EQ(tax->money("Amount"), money("0.70"));   // 7 % of 10.05 = 0.7035
    EXPECT_EQ(running, money("0"));

    // A tax line itself, an untaxed code and a zero amount make none.
    RowData tl = charge("5");
    tl.set(QStringLiteral("Transaction Type"), QStringLiteral("G"));
    EXPECT_FALSE(afterChargePosted(db(), boxes, tl, &brace, true, {}, ctx));
    const RowData plain = code(QStringLiteral("99213"));
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("10"), &plain, true, {}, ctx));
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("0"), &brace, true, {}, ctx));
    boxes.verify();
}

TEST_P(TaxTest, RunningTotalAndTheTwoMessages)
{
    options.autoCalculateTax = false;
    ScriptedMessageBoxes boxes;
    Currency running;
    TaxContext ctx{options, running};
    const RowData brace = code(QStringLiteral("BRACE"));
    // With auto tax off no line is made; each taxable amount posted with true is added to the
    // running total instead, 10.05 + 20 = 30.05.
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("10.05"), &brace, true, {}, ctx));
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("20"), &brace, true, {}, ctx));
    EXPECT_EQ(running, money("30.05"));

    boxes.expectInform(QStringLiteral("The amount for this taxable procedure has been changed.\r"
                                      "Update the tax transaction amount if one exists."));
    // Called with false and the old amount 20, only the difference 25 - 20 = 5 is added and the
    // change notice is shown. The same amount again adds nothing and shows nothing.
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("25"), &brace, false, money("20"), ctx));
    EXPECT_EQ(running, money("35.05"));
    EXPECT_FALSE(afterChargePosted(db(), boxes, charge("25"), &brace, false, money("25"), ctx));   // unchanged
    boxes.verify();

    // The "&Tax" command on the running total, first without a default tax code.
    PostingOptions none = options;
    none.defaultTaxCode.clear();
    boxes.expectInform(QStringLiteral("The default tax code has not been selected."));
    // Without a default tax code makeTaxLine tells the user and returns nothing, but it shows the
    // message only when there is a total to tax.
    EXPECT_FALSE(makeTaxLine(db(), boxes, none, charge("1"), running));
    EXPECT_FALSE(makeTaxLine(db(), boxes, none, charge("1"), money("0")));   // nothing to tax: no message
    boxes.verify();
    const auto tax = makeTaxLine(db(), boxes, options, charge("1"), running);
    ASSERT_TRUE(tax);
    EXPECT_EQ(tax->money("Amount"), money("2.45"));   // 7 % of 35.05 = 2.4535
}

// The rate comes from the code's Double column on either engine and meets the amount exactly: a
// product just under a half cent no longer comes out a cent high.
TEST_P(TaxTest, TaxLineRoundsOnceFromTheExactProduct)
{
    addCode(QStringLiteral("TAX825"), {{"Type", "G"}, {"Description", "Sales tax"}, {"Tax Rate", 8.25}});
    addCode(QStringLiteral("TAX7375"), {{"Type", "G"}, {"Description", "Sales tax"}, {"Tax Rate", 7.375}});
    struct Case { const char* code; const char* taxable; const char* tax; };
    const Case cases[] = {
        {"TAX825", "12.06", "0.99"},    // 0.99495
        {"TAX825", "8.06", "0.66"},     // 0.66495
        {"TAX825", "1.03", "0.08"},     // 0.084975
        {"TAX825", "20", "1.65"},
        {"TAX7375", "20", "1.48"},      // 1.475: the half cent goes up
        {"TAX7375", "27.19", "2.01"},   // 2.00526
    };
    ScriptedMessageBoxes boxes;
    // Each case switches the default tax code and passes its amount straight in as the running
    // total.
    for (const Case& k : cases) {
        options.defaultTaxCode = QString::fromLatin1(k.code);
        const auto tax = makeTaxLine(db(), boxes, options, charge("1"), money(k.taxable));
        ASSERT_TRUE(tax) << k.taxable;
        EXPECT_EQ(tax->money("Amount"), money(k.tax)) << k.code << " on " << k.taxable;
    }
    boxes.verify();
}

class OptionsTest : public PostingTest
{
};

TEST_P(OptionsTest, ReadFromTheOptionsRow)
{
    // With no options row every option reads as its default: multiplying is off and there is no
    // tax code.
    const PostingOptions none = PostingOptions::read(db());
    EXPECT_FALSE(none.multiplyUnitsTimesAmount);
    EXPECT_TRUE(none.defaultTaxCode.isEmpty());

    // One row in KVOPT sets every option that read() fills, each from its own column.
    insert(QStringLiteral("KVOPT"), row({{"Multiply Units Times Amt.", true},
                                         {"Default Location Code", "11"},
                                         {"Force Payment Application", true},
                                         {"Enforce Accept Assignment", true},
                                         {"Auto Calculate Tax", true},
                                         {"Default Tax Code", "TAX"},
                                         {"Suppress_Copayment_Message", true},
                                         {"Use Serialized Superbills", true}}));
    const PostingOptions o = PostingOptions::read(db());
    EXPECT_TRUE(o.multiplyUnitsTimesAmount);
    EXPECT_EQ(o.defaultLocationCode, QStringLiteral("11"));
    EXPECT_TRUE(o.forcePaymentApplication);
    EXPECT_TRUE(o.enforceAcceptAssignment);
    EXPECT_TRUE(o.autoCalculateTax);
    EXPECT_EQ(o.defaultTaxCode, QStringLiteral("TAX"));
    EXPECT_TRUE(o.suppressCopaymentMessage);
    EXPECT_TRUE(o.useSerializedSuperbills);
}

TM_ENGINE_TEST_SUITE(OptionsTest);
TM_ENGINE_TEST_SUITE(CodeDefaultsTest);
TM_ENGINE_TEST_SUITE(TaxTest);

} // namespace
