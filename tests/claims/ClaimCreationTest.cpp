/*
 * Tests how unbilled charges become claims and how claims are later removed or re-statused.
 * ClaimCreation::run groups a case's unbilled charges by a key, cuts groups by the receiver's
 * maximum, drops groups not above the minimum, writes KVCLA rows and stamps each charge's Claim
 * Number. fillMissingAmounts then fills amounts and first dates, which is why runWith always calls
 * it after run. Further tests cover criteria checks, permission refusal and cancel, aborts, a
 * one-chart run, two runs sharing charges over separate connections, PracticeCheck's claim
 * breaches, ClaimDeletion and ClaimStatusChange against a record lock. Each test starts from the
 * fixture's user, paper carrier MED with receiver REC1, patient and case.
 */
#include "ClaimCreation.h"
#include "ClaimDeletion.h"
#include "ClaimStatusChange.h"
#include "RecordLock.h"
#include "TcpTable.h"
#include "ClaimInvariants.h"

#include "BatchProgress.h"
#include "FixedSession.h"
#include "PermissionItems.h"
#include "ClaimFixture.h"
#include "PracticeCheck.h"
#include "PracticeDatabase.h"
#include "RowQueries.h"
#include "SchemaTable.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Progress that lets a test act between units, or stop the run after so many.
class HookedProgress final : public BatchProgress
{
public:
    // Called with the running total after each advance; its result is advance's result, and false
    // stops the run. Left empty, every advance continues.
    std::function<bool(std::int64_t doneSoFar)> onAdvance;
    // total stays -1 until start is called, so done == total also shows that start ran and the run
    // reported every unit.
    std::int64_t total = -1, done = 0;
    void start(const QString&, std::int64_t t) override { total = t; }
    bool advance(std::int64_t n) override
    {
        done += n;
        return onAdvance ? onAdvance(done) : true;
    }
    void note(const QString&) override {}
};

class ClaimCreationTest : public ClaimTest
{
protected:
    void SetUp() override
    {
        ClaimTest::SetUp();
        // When the base setup skipped the test there is nothing to seed on, so return before
        // touching the session.
        if (IsSkipped())
            return;
        // The user code ANN is what a created claim's User Code column must carry.
        session->setUserCode(QStringLiteral("ANN"));
        // Carrier MED bills on paper through receiver REC1; adding receiver REC1 later is what
        // gives claims for this carrier a maximum.
        addCarrier("MED", "Paper", "REC1");
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        // caseNumber is the case most tests charge against; tests that need other case settings
        // make their own case.
        caseNumber = addCase(chart);
    }

    using ColumnList = std::vector<std::pair<const char*, Value>>;
    // One UPDATE per listed column, each keyed on key = value; an empty list changes nothing.
    // Table, column and key names are pasted into the SQL, values are bound.
    void update(const QString& table, const QString& key, std::int64_t value, const ColumnList& columns)
    {
        for (const auto& [name, v] : columns)
            TcpQuery::exec(db(), QStringLiteral("UPDATE %1 SET [%2] = ? WHERE [%3] = ?").arg(table, QLatin1String(name), key),
                           {v, value});
    }

    // The three method arguments fill the default billing method of positions 1, 2 and 3, which
    // the claim record test reads separately.
    void addCarrier(const char* code, const char* method, const char* receiver = "", const char* method2 = "",
                    const char* method3 = "")
    {
        insert(QStringLiteral("KVINS"), row({{"Code", code},
                                             {"Name", code},
                                             {"Default Billing Method", method},
                                             {"EMC Receiver", receiver},
                                             {"Default Billing Method 2", method2},
                                             {"Default Billing Method 3", method3}}));
    }
    // Maximum Transactions caps how many charges one claim of this receiver may hold.
    void addReceiver(const char* code, int maximum)
    {
        insert(QStringLiteral("KVECR"), row({{"Code", code}, {"Name", code}, {"Maximum Transactions", maximum},
                                             {"GroupPractice", false}}));
    }

    // A fresh creation per call, and fillMissingAmounts right after run, so Amount and First Date
    // of Service are filled before the test reads them.
    ClaimCreation::Result runWith(const ClaimCriteria& criteria, ClaimCreation::Mode mode = ClaimCreation::Mode::Claims)
    {
        HookedProgress progress;
        ClaimCreation creation(*session, mode);
        ClaimCreation::Result r = creation.run(criteria, progress);
        creation.fillMissingAmounts();
        return r;
    }

    // Claims in claim-number order, so index 0 is the first one made in a test.
    QList<RowData> claims(const QString& table = QStringLiteral("KVCLA"))
    {
        return RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM %1 ORDER BY [Claim Number]").arg(table));
    }
    // 0 means the charge is on no claim; table picks KVTRNE for estimates.
    std::int64_t claimOf(std::int64_t entry, const QString& table = QStringLiteral("KVTRN"))
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT [Claim Number] FROM %1 WHERE [Entry Number] = ?").arg(table), {entry})
            .toInt();
    }
    // The charges grouped by the claim they are on (0: unbilled), each list in entry order.
    std::map<std::int64_t, QList<std::int64_t>> byClaim(const QList<std::int64_t>& entries)
    {
        // Charges are appended in the order given, so the lists can be compared directly with
        // slices of entries.
        std::map<std::int64_t, QList<std::int64_t>> out;
        for (std::int64_t e : entries)
            out[claimOf(e)] << e;
        return out;
    }
    // Nothing half done: every claim has transactions and every claim number on a transaction exists.
    void expectWhole(Connection& c)
    {
        // Counts claims that no transaction row carries; a payment carrying the claim number is
        // enough here.
        EXPECT_EQ(TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVCLA k WHERE NOT EXISTS "
                                                     "(SELECT 1 FROM KVTRN t WHERE t.[Claim Number] = k.[Claim Number])"))
                      .toInt(),
                  0);
        // Counts transactions pointing at a claim number that has no row; 0 stays excluded as
        // unbilled.
        EXPECT_EQ(TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVTRN t WHERE t.[Claim Number] <> 0 AND NOT EXISTS "
                                                     "(SELECT 1 FROM KVCLA k WHERE k.[Claim Number] = t.[Claim Number])"))
                      .toInt(),
                  0);
    }
    // Only the four claim kinds, so breaches of other kinds in the practice data cannot disturb
    // tests about claims.
    QList<Breach> claimBreaches()
    {
        QList<Breach> out;
        for (const Breach& b : PracticeCheck::breaches(db()))
            if (QStringList{ClaimInvariants::EmptyClaim, ClaimInvariants::BillingChargeOnClaim, ClaimInvariants::ClaimAmount,
                            ClaimInvariants::ClaimStatusCode}
                    .contains(b.kind))
                out << b;
        return out;
    }

    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;
};

// Charges of one case split into claims wherever a part of the key differs: diagnosis codes 1..N
// with the indicators of the codes present, facility, and the attending provider only with the
// Attending radio. Codes beyond N do not split.
TEST_P(ClaimCreationTest, GroupingKeys)
{
    // second names columns changed on the later charge only; attending sets the radio; together
    // says whether both charges must land on one claim.
    struct Case {
        const char* name;
        ColumnList second;   // how the other charge differs from the first
        bool attending;
        bool together;
    };
    // One diagnosis code with its POA indicator, a facility, an attending provider and a fifth
    // code that lies beyond the codes compared.
    const Columns base = {{"Diagnosis Code 1", "J10"}, {"Diagnosis_Code1_POA", "Y"}, {"Facility", "F1"},
                          {"Attending Provider", "DR1"}, {"Diagnosis_Code5", "Z11"}};
    const Case cases[] = {
        {"same key", {}, false, true},
        {"other diagnosis 1", {{"Diagnosis Code 1", "J11"}}, false, false},
        {"other indicator of a code present", {{"Diagnosis_Code1_POA", "N"}}, false, false},
        {"other facility", {{"Facility", "F2"}}, false, false},
        {"other diagnosis 5 beyond N", {{"Diagnosis_Code5", "Z99"}}, false, true},
        {"other attending, Assigned radio", {{"Attending Provider", "DR2"}}, false, true},
        {"other attending, Attending radio", {{"Attending Provider", "DR2"}}, true, false},
    };
    // Declared outside the loop so that, after it, a is the first charge of the last case.
    std::int64_t a = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no charges and no claims, so the claim counts below are for this
        // case alone.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN"));
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVCLA"));
        a = addCharge(chart, caseNumber, 10.0, base);
        // A charge in between with another key, so that a key not in the order would split a run.
        const std::int64_t other = addCharge(chart, caseNumber, 5.0, {{"Diagnosis Code 1", "A00"}});
        const std::int64_t b = addCharge(chart, caseNumber, 20.0, base);
        // Only b is changed; a keeps the base key.
        update(QStringLiteral("KVTRN"), QStringLiteral("Entry Number"), b, c.second);
        ClaimCriteria criteria;
        criteria.attending = c.attending;
        const auto r = runWith(criteria);
        EXPECT_NE(claimOf(a), 0);
        EXPECT_NE(claimOf(other), claimOf(a));
        EXPECT_EQ(claimOf(a) == claimOf(b), c.together);
        // Together gives the a+b claim and other's claim, 2; apart gives 3. The three charges, 10
        // + 5 + 20, total 35 either way.
        EXPECT_EQ(r.claims.size(), c.together ? 2 : 3);
        EXPECT_EQ(r.transactions, 3);
        EXPECT_EQ(r.total, Currency::fromUnits(35));
    }
    // The claim carries the group's key.
    const RowData first =
        *RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {claimOf(a)});
    // a is from the last case, Attending radio with DR2 on b: a's claim keeps a's key, and its
    // Provider is a's attending provider DR1.
    EXPECT_EQ(first.text(QStringLiteral("Diagnosis Code 1")), QStringLiteral("J10"));
    EXPECT_EQ(first.text(QStringLiteral("Diagnosis_Code1_POA")), QStringLiteral("Y"));
    EXPECT_EQ(first.text(QStringLiteral("Facility")), QStringLiteral("F1"));
    EXPECT_EQ(first.text(QStringLiteral("Provider")), QStringLiteral("DR1"));
    // Code 5 lies beyond the compared codes and is not copied to the claim.
    EXPECT_TRUE(first.isBlank(QStringLiteral("Diagnosis_Code5")));
}

// The receiver's maximum cuts a group into claims of at most that many charges, each of which must
// exceed the minimum on its own; amounts and first dates are filled after the run.
TEST_P(ClaimCreationTest, MaximumSplitsAndEachPartMeetsTheMinimum)
{
    // MED's receiver allows 6 charges per claim.
    addReceiver("REC1", 6);
    QList<std::int64_t> entries;
    // Fourteen charges on consecutive days, twelve of 10.00 and two of 7.50: parts of 6, 6 and 2,
    // worth 60, 60 and 15.
    for (int i = 0; i < 14; ++i)
        entries << addCharge(chart, caseNumber, i < 12 ? 10.0 : 7.5, {{"Date From", QDate(2026, 3, 1 + i)}});

    ClaimCriteria criteria;
    auto r = runWith(criteria);
    ASSERT_EQ(r.claims.size(), 3);
    auto groups = byClaim(entries);
    // No charge is left unbilled.
    EXPECT_EQ(groups.count(0), 0u);
    QList<qsizetype> sizes;
    for (const auto& [claim, members] : groups)
        sizes << members.size();
    EXPECT_EQ(sizes, (QList<qsizetype>{6, 6, 2}));
    const QList<RowData> made = claims();
    EXPECT_EQ(made[0].money(QStringLiteral("Amount")), Currency::fromUnits(60));
    EXPECT_EQ(made[2].money(QStringLiteral("Amount")), Currency::fromUnits(15));
    // The second claim starts with the seventh charge, so its first date of service is the seventh
    // day.
    EXPECT_EQ(made[1].date(QStringLiteral("First Date of Service")), QDate(2026, 3, 7));
    EXPECT_TRUE(claimBreaches().isEmpty());

    // With a minimum of 15 the last part (exactly 15) stays unbilled; the others are made.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Claim Number] = 0"));
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVCLA"));
    // The last part totals exactly 15, which does not exceed the minimum, so it stays unbilled;
    // the two parts of 60 are made.
    criteria.minimum = QStringLiteral("15");
    r = runWith(criteria);
    EXPECT_EQ(r.claims.size(), 2);
    groups = byClaim(entries);
    // groups[0] holds the unbilled charges: the last two entries, 7.50 each.
    EXPECT_EQ(groups[0], entries.mid(12));
}

// Groups that get no claim: a total equal to the minimum, zero charges with a blank minimum, a
// cash case, a case without any carrier, a case outside the case criteria. Nothing placed brings
// the "Information".
TEST_P(ClaimCreationTest, GroupsWithoutClaimAndTheInformation)
{
    // caseColumns changes the fresh case; amount is its single charge; minimum and carriers go
    // into the criteria.
    struct Case {
        const char* name;
        ColumnList caseColumns;
        double amount;
        const char* minimum;
        const char* carriers;
    };
    const Case cases[] = {
        {"total equal to the minimum", {}, 25.0, "25.00", ""},
        {"zero charges, blank minimum", {}, 0.0, "", ""},
        {"cash case", {{"Cash Case", true}}, 80.0, "", ""},
        {"no carrier", {{"Insurance Carrier #1", ""}}, 80.0, "", ""},
        {"first carrier not in the list", {}, 80.0, "", "BC,AET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh case per row, so case columns from one row do not carry into the next.
        const std::int64_t kase = addCase(chart);
        update(QStringLiteral("KVCAS"), QStringLiteral("Case Number"), kase, c.caseColumns);
        const std::int64_t entry = addCharge(chart, kase, c.amount);
        ClaimCriteria criteria;
        criteria.minimum = QString::fromLatin1(c.minimum);
        criteria.carriers = QString::fromLatin1(c.carriers);
        // Each row must show the Information box, since no claim is placed.
        boxes.expectInform(ClaimCreation::InformationText, QStringLiteral("Information"));
        HookedProgress progress;
        // create asks the callback for criteria, as a dialog would, then runs; the result is
        // present because criteria were given.
        const auto r = ClaimCreation(*session).create([&] { return std::optional<ClaimCriteria>(criteria); }, progress);
        boxes.verify();
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->claims.isEmpty());
        EXPECT_EQ(claimOf(entry), 0);
        // Progress still reaches its total though nothing was billed.
        EXPECT_EQ(progress.done, progress.total);
        // Drop the charge so the next row's case is the only one with a charge.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN"));
    }
    EXPECT_TRUE(claims().isEmpty());
}

// The claim record: statuses and billing methods per payer position, receivers, provider, user,
// creation date and zero counters.
TEST_P(ClaimCreationTest, ClaimRecordOfPrimaryOnlyAndThreeCarrierCases)
{
    // SEC: secondary default Paper with receiver REC2; TER: the tertiary default is lower-case
    // paper.
    addCarrier("SEC", "Paper", "REC2", "Paper", "");
    addCarrier("TER", "Paper", "", "", "paper");
    // A case with carriers on all three positions, plus a billing code and an indicator the claim
    // must copy.
    const std::int64_t three = addCase(chart, {{"Insurance Carrier #2", "SEC"}, {"Insurance Carrier #3", "TER"},
                                               {"Billing Code", "B"}, {"Indicator 1", "IND"}});
    addCharge(chart, caseNumber, 30.0);
    addCharge(chart, three, 40.0, {{"Attending Provider", "DR9"}});
    const auto r = runWith(ClaimCriteria{});
    ASSERT_EQ(r.claims.size(), 2);
    const QList<RowData> made = claims();
    const RowData& primaryOnly = made[0];
    const RowData& full = made[1];

    auto expectColumns = [](const RowData& claim, std::initializer_list<std::pair<const char*, const char*>> want) {
        for (const auto& [column, value] : want)
            EXPECT_EQ(claim.text(QLatin1String(column)), QLatin1String(value)) << column;
    };
    // The primary-only claim: position 1 is ready at 1, while positions 2 and 3, with no carrier,
    // get status 6.
    expectColumns(primaryOnly, {{"Claim Status 1", "1"}, {"Claim Status 2", "6"}, {"Claim Status 3", "6"},
                                {"Primary Billing Method", "P"}, {"Secondary Billing Method", "P"},
                                {"Tertiary Billing Method", ""}, {"EMC Receiver 1", "REC1"}, {"Provider", "DR1"},
                                {"User Code", "ANN"}, {"Insurance Carrier 1", "MED"}});
    // Only the exact word "Paper" is paper; the secondary and tertiary read their own columns.
    expectColumns(full, {{"Claim Status 1", "1"}, {"Claim Status 2", "1"}, {"Claim Status 3", "1"},
                         {"Secondary Billing Method", "P"}, {"Tertiary Billing Method", "E"}, {"EMC Receiver 2", "REC2"},
                         {"Insurance Carrier 3", "TER"}, {"Billing Code", "B"}, {"Indicator 1", "IND"}});
    // Date Created equals the fixture clock's today.
    EXPECT_EQ(full.date(QStringLiteral("Date Created")), clock.today());
    // A new claim has no batch on any position and no submission yet.
    for (const char* zero : {"Batch Number 1", "Batch Number 2", "Batch Number 3", "Primary Submission Count"})
        EXPECT_EQ(full.integer(QLatin1String(zero)), 0) << zero;
    EXPECT_EQ(full.money(QStringLiteral("Amount")), Currency::fromUnits(40));

    // With the Attending radio the attending provider is the claim's provider; a carrier of
    // electronic default gives "E".
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVINS SET [Default Billing Method] = ? WHERE [Code] = ?"), {"Electronic", "MED"});
    // The only unbilled charge; every earlier one is already on a claim, so the run makes exactly
    // one.
    const std::int64_t entry = addCharge(chart, caseNumber, 12.0, {{"Attending Provider", "DR7"}});
    ClaimCriteria attending;
    attending.attending = true;
    attending.provider = QStringLiteral("DR7");
    ASSERT_EQ(runWith(attending).claims.size(), 1);
    const auto claim = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {claimOf(entry)});
    ASSERT_TRUE(claim);
    expectColumns(*claim, {{"Provider", "DR7"}, {"Primary Billing Method", "E"}});
}

// Estimates run over their own tables, and their primary method is always paper.
TEST_P(ClaimCreationTest, EstimateModeUsesTheEstimateTables)
{
    // MED is switched to electronic so the P expected below cannot come from the carrier default.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVINS SET [Default Billing Method] = ? WHERE [Code] = ?"), {"Electronic", "MED"});
    const std::int64_t real = addCharge(chart, caseNumber, 50.0);
    // A copy of the real charge in the estimate table; the run in Estimates mode must stamp only
    // this copy and write only KVCLAE.
    const std::int64_t estimate = insert(QStringLiteral("KVTRNE"), transaction(real));
    const auto r = runWith(ClaimCriteria{}, ClaimCreation::Mode::Estimates);
    ASSERT_EQ(r.claims.size(), 1);
    EXPECT_EQ(claimOf(real), 0);
    EXPECT_EQ(claimOf(estimate, QStringLiteral("KVTRNE")), r.claims.front());
    EXPECT_TRUE(claims().isEmpty());
    const QList<RowData> made = claims(QStringLiteral("KVCLAE"));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].text(QStringLiteral("Primary Billing Method")), QStringLiteral("P"));
    EXPECT_EQ(made[0].money(QStringLiteral("Amount")), Currency::fromUnits(50));
}

// The dialog's checks in order, each with its field; nothing is run for refused criteria.
TEST_P(ClaimCreationTest, CriteriaChecks)
{
    using Field = ClaimCriteria::Field;
    // An empty field means the criteria are accepted; message is then empty and unchecked.
    struct Case {
        const char* name;
        std::function<void(ClaimCriteria&)> set;
        std::optional<Field> field;
        const char* message;
    };
    // Any carrier code over 5 characters is refused, also the last one with no comma after it;
    // with dates and charts both reversed the date refusal comes first; a leading space and cents
    // are accepted in the minimum.
    const Case cases[] = {
        {"dates reversed", [](ClaimCriteria& c) { c.fromDate = QDate(2026, 5, 2); c.toDate = QDate(2026, 5, 1); }, Field::ToDate,
         "A date entered is not correct.  Enter a valid date\nand make sure that the TO date is on or after the FROM date."},
        {"charts reversed", [](ClaimCriteria& c) { c.fromChart = "SMIJO000"; c.toChart = "ADAJO000"; }, Field::ToChart,
         "The TO Chart Number is not correct.  Enter a number that\nis \"alphabetically greater\" than the FROM Chart Number."},
        {"second carrier of six", [](ClaimCriteria& c) { c.carriers = "MED,BCBSTX"; }, Field::Carriers,
         "Each insurance code must be 5 (or less) characters."},
        {"tail of six without comma", [](ClaimCriteria& c) { c.carriers = "ABCDEF"; }, Field::Carriers,
         "Each insurance code must be 5 (or less) characters."},
        {"minimum not a number", [](ClaimCriteria& c) { c.minimum = "12,x"; }, Field::Minimum,
         "The minimum claim amount must be a number, such as 25.00."},
        {"dates checked before charts", [](ClaimCriteria& c) {
             c.fromDate = QDate(2026, 5, 2); c.toDate = QDate(2026, 5, 1); c.toChart = "A"; c.fromChart = "B"; }, Field::ToDate,
         "A date entered is not correct.  Enter a valid date\nand make sure that the TO date is on or after the FROM date."},
        {"five and two characters", [](ClaimCriteria& c) { c.carriers = "BCBST,MC"; }, std::nullopt, ""},
        {"same day, same chart, blank minimum", [](ClaimCriteria& c) {
             c.fromDate = c.toDate = QDate(2026, 5, 1); c.fromChart = c.toChart = "SMIJO000"; }, std::nullopt, ""},
        {"minimum with cents", [](ClaimCriteria& c) { c.minimum = " 25.50"; }, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaimCriteria criteria;
        c.set(criteria);
        // check returns the first refusal, with the field to focus and the exact message.
        const auto refusal = criteria.check();
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->field, *c.field);
            EXPECT_EQ(refusal->message, QString::fromLatin1(c.message));
        }
    }

    // The provider radio is kept as "1"/"0" under the dialog's key.
    ClaimCriteria::saveAttendingDefault(*settings, true);
    // The radio is saved as 1 under the Claim Create dialog key and read back as true; saving
    // false reads back false.
    EXPECT_EQ(settings->readString(Settings::dialogKey(QStringLiteral("Claim Create")), QStringLiteral("Attending Provider")),
              QStringLiteral("1"));
    EXPECT_TRUE(ClaimCriteria::attendingDefault(*settings));
    ClaimCriteria::saveAttendingDefault(*settings, false);
    EXPECT_FALSE(ClaimCriteria::attendingDefault(*settings));
}

// Cancel still fills empty claim amounts and first dates; a refused permission does nothing at all.
TEST_P(ClaimCreationTest, CancelFillsAmountsAndRefusalDoesNothing)
{
    // An existing claim with no amount, carrying one charge.
    const std::int64_t claim = insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart}, {"Case Number", caseNumber},
                                                                   {"Claim Status 1", "1"}, {"Claim Status 2", "6"},
                                                                   {"Claim Status 3", "6"}}));
    // 33.333 fills the claim Amount as 33.33 (3333 cents), and the charge's date fills First Date
    // of Service.
    addCharge(chart, caseNumber, 33.333, {{"Claim Number", claim}, {"Date From", QDate(2026, 2, 3)}});
    const std::int64_t unbilled = addCharge(chart, caseNumber, 10.0);
    HookedProgress progress;
    bool asked = false;

    // The check refuses only CreateClaims: create returns nothing, never asks for criteria and
    // fills no amount.
    session->setPermissionCheck([](int item) { return item != PermissionItems::CreateClaims; });
    EXPECT_FALSE(ClaimCreation(*session).create([&] { asked = true; return std::optional<ClaimCriteria>(); }, progress));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(claims().front().value(QStringLiteral("Amount")).isNull());

    // No permission check: criteria are asked for, the callback cancels by returning none, create
    // returns nothing, yet the claim's amount and first date are filled and the unbilled charge
    // stays off any claim.
    session->setPermissionCheck({});
    EXPECT_FALSE(ClaimCreation(*session).create([&] { asked = true; return std::optional<ClaimCriteria>(); }, progress));
    EXPECT_TRUE(asked);
    const RowData filled = claims().front();
    EXPECT_EQ(filled.money(QStringLiteral("Amount")), Currency::fromCents(3333));
    EXPECT_EQ(filled.date(QStringLiteral("First Date of Service")), QDate(2026, 2, 3));
    EXPECT_EQ(claimOf(unbilled), 0);
}

// An abort between claims keeps the claims made whole and leaves the rest unbilled.
TEST_P(ClaimCreationTest, AbortMidwayLeavesNoHalfClaim)
{
    // Six patients with one case and three charges each, so each case is one claim of three
    // charges, 18 charges in all.
    QList<std::int64_t> entries;
    for (int c = 0; c < 6; ++c) {
        const QString other = QStringLiteral("PAT%1").arg(c, 5, 10, QLatin1Char('0'));
        addPatient(other, QStringLiteral("Patient"), QString::number(c));
        const std::int64_t kase = addCase(other);
        for (int i = 0; i < 3; ++i)
            entries << addCharge(other, kase, 10.0 + i);
    }
    HookedProgress progress;
    // Progress counts charges here: after the second claim of three, done reaches 6 and the run
    // stops.
    progress.onAdvance = [](std::int64_t done) { return done < 6; };   // stop after the second claim
    const auto r = ClaimCreation(*session).run(ClaimCriteria{}, progress);
    EXPECT_TRUE(r.outcome.aborted);
    EXPECT_EQ(r.claims.size(), 2);
    auto groups = byClaim(entries);
    // 18 charges minus the 6 on the two claims leaves 12 unbilled.
    EXPECT_EQ(groups[0].size(), 12);
    for (std::int64_t claim : r.claims)
        EXPECT_EQ(groups[claim].size(), 3);
    // No claim without charges and no charge pointing at a missing claim.
    expectWhole(db());
}

// Transaction entry's Print Claim: the run for one chart leaves the other charts' charges unbilled.
TEST_P(ClaimCreationTest, OneChartRunTouchesOnlyThatChart)
{
    addPatient(QStringLiteral("OTHER000"), QStringLiteral("Other"), QStringLiteral("Anne"));
    const std::int64_t otherCase = addCase(QStringLiteral("OTHER000"));
    const std::int64_t mine = addCharge(chart, caseNumber, 40.0);
    const std::int64_t theirs = addCharge(QStringLiteral("OTHER000"), otherCase, 25.0);
    HookedProgress progress;
    // The chart argument limits the run to that chart's charges.
    const auto r = ClaimCreation(*session).run(ClaimCriteria{}, progress, chart);
    ASSERT_EQ(r.claims.size(), 1);
    EXPECT_EQ(claimOf(mine), r.claims.front());
    EXPECT_EQ(claimOf(theirs), 0);
}

// Two workstations create claims at once: the second runs to the end while the first is between
// its claims, holding charges it read before. Every charge ends on one claim; the first run keeps
// no claim whose charges the other took.
TEST_P(ClaimCreationTest, TwoRunsAtOnceShareTheCharges)
{
    // Five patients, four charges each, alternating diagnosis R05 and J10: two claims of two per
    // patient, ten claims and twenty charges.
    QList<std::int64_t> entries;
    for (int c = 0; c < 5; ++c) {
        const QString other = QStringLiteral("TWO%1").arg(c, 5, 10, QLatin1Char('0'));
        addPatient(other, QStringLiteral("Patient"), QString::number(c));
        const std::int64_t kase = addCase(other);
        for (int i = 0; i < 4; ++i)
            entries << addCharge(other, kase, 20.0, {{"Diagnosis Code 1", i % 2 ? "J10" : "R05"}});
    }
    // A second connection and session sharing the clock and settings, as another workstation would
    // have.
    std::unique_ptr<Connection> second = openAnother();
    ScriptedMessageBoxes otherBoxes;
    FixedSession otherSession(*second, otherBoxes, clock, *settings);
    ClaimCreation::Result otherResult;
    bool ranOther = false;

    HookedProgress progress;
    // At the first advance, when the first run has made one claim, the second run runs to the end
    // on the other connection.
    progress.onAdvance = [&](std::int64_t) {
        if (!ranOther) {
            ranOther = true;
            HookedProgress quiet;
            otherResult = ClaimCreation(otherSession).run(ClaimCriteria{}, quiet);
        }
        return true;
    };
    const auto first = ClaimCreation(*session).run(ClaimCriteria{}, progress);
    ClaimCreation(*session).fillMissingAmounts();

    EXPECT_TRUE(first.outcome.complete());
    EXPECT_TRUE(otherResult.outcome.complete());
    // The first run keeps only the claim it made before the other run; the charges it had read
    // were taken by the other run, which made the remaining nine.
    EXPECT_EQ(first.claims.size(), 1);
    EXPECT_EQ(otherResult.claims.size(), 9);
    // Each charge is counted by exactly one run: 2 + 18 = 20.
    EXPECT_EQ(first.transactions + otherResult.transactions, entries.size());
    EXPECT_EQ(claims().size(), 10);
    const auto groups = byClaim(entries);
    EXPECT_EQ(groups.count(0), 0u);
    // Every claim holds exactly two charges, so no claim was made twice or split.
    for (const auto& [claim, members] : groups)
        EXPECT_EQ(members.size(), 2) << claim;
    expectWhole(db());
    EXPECT_TRUE(claimBreaches().isEmpty());
}

// The practice check names each kind of claim breach. Payments applied to a claim's charge carry
// its claim number and are no breach; they only take the claim out of the amount comparison.
TEST_P(ClaimCreationTest, PracticeCheckFindsClaimBreaches)
{
    // A claim row differing only by the status of position 2 and the amount.
    auto claimRow = [&](const char* status2, double amount) {
        return insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Claim Status 1", "1"},
                                                    {"Claim Status 2", status2}, {"Claim Status 3", "6"}, {"Amount", amount}}));
    };
    // paid: a charge and a payment; empty: no transactions; onlyPayment: only a payment; wrong:
    // amount 10 for a 12.345 charge and status 9 at position 2; right: status 2 and a matching
    // amount.
    const std::int64_t paid = claimRow("6", 30.0), empty = claimRow("6", 0.0), onlyPayment = claimRow("6", 0.0),
                       wrong = claimRow("9", 10.0), right = claimRow("2", 12.35);
    addCharge(chart, caseNumber, 30.0, {{"Claim Number", paid}});
    // The payment carries the claim number like the charge; it takes paid out of the amount
    // comparison and raises no breach.
    addPayment(chart, caseNumber, "I", -5.0, "1", {{"Claim Number", paid}});
    addPayment(chart, caseNumber, "I", -5.0, "1", {{"Claim Number", onlyPayment}});
    addCharge(chart, caseNumber, 12.345, {{"Claim Number", wrong}});
    addCharge(chart, caseNumber, 12.345, {{"Claim Number", right}});
    // A charge of transaction type H on right is reported as a billing charge on a claim.
    const std::int64_t billing = addCharge(chart, caseNumber, 2.0, {{"Claim Number", right}, {"Transaction Type", "H"}});
    // right's amount is raised to include the 2.00, and no amount breach is expected for it.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCLA SET [Amount] = ? WHERE [Claim Number] = ?"), {14.35, right});
    // A blank status is no breach on a position without a carrier, and one where a carrier is.
    const std::int64_t unused = claimRow("6", 7.0), blank = claimRow("6", 7.0);
    addCharge(chart, caseNumber, 7.0, {{"Claim Number", unused}});
    addCharge(chart, caseNumber, 7.0, {{"Claim Number", blank}});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCLA SET [Claim Status 3] = ' ' WHERE [Claim Number] IN (?, ?)"), {unused, blank});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCLA SET [Insurance Carrier 3] = 'TER' WHERE [Claim Number] = ?"), {blank});

    const QString k = QStringLiteral("Claim Number %1");
    const QString kvcla = QStringLiteral("KVCLA");
    // Compared as a whole list, so order and count both matter: wrong has two breaches, and the
    // blank status shows as an empty string.
    const QList<Breach> expected = {
        {ClaimInvariants::EmptyClaim, kvcla, k.arg(empty), QStringLiteral("no charge carries it")},
        {ClaimInvariants::EmptyClaim, kvcla, k.arg(onlyPayment), QStringLiteral("no charge carries it")},
        {ClaimInvariants::ClaimAmount, kvcla, k.arg(wrong), QStringLiteral("Amount is 10.00, not 12.35")},
        {ClaimInvariants::ClaimStatusCode, kvcla, k.arg(wrong), QStringLiteral("Claim Status 2 is \"9\", not a claim status")},
        {ClaimInvariants::ClaimStatusCode, kvcla, k.arg(blank), QStringLiteral("Claim Status 3 is \"\", not a claim status")},
        {ClaimInvariants::BillingChargeOnClaim, QStringLiteral("KVTRN"), QStringLiteral("Entry Number %1").arg(billing),
         QStringLiteral("billing charge on claim %1").arg(right)},
    };
    EXPECT_EQ(claimBreaches(), expected);
}

// Deleting claims releases exactly their transactions, queues a claim update for each sent payer
// position, and stops whole at an abort.
TEST_P(ClaimCreationTest, DeleteReleasesExactlyItsTransactions)
{
    // A claim with positions 1 and 3 at status 2, a claim amount of 30 and a first date of
    // service; the flags set which positions count as sent.
    auto claimRow = [&](bool primarySent, bool tertiarySent) {
        return insert(QStringLiteral("KVCLA"),
                      row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Claim Status 1", "2"}, {"Claim Status 2", "6"},
                           {"Claim Status 3", "2"}, {"Primary Sent", primarySent}, {"Tertiary Sent", tertiarySent},
                           {"Amount", 30.0}, {"First Date of Service", QDateTime(QDate(2026, 3, 2), QTime(0, 0))}}));
    };
    // gone is sent on positions 1 and 3; kept and third are sent on none.
    const std::int64_t gone = claimRow(true, true), kept = claimRow(false, false), third = claimRow(false, false);
    const std::int64_t a = addCharge(chart, caseNumber, 10.0, {{"Claim Number", gone}});
    const std::int64_t b = addCharge(chart, caseNumber, 20.0, {{"Claim Number", gone}});
    const std::int64_t c = addCharge(chart, caseNumber, 30.0, {{"Claim Number", kept}});
    const std::int64_t d = addCharge(chart, caseNumber, 40.0, {{"Claim Number", third}});

    HookedProgress progress;
    progress.onAdvance = [](std::int64_t done) { return done < 2; };   // stop after the second claim
    // 999 names no claim. With the stop at two units only gone is deleted; third and kept, later
    // in the list, stay with their charges.
    const auto r = ClaimDeletion::remove(*session, ClaimCreation::Mode::Claims, {gone, 999, third, kept}, progress);
    EXPECT_TRUE(r.outcome.aborted);
    EXPECT_EQ(r.deleted, (QList<std::int64_t>{gone}));
    // released counts the two charges freed from gone.
    EXPECT_EQ(r.released, 2);
    EXPECT_EQ(claimOf(a), 0);
    EXPECT_EQ(claimOf(b), 0);
    EXPECT_EQ(claimOf(c), kept);
    EXPECT_EQ(claimOf(d), third);
    EXPECT_EQ(claims().size(), 2);
    // One update row per sent position of gone, 1 and 3, each with claim status 9 and the claim's
    // amount 30.
    const QList<RowData> updates =
        RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVCLU ORDER BY [Payer_Type]"));
    ASSERT_EQ(updates.size(), 2);
    for (const RowData& u : updates) {
        EXPECT_EQ(u.integer(QStringLiteral("Claim_Number")), gone);
        EXPECT_EQ(u.integer(QStringLiteral("Claim_Status")), 9);
        EXPECT_EQ(u.money(QStringLiteral("Amount")), Currency::fromUnits(30));
    }
    EXPECT_EQ(updates[0].integer(QStringLiteral("Payer_Type")), 1);
    EXPECT_EQ(updates[1].integer(QStringLiteral("Payer_Type")), 3);
    expectWhole(db());
    // The confirmation for two claims ends with the question put to the user.
    EXPECT_TRUE(ClaimDeletion::confirmText(2).endsWith(QStringLiteral("Are you sure you want to delete these claims?")));
}

// A status change over a batch touches only the positions that carry the batch number; a claim
// held elsewhere is reported with the lock message and left as it was, the others are changed.
TEST_P(ClaimCreationTest, StatusChangeByBatchPerPositionAndLockedClaim)
{
    // A claim with batch numbers for positions 1 and 2, a primary method and secondary method P;
    // positions 1 and 2 start at status 1.
    auto claimRow = [&](int batch1, int batch2, const char* method1) {
        return insert(QStringLiteral("KVCLA"),
                      row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Claim Status 1", "1"}, {"Claim Status 2", "1"},
                           {"Claim Status 3", "6"}, {"Batch Number 1", batch1}, {"Batch Number 2", batch2}, {"Batch Number 3", 0},
                           {"Primary Billing Method", method1}, {"Secondary Billing Method", "P"}}));
    };
    // In batch 5: primary on position 1, secondary on position 2 only, locked on both; other is in
    // batch 7.
    const std::int64_t primary = claimRow(5, 0, "P"), secondary = claimRow(0, 5, "E"), other = claimRow(7, 7, "P"),
                       locked = claimRow(5, 5, "P");
    // Statuses of the three positions followed by the primary method, such as 116P before any
    // change.
    auto statuses = [&](std::int64_t claim) {
        const auto r = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {claim});
        return r->text(QStringLiteral("Claim Status 1")) + r->text(QStringLiteral("Claim Status 2")) + r->text(QStringLiteral("Claim Status 3"))
               + r->text(QStringLiteral("Primary Billing Method"));
    };

    ClaimStatusChange change;
    // check refuses a missing from status first, then a missing to status, and accepts once both,
    // the methods and the batch are set.
    EXPECT_EQ(change.check(), QStringLiteral("The 'from' status/billing method was not selected.  No changes were made"));
    change.fromStatus = ClaimStatus::ReadyToSend;
    EXPECT_EQ(change.check(), QStringLiteral("The 'to' status/billing method was not selected.  No changes were made"));
    change.toStatus = ClaimStatus::Sent;
    change.fromMethod = QStringLiteral("P");
    change.toMethod = QStringLiteral("E");
    change.scope = ClaimStatusChange::Scope::Batch;
    change.batch = 5;
    EXPECT_FALSE(change.check());

    // Another window holds one claim of the batch.
    TcpTable t(db());
    // Position a table on locked's primary key to get its record number, which the lock is taken
    // on.
    t.setTableName(QStringLiteral("KVCLA"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    ASSERT_TRUE(t.findKey({locked}));
    LockOwner holder{QStringLiteral("Claim Edit")};
    // Held by an owner named Claim Edit, so apply cannot lock that claim.
    ASSERT_EQ(RecordLocks::acquire(db(), QStringLiteral("KVCLA"), t.recNo(), &holder), LockResult::Acquired);

    HookedProgress progress;
    const auto r = change.apply(*session, ClaimCreation::Mode::Claims, progress);
    // Released right after apply so the reads below see the rows as apply left them.
    RecordLocks::release(db(), QStringLiteral("KVCLA"), t.recNo(), &holder);
    // Changed in claim order; locked counts as one failure and its message starts with its claim
    // number.
    EXPECT_EQ(r.changed, (QList<std::int64_t>{primary, secondary}));
    EXPECT_EQ(r.outcome.failed, 1);
    EXPECT_TRUE(r.outcome.lastFailure.startsWith(QStringLiteral("Claim %1: ").arg(locked))) << r.outcome.lastFailure.toStdString();
    // Position 1 was in batch 5 with method P: status 2 and method E.
    EXPECT_EQ(statuses(primary), QStringLiteral("216E"));
    EXPECT_EQ(statuses(secondary), QStringLiteral("126E"));   // its primary is not in batch 5
    // other is in batch 7, and locked could not be locked: both keep 116P.
    EXPECT_EQ(statuses(other), QStringLiteral("116P"));
    EXPECT_EQ(statuses(locked), QStringLiteral("116P"));

    // Selected claims, one position, any status: Challenge is reported for the collection item.
    ClaimStatusChange challenge;
    // Only other, only position 2, whatever its status: it goes to Challenge, seen as 4, and is
    // listed in challenged.
    challenge.selected = {other};
    challenge.position = 2;
    challenge.anyFromStatus = true;
    challenge.toStatus = ClaimStatus::Challenge;
    const auto c = challenge.apply(*session, ClaimCreation::Mode::Claims, progress);
    EXPECT_EQ(c.challenged, (QList<std::int64_t>{other}));
    EXPECT_EQ(statuses(other), QStringLiteral("146P"));
}

TM_ENGINE_TEST_SUITE(ClaimCreationTest);

} // namespace
