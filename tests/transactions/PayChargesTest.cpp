/*
 * Tests the window that spreads one payment or adjustment line over a patient's charges. It covers
 * which charges the grid offers and in what order, and how typed amounts are signed and move the
 * balance, total paid and unapplied figures. It also covers the apply-to-oldest and apply-to-copay
 * commands, the Complete flag, and how close() with writeBack() turns the grid into application
 * rows, charge paid columns and the payment's unapplied amount. Each PayCharges gets an Input from
 * line() holding RowData charges from charge(), and every message the window raises must be
 * scripted on the fixture's boxes before the call that shows it. A database test then compares the
 * window's figures with what a real save stores.
 */
#include "EntryFixture.h"
#include "EntryRules.h"
#include "PayCharges.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

// Unwraps the parse result directly, so only literals that parse belong here.
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

using Columns = std::initializer_list<std::pair<const char*, Value>>;

// Builds a charge row of type A with every paid column at 0, Insurance 1 and the guarantor
// responsible but neither paid, statement 0 and Did Edit false. The `more` columns are set after
// the base, so a test can change any of these, e.g. {"Transaction Type", "M"} turns the row into a
// payment line.
RowData charge(std::int64_t entry, double amount, const QDate& from, Columns more = {})
{
    RowData r;
    const std::pair<const char*, Value> base[] = {
        {"Entry Number", entry},          {"Transaction Type", "A"},       {"Procedure Code", "99213"},
        {"Document Number", "D1"},         {"Date From", from},             {"Amount", amount},
        {"Insurance 1 Amount Paid", 0.0},  {"Insurance 2 Amount Paid", 0.0}, {"Insurance 3 Amount Paid", 0.0},
        {"Guarantor Amount Paid", 0.0},    {"Attorney Amount Paid", 0.0},   {"Adjustment Amount", 0.0},
        {"Insurance 1 Responsible", true}, {"Guarantor Responsible", true}, {"Insurance 1 Paid", false},
        {"Guarantor Paid", false},         {"Statement Number", 0},         {"Did Edit", false},
    };
    for (const auto& [name, value] : base)
        r.set(QString::fromLatin1(name), value);
    for (const auto& [name, value] : more)
        r.set(QString::fromLatin1(name), value);
    return r;
}

// Payment entry 50 and deposit 7 are fixed, so an application row naming payment 50 belongs to
// this line. isAdjustment is derived from the type rather than passed, so any type
// TransactionTypes does not count as a payment is treated as an adjustment.
PayCharges::Input line(const char* type, const char* who, double amount, QList<RowData> charges,
                       QList<ApplicationRow> applications = {})
{
    PayCharges::Input in;
    in.patientName = QStringLiteral("Smith, John");
    in.payorName = QStringLiteral("Jones, Ann");
    in.type = QString::fromLatin1(type);
    in.isAdjustment = !TransactionTypes::isPayment(in.type);
    in.whoPaid = QString::fromLatin1(who);
    in.amount = Currency::fromDouble(amount);
    in.paymentEntry = 50;
    in.depositId = 7;
    in.charges = std::move(charges);
    in.applications = std::move(applications);
    return in;
}

// Sets only these four members and leaves the rest at their defaults, so an application that
// writeBack leaves alone still compares equal to a fresh call.
ApplicationRow application(std::int64_t payment, std::int64_t chargeEntry, const char* amount, const char* who)
{
    ApplicationRow a;
    a.paymentReference = payment;
    a.chargeReference = chargeEntry;
    a.paymentAmount = money(amount);
    a.whoPaid = QString::fromLatin1(who);
    return a;
}

// Collects each grid row's thisPayment in display order, so a whole grid can be compared in one
// expectation.
QList<Currency> thisPayments(const PayCharges& d)
{
    QList<Currency> out;
    for (const auto& r : d.rows())
        out << r.thisPayment;
    return out;
}

class PayChargesTest : public ::testing::Test
{
protected:
    // verify runs after every test on the scripted boxes, so each test's message expectations are
    // checked even when it never calls verify itself.
    void TearDown() override { boxes.verify(); }
    ScriptedMessageBoxes boxes;
};

TEST_F(PayChargesTest, TheGridOffersTheEligibleChargesInDateOrder)
{
    // Entry 9 is a payment line and is not offered. The two charges on the earlier day come first,
    // 7 before 2000000003, and entry 5 on the later day comes last.
    const QList<RowData> charges = {
        charge(5, 30, QDate(2026, 3, 2), {{"Guarantor Amount Paid", -10.0}}),
        charge(2000000003, 50, QDate(2026, 3, 1)),
        charge(7, 40, QDate(2026, 3, 1), {{"Insurance 1 Responsible", false}}),
        charge(9, -20, QDate(2026, 3, 1), {{"Transaction Type", "M"}}),
    };
    // Payment 50's existing -10 on charge 5 comes back as that row's thisPayment. Its balance is
    // 30 - 10 = 20, and the unapplied figure is -60 - (-10) = -50, still on the payment's side and
    // so not red.
    PayCharges cash(boxes, line("M", "G", -60, charges, {application(50, 5, "-10", "G"), application(51, 7, "-3", "G")}));
    EXPECT_EQ(cash.caption(), QStringLiteral("Apply Payment to Charges"));
    EXPECT_EQ(cash.payorText(), QStringLiteral("Payment From: Jones, Ann"));
    EXPECT_EQ(cash.forText(), QStringLiteral("For: Smith, John"));
    ASSERT_EQ(cash.rows().size(), 3);
    EXPECT_EQ(cash.rows()[0].chargeEntry, 7);
    EXPECT_EQ(cash.rows()[1].chargeEntry, 2000000003);
    EXPECT_EQ(cash.rows()[2].chargeEntry, 5);
    EXPECT_EQ(cash.rows()[2].thisPayment, money("-10"));
    EXPECT_EQ(cash.rows()[2].balance, money("20"));
    EXPECT_EQ(cash.rows()[2].totalPaid, money("-10"));
    EXPECT_EQ(cash.unappliedText(), QStringLiteral("-50.00"));
    EXPECT_FALSE(cash.unappliedIsRed());
    EXPECT_EQ(cash.footerText(), QStringLiteral("There are 3 charge entries."));
    EXPECT_TRUE(cash.coverText().isEmpty());

    // A carrier is offered what it is responsible for, and what it already pays.
    PayCharges primary(boxes, line("I", "1", -60, charges));
    // Entry 7, with Insurance 1 not responsible, drops out here and leaves 2000000003 and 5; the
    // guarantor line above still offered it.
    EXPECT_EQ(primary.rows().size(), 2);
    PayCharges applied(boxes, line("I", "1", -60, charges, {application(50, 7, "-5", "1")}));
    EXPECT_EQ(applied.rows().size(), 3);

    // An adjustment line changes the caption and shows no payor name, and a single charge takes
    // the singular footer wording.
    PayCharges adjustment(boxes, line("S", "", -5, charges.mid(0, 1)));
    EXPECT_EQ(adjustment.caption(), QStringLiteral("Apply Adjustment to Charges"));
    EXPECT_EQ(adjustment.payorText(), QStringLiteral("Adjustment"));
    EXPECT_EQ(adjustment.footerText(), QStringLiteral("There is 1 charge entry."));

    // With no charges the grid is empty and a cover text takes its place, while the footer still
    // counts zero in the plural form.
    PayCharges none(boxes, line("M", "G", -60, {}));
    EXPECT_EQ(none.coverText(), QStringLiteral("There are no eligible charges to display."));
    EXPECT_EQ(none.footerText(), QStringLiteral("There are 0 charge entries."));
}

TEST_F(PayChargesTest, TypedAmountsTakeThePaymentsSignAndMoveTheFigures)
{
    const QList<RowData> one = {charge(1, 100, QDate(2026, 3, 1))};
    // Typing 40 against a -30 payment stores -40 and leaves a balance of 100 - 40 = 60. Unapplied
    // becomes -30 - (-40) = 10, the wrong sign, so it shows red and the exceed warning appears;
    // that warning must be scripted before setThisPayment.
    PayCharges cash(boxes, line("M", "G", -30, one));
    boxes.expectWarning(PayCharges::ExceedMessage);
    cash.setThisPayment(0, money("40"));
    EXPECT_EQ(cash.rows()[0].thisPayment, money("-40"));
    EXPECT_EQ(cash.rows()[0].balance, money("60"));
    EXPECT_EQ(cash.rows()[0].totalPaid, money("-40"));
    EXPECT_EQ(cash.unappliedText(), QStringLiteral("10.00"));
    EXPECT_TRUE(cash.unappliedIsRed());
    boxes.verify();
    // A negative entry is stored negative as well. -20 leaves -30 - (-20) = -10 unapplied, back on
    // the payment's side.
    cash.setThisPayment(0, money("-20"));
    EXPECT_EQ(cash.unapplied(), money("-10"));
    EXPECT_FALSE(cash.unappliedIsRed());

    // Adjustments keep the typed sign unless negateAdjustment is set, and a take-back V stays
    // positive and raises the balance, 100 + 25 = 125. A deductible P is stored negative, yet the
    // balance stays at 100.
    const struct {
        const char* type;
        bool negate;
        const char* typed;
        const char* stored;
        const char* balance;
    } cases[] = {
        {"S", false, "15", "15", "115"}, {"S", true, "15", "-15", "85"}, {"V", false, "25", "25", "125"},
        {"P", false, "50", "-50", "100"},   // a deductible moves neither the balance nor the total paid
    };
    for (const auto& c : cases) {
        const QLatin1String type(c.type);
        // The line amount is 25 for the take-back, 0 for the deductible and -15 otherwise, and
        // only the deductible line is paid by Insurance 1.
        auto in = line(c.type, type == QLatin1String("P") ? "1" : "", type == QLatin1String("V") ? 25 : (type == QLatin1String("P") ? 0 : -15), one);
        in.negateAdjustment = c.negate;
        PayCharges d(boxes, in);
        d.setThisPayment(0, money(c.typed));
        EXPECT_EQ(d.rows()[0].thisPayment, money(c.stored)) << c.type;
        EXPECT_EQ(d.rows()[0].balance, money(c.balance)) << c.type;
        EXPECT_FALSE(d.unappliedIsRed()) << c.type;
    }

    const QList<RowData> two = {charge(1, 100, QDate(2026, 3, 1)), charge(2, 100, QDate(2026, 3, 2))};
    // With auto-complete on, a first amount on a row that stood at 0 ticks Complete. Once the user
    // unticks it, changing an amount that was already non-zero leaves it unticked.
    PayCharges automatic(boxes, line("M", "G", -100, two));
    automatic.setAutoComplete(true);
    automatic.setThisPayment(0, money("10"));
    EXPECT_TRUE(automatic.rows()[0].complete);
    automatic.setComplete(0, false);
    automatic.setThisPayment(0, money("20"));   // its payment was not 0
    EXPECT_FALSE(automatic.rows()[0].complete);
    // Without auto-complete, or on an adjustment line even with it on, typing an amount leaves
    // Complete unticked.
    PayCharges manual(boxes, line("M", "G", -100, two));
    manual.setThisPayment(1, money("10"));
    EXPECT_FALSE(manual.rows()[1].complete);
    PayCharges adjusting(boxes, line("S", "", -100, two));
    adjusting.setAutoComplete(true);
    adjusting.setThisPayment(0, money("10"));
    EXPECT_FALSE(adjusting.rows()[0].complete);
}

TEST_F(PayChargesTest, ApplyToOldestAndToCopay)
{
    const QList<RowData> charges = {charge(2, 50, QDate(2026, 3, 2), {{"Copayment_Required", true}}),
                                    charge(1, 30, QDate(2026, 3, 1))};
    // Applying -60 oldest first fills charge 1's 30 and puts the remaining -30 on charge 2, shown
    // in grid order. A second run has nothing left to give and says so.
    PayCharges exact(boxes, line("M", "G", -60, charges));
    boxes.expectInform(PayCharges::FullyAppliedMessage);
    exact.applyToOldest();
    EXPECT_EQ(thisPayments(exact), QList<Currency>({money("-30"), money("-30")}));
    boxes.expectInform(PayCharges::NothingToApplyMessage);
    exact.applyToOldest();
    EXPECT_FALSE(exact.showsApplyToCopay());

    // With -100 both charges are filled, 30 + 50 = 80. The notice reports the leftover as a
    // positive $20.00, two lines joined by \r, while unapplied() keeps the sign, -20.
    PayCharges more(boxes, line("M", "G", -100, charges));
    boxes.expectInform(QStringLiteral("All displayed charges have a remainder of $0.00\rThis deposit has $20.00 left unapplied."));
    more.applyToOldest();
    EXPECT_EQ(thisPayments(more), QList<Currency>({money("-30"), money("-50")}));
    EXPECT_EQ(more.unapplied(), money("-20"));

    // Only the J line offers apply-to-copay. Its -20 goes to charge 2, the one requiring a copay,
    // and charge 1 stays empty although it is older.
    PayCharges copay(boxes, line("J", "G", -20, charges));
    EXPECT_TRUE(copay.showsApplyToCopay());
    boxes.expectInform(PayCharges::FullyAppliedMessage);
    copay.applyToCopay();
    EXPECT_EQ(thisPayments(copay), QList<Currency>({Currency(), money("-20")}));
}

TEST_F(PayChargesTest, UncheckingCompleteOnAStatementChargeWarnsAndTakeBacksAreAnnounced)
{
    const QList<RowData> charges = {charge(1, 100, QDate(2026, 3, 1), {{"Statement Number", 12}, {"Guarantor Paid", true}}),
                                    charge(2, 100, QDate(2026, 3, 2), {{"Guarantor Paid", true}})};
    // Charge 1 starts Complete because Guarantor Paid is set. Toggling charge 2, which has no
    // statement number, raises nothing, while unticking charge 1 with statement 12 raises the
    // titled warning.
    PayCharges d(boxes, line("M", "G", -10, charges));
    ASSERT_TRUE(d.rows()[0].complete);
    d.setComplete(1, false);
    d.setComplete(1, true);
    boxes.expectWarning(PayCharges::CompleteWarning, PayCharges::CompleteWarningTitle);
    d.setComplete(0, false);
    boxes.verify();

    const QList<RowData> paid = {charge(1, 100, QDate(2026, 3, 1), {{"Insurance 1 Amount Paid", -60.0}})};
    // A take-back of 25 on a charge Insurance 1 paid stays positive when applied to the oldest
    // charge. The fully-applied notice is followed by the take-back notice, scripted in that
    // order, and close() shows the take-back notice once more.
    PayCharges takeBack(boxes, line("V", "", 25, paid));
    boxes.expectInform(PayCharges::FullyAppliedMessage);
    boxes.expectInform(PayCharges::takeBackMessage(money("25")));
    takeBack.applyToOldest();
    EXPECT_EQ(takeBack.rows()[0].thisPayment, money("25"));
    // The notice formats the amount with a dollar sign, a thousands separator and two decimals, so
    // 1234.5 gives $1,234.50.
    EXPECT_EQ(PayCharges::takeBackMessage(money("1234.5")),
              QStringLiteral("Any item in the Deposit List associated with this Take Back\rwill not have its unapplied amount "
                             "adjusted.\r\rTo make this change, go to the Deposit List and update \rthe unapplied amount by "
                             "$1,234.50"));
    boxes.expectInform(PayCharges::takeBackMessage(money("25")));
    takeBack.close();
}

TEST_F(PayChargesTest, ClosingWritesTheApplicationsAmountsAndFlagsBack)
{
    QList<RowData> charges = {charge(1, 100, QDate(2026, 3, 1), {{"Insurance 1 Amount Paid", -35.0}}),
                              charge(2, 80, QDate(2026, 3, 2)), charge(3, 60, QDate(2026, 3, 3))};
    QList<ApplicationRow> apps = {application(50, 1, "-30", "1"), application(51, 1, "-5", "1")};
    RowData payment;
    payment.set(QStringLiteral("Unapplied Amount"), money("-70"));

    // Payment 50's -30 on charge 1 becomes 0.00 and -45 goes to charge 2. Charge 1's Insurance 1
    // paid moves from -35 to -35 + 30 = -5 and charge 2's to -45. The payment's unapplied becomes
    // -100 - (-45) = -55, and payment 51's -5 stays as it was.
    PayCharges d(boxes, line("I", "1", -100, charges, apps));
    d.setThisPayment(0, Currency());
    d.setComplete(0, true);      // a carrier's Complete keeps a 0.00 application
    d.setThisPayment(1, money("45"));
    PayCharges::writeBack(d.close(), charges, payment, apps);
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0], (ApplicationRow{50, 1, Currency(), QStringLiteral("1"), 7, false}));
    EXPECT_EQ(apps[1], application(51, 1, "-5", "1"));
    EXPECT_EQ(apps[2], (ApplicationRow{50, 2, money("-45"), QStringLiteral("1"), 7, false}));
    EXPECT_EQ(charges[0].money("Insurance 1 Amount Paid"), money("-5"));
    EXPECT_TRUE(charges[0].flag("Insurance 1 Paid"));
    EXPECT_TRUE(charges[0].flag("Did Edit"));
    EXPECT_EQ(charges[1].money("Insurance 1 Amount Paid"), money("-45"));
    // Charge 3 got no amount, so writeBack leaves its Did Edit flag clear.
    EXPECT_FALSE(charges[2].flag("Did Edit"));
    EXPECT_EQ(payment.money("Unapplied Amount"), money("-55"));
    EXPECT_TRUE(payment.flag("Did Edit"));

    // Reopened from the written rows, unticking Complete on the 0.00 application marks that row
    // deleted instead of removing it from the list, and clears Insurance 1 Paid.
    PayCharges again(boxes, line("I", "1", -100, charges, apps));
    again.setComplete(0, false);
    PayCharges::writeBack(again.close(), charges, payment, apps);
    EXPECT_TRUE(apps[0].deleted);
    EXPECT_FALSE(charges[0].flag("Insurance 1 Paid"));

    // A copayment settles the copay of a charge that requires one.
    QList<RowData> copayCharges = {charge(4, 100, QDate(2026, 3, 1), {{"Copayment_Required", true},
                                                                      {"Copayment_Expected_Amount", 20.0},
                                                                      {"Copayment_Amount_Paid", 0.0}})};
    QList<ApplicationRow> none;
    // The typed 20 is stored as -20 in both Copayment_Amount_Paid and Guarantor Amount Paid, and
    // meeting the expected 20 sets Copayment_Paid.
    PayCharges copay(boxes, line("J", "G", -20, copayCharges));
    copay.setThisPayment(0, money("20"));
    PayCharges::writeBack(copay.close(), copayCharges, payment, none);
    EXPECT_EQ(copayCharges[0].money("Copayment_Amount_Paid"), money("-20"));
    EXPECT_TRUE(copayCharges[0].flag("Copayment_Paid"));
    EXPECT_EQ(copayCharges[0].money("Guarantor Amount Paid"), money("-20"));

    // A deductible records the amount met and pays nothing, as the recomputation after the save finds.
    QList<RowData> deductibleCharges = {charge(5, 100, QDate(2026, 3, 1))};
    QList<ApplicationRow> deductibleApps;
    PayCharges deductible(boxes, line("P", "1", 0, deductibleCharges));
    deductible.setThisPayment(0, money("40"));
    PayCharges::writeBack(deductible.close(), deductibleCharges, payment, deductibleApps);
    ASSERT_EQ(deductibleApps.size(), 1);
    EXPECT_EQ(deductibleApps[0].paymentAmount, money("-40"));
    EXPECT_EQ(deductibleCharges[0].money("Insurance 1 Amount Paid"), Currency());
}

// What the window shows after applying is what the recomputation after the save finds.
class PayChargesSaveTest : public EntryTest
{
};

TEST_P(PayChargesSaveTest, TheWindowAgreesWithTheRecomputationAfterTheSave)
{
    // A stored charge of 100 already carries Insurance 1's -50 through the application added
    // below, and that -70 payment keeps -20 unapplied. The chart is opened only after these rows
    // exist.
    const std::int64_t stored = addCharge(chart, caseNumber, 100.0,
                                          {{"Document Number", "2612120000"}, {"Insurance 1 Amount Paid", -50.0},
                                           {"Date From", QDate(2026, 12, 1)}, {"Date To", QDate(2026, 12, 1)},
                                           {"Units", 1.0}, {"Attending Provider", "DR1"}, {"Diagnosis Code 1", "J01"},
                                           {"Diagnosis 1", true}});
    const std::int64_t insurance = addPayment(chart, caseNumber, QStringLiteral("I"), -70.0, QStringLiteral("1"),
                                              {{"Procedure Code", "INS"}, {"Unapplied Amount", -20.0},
                                               {"Document Number", "2612120000"}, {"Date To", QDate(2026, 3, 10)}});
    addApplication(insurance, stored, -50.0, QStringLiteral("1"));
    auto e = openChart();
    addChargeLine(*e, QStringLiteral("99214"));
    const int cash = addPaymentLine(*e, QStringLiteral("CASH"), 80, QDate(2026, 12, 3));
    // The two payment lines may come back in either order, so the insurance line's index is found
    // by its entry number.
    const int ins = e->payments()[0].integer("Entry Number") == insurance ? 0 : 1;
    auto byEntry = [&](std::int64_t entry) {
        for (int i = 0; i < e->charges().size(); ++i)
            if (EntryRules::entryOf(e->charges()[i]) == entry)
                return i;
        return -1;
    };
    {
        // Each window is finished with finishApply before the next one starts, so the insurance
        // window sees the cash amounts already on the chart lines.
        auto d = e->startApply(cash);
        boxes.expectInform(PayCharges::FullyAppliedMessage);
        d->applyToOldest();   // 50 to the stored charge, 30 to the new one
        boxes.verify();
        e->finishApply(cash, *d);
    }
    {
        auto d = e->startApply(ins);
        // Insurance's -50 on the stored charge becomes -40 and the new charge takes -25, leaving
        // -70 - (-65) = -5 unapplied.
        const int row = d->rows()[0].chargeEntry == stored ? 0 : 1;
        d->setThisPayment(row, money("40"));
        d->setThisPayment(1 - row, money("25"));
        e->finishApply(ins, *d);
    }
    static const char* const paid[] = {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                       "Guarantor Amount Paid",   "Attorney Amount Paid",    "Adjustment Amount"};
    // Before saving, each charge's six paid columns are captured keyed by procedure code, and each
    // payment's unapplied amount is keyed the same way.
    QHash<QString, QList<Currency>> shown;
    for (const RowData& c : e->charges())
        for (const char* col : paid)
            shown[c.text("Procedure Code")] << c.money(QString::fromLatin1(col));
    QHash<QString, Currency> unapplied;
    for (const RowData& p : e->payments())
        unapplied[p.text("Procedure Code")] = p.money("Unapplied Amount");
    EXPECT_EQ(unapplied[QStringLiteral("CASH")], Currency());
    EXPECT_EQ(unapplied[QStringLiteral("INS")], money("-5"));
    EXPECT_GE(byEntry(stored), 0);

    ASSERT_TRUE(e->save());
    // After the save each stored row of type A is read back, and its six paid columns must equal
    // what the window left on the chart line with the same procedure code.
    for (const RowData& c : RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Transaction Type] = 'A'"))) {
        QList<Currency> saved;
        for (const char* col : paid)
            saved << c.money(QString::fromLatin1(col));
        EXPECT_EQ(saved, shown[c.text("Procedure Code")]) << c.text("Procedure Code").toStdString();
    }
    for (const RowData& p : RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Transaction Type] <> 'A'")))
        EXPECT_EQ(p.money("Unapplied Amount"), unapplied[p.text("Procedure Code")]) << p.text("Procedure Code").toStdString();
    // Four applications remain: insurance's rewritten one on the stored charge, its new one on the
    // 99214 line, and the two cash ones.
    EXPECT_EQ(count("KVPAX"), 4);
}

TM_ENGINE_TEST_SUITE(PayChargesSaveTest);

} // namespace
