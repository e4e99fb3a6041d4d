/*
 * Exercises claim billing end to end. ClaimScrubber decides per claim whether it may go, given a
 * today date and whether output is electronic. ClaimBilling::run takes the ready claims of one
 * payer position and billing method, scrubs each, hands the good ones to an output, and writes the
 * billing columns only for claims the output kept. The tests read those columns back through the
 * ClaimOutputTest fixture to show what billed, held back, failed and aborted runs leave behind.
 * ClaimReprint, ClaimReader on a secondary claim and PracticeCheck's billed-claim breaches are
 * checked against the same seeded data.
 */
#include "ClaimBilling.h"
#include "ClaimOutputFixture.h"
#include "ClaimReader.h"
#include "ClaimReprint.h"
#include "ClaimScrubber.h"

#include "BatchProgress.h"
#include "ClaimInvariants.h"
#include "PracticeCheck.h"
#include "RowQueries.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ClaimOut;

namespace {

// A claim that passes every check; each case below spoils one thing.
Claim cleanClaim()
{
    // Every field set here is one that some scrubber rule reads; each case below changes exactly
    // one of them, so that a single reason comes back.
    Claim c;
    c.number = 7;
    c.position = 1;
    Payer& p = c.payers[0];
    p.position = 1;
    p.carrier = QStringLiteral("MED");
    p.payerId = QStringLiteral("MCR01");
    p.policyNumber = QStringLiteral("1EG4TE5MK72");
    p.insured.chart = QStringLiteral("SMITHJA0");
    p.insured.birth = QDate(1961, 4, 2);
    p.insured.sex = QStringLiteral("Female");
    c.rendering.code = QStringLiteral("DR1");
    c.rendering.npi = QStringLiteral("1992999999");
    c.practiceNpi = QStringLiteral("1234567893");
    c.practiceTaxId = QStringLiteral("12-3456789");
    // Four diagnosis slots with only the first two filled: pointers 1 and 2 hit codes, pointer 3
    // hits a blank slot and pointer 5 lies past the list, and the cases below expect both of those
    // to be refused with the same wording.
    c.diagnoses = {QStringLiteral("E11.9"), QStringLiteral("I10"), QString(), QString()};
    Line l;
    // Dated before the scrubber's today used in the test, so the clean line is not in the future;
    // the date also appears, as month/day/year, in the line-related reasons.
    l.from = QDate(2026, 11, 20);
    l.procedure = QStringLiteral("99214");
    l.amount = Currency::fromUnits(125);
    l.pointers = {1, 2};
    c.lines << l;
    return c;
}

TEST(ClaimScrubber, HoldsBackWhatACarrierRejects)
{
    // One row per rule: spoil changes a fresh clean claim, electronic picks the scrubber's mode,
    // and reason is the exact text expected, compared whole.
    struct Case {
        const char* what;
        std::function<void(Claim&)> spoil;
        bool electronic;
        const char* reason;   // nullptr: the claim goes
    };
    // The payer ID is only demanded for electronic claims; the tax ID rule passes an SSN-shaped
    // value with nine digits and fails one with eight; the no-diagnosis case also clears the
    // pointers so only the diagnosis reason can fire; a service date equal to today passes while
    // one day later is refused.
    const Case cases[] = {
        {"clean claim", [](Claim&) {}, true, nullptr},
        {"no insured ID", [](Claim& c) { c.payers[0].policyNumber.clear(); }, false, "Insured ID (policy number) is missing"},
        {"malformed insured ID", [](Claim& c) { c.payers[0].policyNumber = QStringLiteral("12 34/5"); }, false,
         "Insured ID \"12 34/5\" has characters other than letters, digits and hyphens"},
        {"no payer ID, electronic", [](Claim& c) { c.payers[0].payerId.clear(); }, true, "Carrier MED has no payer ID (EMC Payor Number)"},
        {"no payer ID, paper", [](Claim& c) { c.payers[0].payerId.clear(); }, false, nullptr},
        {"no provider NPI", [](Claim& c) { c.rendering.npi.clear(); }, false, "Provider DR1 has no NPI"},
        {"NPI check digit wrong", [](Claim& c) { c.rendering.npi = QStringLiteral("1992999990"); }, false,
         "Provider DR1 NPI \"1992999990\" is not a valid NPI"},
        {"billing NPI wrong", [](Claim& c) { c.practiceNpi = QStringLiteral("123456789"); }, false,
         "Billing NPI \"123456789\" is not a valid NPI"},
        {"no tax ID", [](Claim& c) { c.practiceTaxId.clear(); }, false, "Billing provider has no tax ID"},
        {"short tax ID", [](Claim& c) { c.practiceTaxId = QStringLiteral("12-345678"); }, false, "Tax ID \"12-345678\" is not nine digits"},
        {"SSN as tax ID", [](Claim& c) { c.practiceTaxId = QStringLiteral("123-45-6789"); }, false, nullptr},
        {"no diagnosis", [](Claim& c) { c.diagnoses = {QString(), QString()}; c.lines[0].pointers.clear(); }, false,
         "The claim has no diagnosis"},
        {"line without procedure", [](Claim& c) { c.lines[0].procedure.clear(); }, false, "Line of 11/20/2026 has no procedure code"},
        {"zero amount", [](Claim& c) { c.lines[0].amount = Currency(); }, false, "Line of 11/20/2026 (99214) has a zero amount"},
        {"future date of service", [](Claim& c) { c.lines[0].from = QDate(2026, 12, 13); }, false,
         "Line of 12/13/2026 (99214) is dated in the future"},
        {"service today", [](Claim& c) { c.lines[0].from = QDate(2026, 12, 12); }, false, nullptr},
        {"pointer to a blank diagnosis", [](Claim& c) { c.lines[0].pointers = {3}; }, false,
         "Line of 11/20/2026 (99214) points to diagnosis 3, which the claim does not have"},
        {"pointer beyond the codes", [](Claim& c) { c.lines[0].pointers = {1, 5}; }, false,
         "Line of 11/20/2026 (99214) points to diagnosis 5, which the claim does not have"},
        {"subscriber without birth date", [](Claim& c) { c.payers[0].insured.birth = QDate(); }, false,
         "Subscriber SMITHJA0 has no date of birth"},
        {"subscriber without sex", [](Claim& c) { c.payers[0].insured.sex.clear(); }, false, "Subscriber SMITHJA0 has no sex"},
    };
    for (const Case& k : cases) {
        Claim c = cleanClaim();
        k.spoil(c);
        // A new scrubber per case with today fixed, so the future-date cases do not depend on the
        // real clock; check returns no value when the claim may go.
        const auto reason = ClaimScrubber(QDate(2026, 12, 12), k.electronic).check(c);
        // Printing <passed> instead of an empty string makes a rule that wrongly let the claim
        // through show plainly in the failure message.
        if (k.reason)
            EXPECT_EQ(reason.value_or(QStringLiteral("<passed>")).toStdString(), k.reason) << k.what;
        else
            EXPECT_FALSE(reason) << k.what << ": " << reason.value_or(QString()).toStdString();
    }
}

TEST(ClaimScrubber, NpiCheckDigit)
{
    // Valid numbers beside ones that differ only in their last digits, plus nine and eleven
    // digits, a letter inside and the empty string, all of which must be refused.
    const std::pair<const char*, bool> cases[] = {
        {"1234567893", true}, {"1992999999", true}, {"1679576722", true}, {"1234567890", false},
        {"1234567839", false}, {"123456789", false}, {"12345678930", false}, {"12345A7893", false}, {"", false},
    };
    for (const auto& [npi, valid] : cases)
        EXPECT_EQ(ClaimScrubber::validNpi(QString::fromLatin1(npi)), valid) << npi;
}

// Progress that stops the run after so many units.
class StoppingProgress final : public BatchProgress
{
public:
    // m_after is the running total at which advance starts returning false.
    explicit StoppingProgress(std::int64_t after) : m_after(after) {}
    void start(const QString&, std::int64_t) override {}
    // Adds n first, then compares: with m_after 1 the very first advance of one unit already
    // returns false, so the run stops after one unit.
    bool advance(std::int64_t n) override { return (m_done += n) < m_after; }
    void note(const QString&) override {}

private:
    std::int64_t m_after, m_done = 0;
};

// Adds nothing to ClaimOutputTest; the TEST_P cases below reach addReadyClaim, setColumn, claim
// and db through it.
class ClaimBillingTest : public ClaimOutputTest
{
};

TEST_P(ClaimBillingTest, BillsReadyClaimsAndHoldsBackTheOthers)
{
    // Four ready claims; the last is given billing method E, so a run for method P leaves it
    // alone.
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t spoilt = addReadyClaim(QStringLiteral("JONESAL0"));
    const std::int64_t third = addReadyClaim(QStringLiteral("KINGBE00"));
    const std::int64_t electronic = addReadyClaim(QStringLiteral("LEEMA000"), "E");
    // An earlier batch of the primary position, and a claim billed before.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), electronic, QStringLiteral("Batch Number 1"), 11);
    // The third claim looks billed before: its first billing date must survive this run and its
    // submission count must go from 1 to 2.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), third, QStringLiteral("Initial Billing Date 1"), QDate(2026, 12, 2));
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), third, QStringLiteral("Primary Submission Count"), 1);
    // Blanking the case's policy number spoils only JONESAL0's claim, which the scrubber then
    // holds back with the insured ID reason.
    setColumn(QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), QStringLiteral("JONESAL0"), QStringLiteral("Policy Number #1"), QString());

    RecordingOutput output;
    SilentProgress quiet;
    // Position 1 and method P; the last member is the list of claims to restrict the run to, as
    // the reprint test uses it, and is empty here, so every ready claim of that position and
    // method is a candidate.
    const ClaimBillingResult result = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, quiet);

    EXPECT_EQ(result.batch, 12);
    EXPECT_EQ(output.run.batch, 12);
    // In claim order, with the spoilt and the electronic claim missing; output.kept matching it
    // shows the columns were written only for what the output kept.
    EXPECT_EQ(result.billed, (QList<std::int64_t>{first, third}));
    EXPECT_EQ(output.kept, result.billed);
    ASSERT_EQ(result.heldBack.size(), 1);
    EXPECT_EQ(result.heldBack[0].claim, spoilt);
    EXPECT_EQ(result.heldBack[0].reason, QStringLiteral("Insured ID (policy number) is missing"));
    // heldBackText gives one line per held back claim: its number, the chart in parentheses, the
    // reason, and a newline.
    EXPECT_EQ(ClaimBilling::heldBackText(result.heldBack),
              QStringLiteral("Claim %1 (JONESAL0): Insured ID (policy number) is missing\n").arg(spoilt));
    // A run with any claim held back does not count as complete.
    EXPECT_FALSE(result.complete());

    const RowData a = claim(first), b = claim(spoilt), c = claim(third), e = claim(electronic);
    // Status 1 goes to 2 on billing, with the new batch, today as both billing date and initial
    // billing date, and a first submission count of 1.
    EXPECT_EQ(a.text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(a.integer(QStringLiteral("Batch Number 1")), 12);
    EXPECT_EQ(a.date(QStringLiteral("Primary Billing Date")), QDate(2026, 12, 12));
    EXPECT_EQ(a.date(QStringLiteral("Initial Billing Date 1")), QDate(2026, 12, 12));
    EXPECT_EQ(a.integer(QStringLiteral("Primary Submission Count")), 1);
    EXPECT_EQ(c.date(QStringLiteral("Initial Billing Date 1")), QDate(2026, 12, 2));   // kept
    EXPECT_EQ(c.integer(QStringLiteral("Primary Submission Count")), 2);
    // Held back: untouched.
    EXPECT_EQ(b.text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    EXPECT_EQ(b.integer(QStringLiteral("Batch Number 1")), 0);
    EXPECT_TRUE(b.date(QStringLiteral("Primary Billing Date")).isNull());
    EXPECT_EQ(b.integer(QStringLiteral("Primary Submission Count")), 0);
    // Another billing method: not this run's.
    EXPECT_EQ(e.text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    EXPECT_EQ(e.integer(QStringLiteral("Batch Number 1")), 11);
    // The charges know they were billed to the primary.
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT COUNT(*) AS n FROM KVTRN WHERE [Claim Number] = ? AND [Billed to Insured 1] = ?"),
                                    {first, true})->integer(QStringLiteral("n")), 2);
}

// output.failOn makes the output refuse that one claim; its reason comes back as the held back
// reason and the claim stays at status 1 while the other is billed.
TEST_P(ClaimBillingTest, AFailedOutputLeavesTheClaimReady)
{
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"));
    RecordingOutput output;
    output.failOn = {first};
    SilentProgress quiet;
    const ClaimBillingResult result = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, quiet);
    EXPECT_EQ(result.billed, QList<std::int64_t>{second});
    ASSERT_EQ(result.heldBack.size(), 1);
    EXPECT_EQ(result.heldBack[0].reason, QStringLiteral("cannot render"));
    EXPECT_EQ(claim(first).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    EXPECT_EQ(claim(second).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
}

TEST_P(ClaimBillingTest, OutputThatCannotBeFinishedBillsNothing)
{
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"));
    // The output fails either when opening or when finishing; in both cases nothing is billed, and
    // only a finish failure makes the run abandon the output it had opened.
    for (const bool atOpen : {true, false}) {
        RecordingOutput output;
        (atOpen ? output.failOpen : output.failFinish) = true;
        SilentProgress quiet;
        const ClaimBillingResult result = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, quiet);
        // The output's own message becomes result.failure.
        EXPECT_EQ(result.failure, atOpen ? QStringLiteral("cannot open") : QStringLiteral("disk full"));
        EXPECT_TRUE(result.billed.isEmpty());
        EXPECT_EQ(output.abandoned, !atOpen);
        // Both claims must show no trace of billing after either failure.
        for (const std::int64_t n : {first, second}) {
            const RowData r = claim(n);
            EXPECT_EQ(r.text(QStringLiteral("Claim Status 1")), QStringLiteral("1")) << atOpen;
            EXPECT_EQ(r.integer(QStringLiteral("Batch Number 1")), 0);
            EXPECT_TRUE(r.date(QStringLiteral("Initial Billing Date 1")).isNull());
            EXPECT_EQ(r.integer(QStringLiteral("Primary Submission Count")), 0);
        }
        // Nothing went out: no charge says it was billed to the insured.
        EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT COUNT(*) AS n FROM KVTRN WHERE [Billed to Insured 1] = ?"), {true})
                      ->integer(QStringLiteral("n")), 0);
    }
}

// StoppingProgress(1) makes the first advance return false, so the run stops after the first
// claim.
TEST_P(ClaimBillingTest, AnAbortedRunKeepsWhatItBilled)
{
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"));
    const std::int64_t third = addReadyClaim(QStringLiteral("KINGBE00"));
    RecordingOutput output;
    StoppingProgress stopAfterOne(1);
    const ClaimBillingResult result = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, stopAfterOne);
    EXPECT_TRUE(result.outcome.aborted);
    EXPECT_TRUE(output.finished);   // what was billed is in the output
    // Only the claim handed over before the stop is kept and marked at status 2; the other two
    // stay ready.
    EXPECT_EQ(output.kept, QList<std::int64_t>{first});
    EXPECT_EQ(claim(first).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(claim(second).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    EXPECT_EQ(claim(third).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
}

// A reprint puts sent paper claims back and bills exactly those again, in a new batch; one EDI
// claim among them changes nothing.
TEST_P(ClaimBillingTest, ReprintBillsOnlyTheChosenPaperClaimsAgain)
{
    // A first run bills first and second; edi has method E and is then set to status 2 by hand, so
    // it looks sent.
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"));
    const std::int64_t edi = addReadyClaim(QStringLiteral("LEEMA000"), "E");
    RecordingOutput output;
    SilentProgress quiet;
    const ClaimBillingResult firstRun = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, quiet);
    ASSERT_EQ(firstRun.billed, (QList<std::int64_t>{first, second}));
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), edi, QStringLiteral("Claim Status 1"), QStringLiteral("2"));

    // A selection that includes an electronic claim is refused as a whole: putBack returns
    // EdiSelected and both claims keep status 2.
    EXPECT_EQ(ClaimReprint::putBack(*session, {first, edi}, 1), ClaimReprint::EdiSelected);
    EXPECT_EQ(claim(first).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(claim(edi).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));

    // With only paper claims putBack returns no refusal and sets first back to status 1.
    ASSERT_EQ(ClaimReprint::putBack(*session, {first}, 1), std::nullopt);
    EXPECT_EQ(claim(first).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    // Another claim made ready meanwhile is not the reprint's.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), second, QStringLiteral("Claim Status 1"), QStringLiteral("1"));
    RecordingOutput again;
    // The last member restricts the run to first, so second, ready again, is not billed; the
    // reprint gets the next batch and the submission count rises to 2.
    const ClaimBillingResult reprint = ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {first}}, again, quiet);
    EXPECT_EQ(reprint.billed, QList<std::int64_t>{first});
    EXPECT_EQ(reprint.batch, firstRun.batch + 1);
    EXPECT_EQ(claim(first).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(claim(first).integer(QStringLiteral("Batch Number 1")), reprint.batch);
    EXPECT_EQ(claim(first).integer(QStringLiteral("Primary Submission Count")), 2);
    EXPECT_EQ(claim(second).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
}

// A secondary claim read at position 2: billed() gives the carrier MED, payers[0] still holds the
// primary insured, and each line carries what the earlier payer paid and adjusted.
TEST_P(ClaimBillingTest, SecondaryClaimCarriesWhatThePrimaryDid)
{
    const std::int64_t number = addSecondaryClaim(QStringLiteral("SMITHAN0"));
    const auto c = ClaimReader(db()).read(number, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->billed().carrier, QStringLiteral("MED"));
    EXPECT_EQ(c->payers[0].insured.first, QStringLiteral("Robert"));
    ASSERT_EQ(c->lines.size(), 2);
    EXPECT_EQ(c->lines[0].earlier[0].paid, Currency::fromUnits(90));
    EXPECT_EQ(c->lines[0].earlier[0].adjusted, Currency::fromUnits(30));
    EXPECT_EQ(c->lines[1].earlier[0].paid, Currency::fromUnits(50));
    EXPECT_EQ(c->lines[1].earlier[0].adjusted, Currency::fromUnits(10));
    EXPECT_EQ(c->lines[0].earlier[0].paidOn, QDate(2026, 11, 28));
    // paidBy(1) sums the primary's payments over both lines: 90 + 50 = 140.
    EXPECT_EQ(c->paidBy(1), Currency::fromUnits(140));
    // The secondary claim as read passes the electronic scrubber.
    EXPECT_FALSE(ClaimScrubber(QDate(2026, 12, 12), true).check(*c));
}

// All three claims bill into batch 1 and PracticeCheck then finds no BilledClaim breach; clearing
// one claim's billing date and another's submission count yields one breach each.
TEST_P(ClaimBillingTest, PracticeCheckFindsBilledClaimsWithoutTheirBilling)
{
    const std::int64_t billed = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t undated = addReadyClaim(QStringLiteral("JONESAL0"));
    const std::int64_t uncounted = addReadyClaim(QStringLiteral("KINGBE00"));
    RecordingOutput output;
    SilentProgress quiet;
    ASSERT_EQ(ClaimBilling(*session).run({1, QStringLiteral("P"), {}, {}}, output, quiet).billed.size(), 3);
    // Collects only BilledClaim breaches as key: detail, so other kinds of breach in the seeded
    // data cannot disturb the comparison.
    auto billedBreaches = [&] {
        QStringList keys;
        for (const Breach& b : PracticeCheck::breaches(db()))
            if (b.kind == ClaimInvariants::BilledClaim)
                keys << b.key + QStringLiteral(": ") + b.detail;
        return keys;
    };
    EXPECT_TRUE(billedBreaches().isEmpty()) << billedBreaches().join(u'\n').toStdString();
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), undated, QStringLiteral("Primary Billing Date"), QDate());
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), uncounted, QStringLiteral("Primary Submission Count"), 0);
    // Both lines are expected in this order, undated first; QStringList equality is order
    // sensitive.
    EXPECT_EQ(billedBreaches(), (QStringList{QStringLiteral("Claim Number %1: position 1 is in batch 1 without a billing date").arg(undated),
                                             QStringLiteral("Claim Number %1: position 1 is in a batch with no submission counted").arg(uncounted)}));
    // billed is the claim left intact; nothing reads it.
    Q_UNUSED(billed);
}

TM_ENGINE_TEST_SUITE(ClaimBillingTest);

} // namespace
