/*
 * Runs applyResponsibility on charge lines built from a case row and a procedure-code row,
 * optionally with a global period and a window of application rows, and compares the resulting
 * responsible and paid flags as a compact text. The fixture builds a three-carrier case and a
 * charge whose paid flags start clear and whose diagnosis pointers start set, so each expectation
 * shows only what the call changed. Table-driven cases cover carrier presence, cash and
 * patient-only cases and the code's print lists. The later tests cover assignment and diagnosis
 * flags, zero-amount and billed lines, free lines in a global period, and paid flags checked
 * against stored and unsaved applications.
 */
#include "PostingFixture.h"
#include "PostingRules.h"
#include "TransactionTypes.h"

#include <gtest/gtest.h>

namespace {

using namespace Posting;

// Builds a Currency from a whole number for the ApplicationRow amounts below.
Currency money(int units) { return Currency::fromUnits(units); }

// Flags of a line as a short text: responsible 1 2 3 G, then paid 1 2 3 G ("RRR-/PP--" style:
// a letter when set, '-' when not), so a table of cases reads at a glance.
QString flags(const RowData& r)
{
    QString s;
    // The order fixes each position in the text: for example "R-RR/-P--" means carriers 1 and 3
    // and the guarantor are responsible and only carrier 2 is paid.
    for (const char* c : {"Insurance 1 Responsible", "Insurance 2 Responsible", "Insurance 3 Responsible",
                          "Guarantor Responsible"})
        s += r.flag(QString::fromLatin1(c)) ? u'R' : u'-';
    s += u'/';
    for (const char* c : {"Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Guarantor Paid"})
        s += r.flag(QString::fromLatin1(c)) ? u'P' : u'-';
    return s;
}

class ResponsibilityTest : public PostingTest
{
protected:
    // Case 7 has all three carriers, with assignment accepted on the first and third only, which
    // LineFlagsBesideResponsibility expects to see copied onto the line.
    RowData threeCarriers()
    {
        return row({{"Case Number", 7},
                    {"Insurance Carrier #1", "MED"},
                    {"Insurance Carrier #2", "BLU"},
                    {"Insurance Carrier #3", "AET"},
                    {"Accept Assignment #1", true},
                    {"Accept Assignment #2", false},
                    {"Accept Assignment #3", true},
                    {"Cash Case", false}});
    }
    // The charge is dated one day after the start of the global period used later and has no claim
    // number. Every diagnosis pointer is set and every paid flag clear, so any flag the call
    // clears or sets shows in the result. Pointers 1 to 4 are named with a space and 5 to 8 with
    // an underscore.
    RowData charge(const char* type = "A", double amount = 100.0)
    {
        RowData r = row({{"Transaction Type", type}, {"Amount", amount}, {"Date From", QDate(2026, 3, 2)},
                         {"Claim Number", 0}});
        for (int i = 1; i <= 4; ++i)
            r.set(QStringLiteral("Diagnosis %1").arg(i), true);
        for (int i = 5; i <= 8; ++i)
            r.set(QStringLiteral("Diagnosis_%1").arg(i), true);
        for (const char* c : {"Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid", "Guarantor Paid"})
            r.set(QString::fromLatin1(c), false);
        return r;
    }
    // Treats the line as new unless told otherwise and returns only its flags text.
    QString apply(RowData line, const RowData& cas, const RowData& code, bool isNew = true)
    {
        applyResponsibility(db(), line, ResponsibilityContext{cas, &code, isNew});
        return flags(line);
    }
};

TEST_P(ResponsibilityTest, WhoIsResponsibleForANewCharge)
{
    const RowData three = threeCarriers();
    // primaryOnly clears carriers 2 and 3 to empty text; cash keeps all three carriers but marks
    // the case as cash.
    RowData primaryOnly = three;
    primaryOnly.set(QStringLiteral("Insurance Carrier #2"), QString());
    primaryOnly.set(QStringLiteral("Insurance Carrier #3"), QString());
    RowData cash = three;
    cash.set(QStringLiteral("Cash Case"), true);

    // cas refers to one of the rows above, which outlive the array.
    struct Case {
        const char* what;
        const RowData& cas;
        RowData code;
        const char* expected;
    };
    // A carrier left without responsibility is marked paid in the same call, as primaryOnly's
    // "R--R/-PP-" shows, and the guarantor stays responsible in every case. Print lists are
    // matched item by item, so "BL,LUE" leaves BLU responsible. An only-list overrides the
    // don't-list: "MED,AET" with don't "MED" still leaves MED responsible.
    const Case cases[] = {
        {"plain code, three carriers", three, row({}), "RRRR/----"},
        {"plain code, primary only", primaryOnly, row({}), "R--R/-PP-"},
        {"patient only", three, row({{"Patient Only Responsible", true}}), "---R/PPP-"},
        {"cash case", cash, row({}), "---R/PPP-"},
        {"not on the secondary", three, row({{"Don't Print on Insurance", "XYZ,BLU"}}), "R-RR/-P--"},
        {"a list naming no carrier", three, row({{"Don't Print on Insurance", "BL,LUE"}}), "RRRR/----"},
        {"only on the tertiary", three, row({{"Only Print on Insurance", "AET"}}), "--RR/PP--"},
        {"only-list wins over don't-list", three,
         row({{"Only Print on Insurance", "MED,AET"}, {"Don't Print on Insurance", "MED"}}), "R-RR/-P--"},
        {"only-list names a carrier the case lacks", primaryOnly, row({{"Only Print on Insurance", "BLU"}}),
         "---R/PPP-"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(apply(charge(), k.cas, k.code), QString::fromLatin1(k.expected)) << k.what;
}

TEST_P(ResponsibilityTest, LineFlagsBesideResponsibility)
{
    const RowData cas = threeCarriers();
    const RowData code;

    RowData line = charge();
    applyResponsibility(db(), line, ResponsibilityContext{cas, &code, true});
    // The line's Accept Assignment 1 to 3 follow the case's Accept Assignment #1 to #3.
    EXPECT_TRUE(line.flag("Accept Assignment 1"));
    EXPECT_FALSE(line.flag("Accept Assignment 2"));
    EXPECT_TRUE(line.flag("Accept Assignment 3"));
    EXPECT_TRUE(line.flag("Diagnosis 1"));   // a charge keeps its diagnosis pointers

    // A payment (M) loses all eight diagnosis pointers, under both the spaced and the underscored
    // names.
    RowData payment = charge("M", -20.0);
    applyResponsibility(db(), payment, ResponsibilityContext{cas, &code, true});
    for (const char* d : {"Diagnosis 1", "Diagnosis 4", "Diagnosis_5", "Diagnosis_8"})
        EXPECT_FALSE(payment.flag(QString::fromLatin1(d))) << d;

    // A zero-amount A or F charge comes out guarantor-paid while all four stay responsible; a zero
    // S line does not.
    EXPECT_EQ(apply(charge("A", 0.0), cas, code), QStringLiteral("RRRR/---P"));   // born guarantor-paid
    EXPECT_EQ(apply(charge("F", 0.0), cas, code), QStringLiteral("RRRR/---P"));
    EXPECT_EQ(apply(charge("S", 0.0), cas, code), QStringLiteral("RRRR/----"));   // not a charge

    // A Z line that already has a claim number gets no responsibility at all; the same line with
    // claim 0 follows the usual rule.
    RowData billedComment = charge("Z", 0.0);
    billedComment.set(QStringLiteral("Claim Number"), 12);
    EXPECT_EQ(apply(billedComment, cas, code), QStringLiteral("----/----"));
    EXPECT_EQ(apply(charge("Z", 0.0), cas, code), QStringLiteral("RRRR/----"));

    // A blank type is left as it is.
    RowData blank = charge("");
    // Clearing this flag first shows that nothing is set: it stays clear, and the diagnosis
    // pointers stay set.
    blank.set(QStringLiteral("Insurance 1 Responsible"), false);
    applyResponsibility(db(), blank, ResponsibilityContext{cas, &code, true});
    EXPECT_FALSE(blank.flag("Insurance 1 Responsible"));
    EXPECT_TRUE(blank.flag("Diagnosis 1"));
}

TEST_P(ResponsibilityTest, FreeFollowUpInTheGlobalPeriodGoesOnNoClaim)
{
    const RowData cas = threeCarriers();
    const RowData code;
    GlobalPeriod held{QDate(2026, 3, 1), QDate(2026, 5, 30)};
    // A free charge inside the period is taken off its claim: claim 55 becomes 0 and no flag is
    // set, not even guarantor paid.
    RowData line = charge("A", 0.0);
    line.set(QStringLiteral("Claim Number"), 55);
    applyResponsibility(db(), line, ResponsibilityContext{cas, &code, true, {}, &held});
    EXPECT_EQ(flags(line), QStringLiteral("----/----"));
    EXPECT_EQ(line.integer("Claim Number"), 0);

    // Priced lines in the period, and free lines outside it, are left to the usual rule.
    RowData priced = charge("A", 50.0);
    applyResponsibility(db(), priced, ResponsibilityContext{cas, &code, true, {}, &held});
    // A priced line keeps the usual result without guarantor paid, since its amount is not zero.
    EXPECT_EQ(flags(priced), QStringLiteral("RRRR/----"));
    RowData before = charge("A", 0.0);
    // A line dated on the period's first day counts as outside it, so it gets the usual
    // zero-amount result with guarantor paid.
    before.set(QStringLiteral("Date From"), QDate(2026, 3, 1));
    applyResponsibility(db(), before, ResponsibilityContext{cas, &code, true, {}, &held});
    EXPECT_EQ(flags(before), QStringLiteral("RRRR/---P"));
}

// A carrier's paid flag on an existing charge survives only while that carrier has an application
// on it: in the window's rows (unsaved ones included) or in KVPAX.
TEST_P(ResponsibilityTest, PaidFlagNeedsAnApplicationOfThatCarrier)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    // Carrier #2 is BLU; the expected flags show carriers 1 and 2 responsible and no third
    // carrier.
    const std::int64_t caseNumber = addCase(QStringLiteral("SMIJO000"), {{"Insurance Carrier #2", "BLU"}});
    const RowData cas = caseRow(caseNumber);
    const std::int64_t entry = addCharge(QStringLiteral("SMIJO000"), caseNumber, 100.0);
    const std::int64_t stored = addPayment(QStringLiteral("SMIJO000"), caseNumber, QStringLiteral("I"), -60.0,
                                           QStringLiteral("1"));
    // The stored payment from carrier "1" is applied in full to the charge, which is what keeps
    // Insurance 1 Paid on a saved line.
    addApplication(stored, entry, -60.0, QStringLiteral("1"));
    const RowData code;

    // Each run starts a line with both carrier paid flags set, so the result shows which survive.
    // Carrier 3's paid flag comes out set every time because the case has no third carrier.
    auto run = [&](std::int64_t chargeEntry, bool isNew, const QList<ApplicationRow>& window) {
        RowData line = charge();
        line.set(QStringLiteral("Entry Number"), chargeEntry);
        line.set(QStringLiteral("Insurance 1 Paid"), true);
        line.set(QStringLiteral("Insurance 2 Paid"), true);
        applyResponsibility(db(), line, ResponsibilityContext{cas, &code, isNew, window});
        return flags(line);
    };
    // Unsaved rows take numbers above TemporaryBase: the unsaved application uses temp + 1 and an
    // unsaved charge uses temp.
    const std::int64_t temp = EntryNumbers::TemporaryBase + 1;
    const ApplicationRow unsavedSecondary{temp + 1, entry, money(-10), QStringLiteral("2")};

    // Stored primary application keeps "1"; nothing keeps "2".
    EXPECT_EQ(run(entry, false, {}), QStringLiteral("RR-R/P-P-"));
    // An unsaved secondary application keeps "2".
    EXPECT_EQ(run(entry, false, {unsavedSecondary}), QStringLiteral("RR-R/PPP-"));
    // The stored primary application marked deleted in the window no longer counts.
    const ApplicationRow deletedPrimary{stored, entry, money(-60), QStringLiteral("1"), 0, true};
    EXPECT_EQ(run(entry, false, {deletedPrimary}), QStringLiteral("RR-R/--P-"));
    // An unsaved charge is found by its temporary number in the window only.
    const ApplicationRow onTemp{temp + 1, temp, money(-10), QStringLiteral("1")};
    // The temporary charge number matches no stored application, so only onTemp in the window
    // keeps flag 1.
    EXPECT_EQ(run(temp, false, {onTemp}), QStringLiteral("RR-R/P-P-"));
    // A new line keeps the flags it was given.
    EXPECT_EQ(run(entry, true, {}), QStringLiteral("RR-R/PPP-"));
}

TM_ENGINE_TEST_SUITE(ResponsibilityTest);

} // namespace
