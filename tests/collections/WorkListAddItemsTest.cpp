/*
 * Exercises the Add Items command, the tickler and the work-list refresh against the database the
 * work-list fixture builds. Each test inserts patients, statements, claims, charges or items, then
 * runs a WorkListAddItems, Tickler or WorkListRefresh on the shared session with a SilentProgress,
 * and reads KVWRK back through the fixture's items() and item() helpers. Several tests run one
 * command more than once and empty KVWRK in between, so the added and duplicate counts show which
 * rows each filter lets through. Expected message boxes are queued on boxes before the call that
 * raises them, and verify() checks them afterwards.
 */
#include "BatchProgress.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "Tickler.h"
#include "WorkList.h"
#include "WorkListItems.h"
#include "WorkListAddItems.h"
#include "WorkListFixture.h"
#include "WorkListRefresh.h"

#include <functional>

namespace {

// Adds a statement builder and a notes reader to the work-list fixture. Each TEST_P below runs for
// every parameter that the suite macro at the end supplies.
class WorkListAddItemsTest : public WorkListTest
{
protected:
    // Inserts a KVSTA statement of type S for chart with the given status code and returns its
    // key. Entries in more are set after the defaults, so they replace them. Because the
    // submission count is 1, a submissionsAbove of 1 excludes every statement built here.
    std::int64_t addStatement(const QString& chart, const QString& status, Columns more = {})
    {
        RowData r = row({{"Chart Number", chart}, {"Status", status}, {"Statement Type", "S"}, {"Submission Count", 1}});
        for (const auto& [name, value] : more)
            r.set(QString::fromUtf8(name), value);
        return insert(QStringLiteral("KVSTA"), r);
    }
    // Reads an item's Office Notes through the fixture's item(). For a missing item, that
    // expectation fails and the text comes back empty.
    QString notes(std::int64_t item) { return WorkListTest::item(item).text(QStringLiteral("Office Notes")); }
};

// OWES0001 owes 80.00 and has a failed statement (status 3) and a Done one (status 4); LOW00001
// owes 5.00 and has one statement with status 2. The failed statement is already an item, so the
// first run counts it as a duplicate, and the balance minimum holds LOW00001 back.
TEST_P(WorkListAddItemsTest, StatementsNotDoneBecomeGuarantorItemsOnceWithTheirOrigin)
{
    addPatient(QStringLiteral("OWES0001"), QStringLiteral("Owes"), QStringLiteral("A"), {{"Patient_Remainder_Balance", 80.0}});
    addPatient(QStringLiteral("LOW00001"), QStringLiteral("Low"), QStringLiteral("B"), {{"Patient_Remainder_Balance", 5.0}});
    const std::int64_t failed = addStatement(QStringLiteral("OWES0001"), QStringLiteral("3"), {{"Comment", "Returned mail"}});
    const std::int64_t done = addStatement(QStringLiteral("OWES0001"), QStringLiteral("4"));
    const std::int64_t low = addStatement(QStringLiteral("LOW00001"), QStringLiteral("2"));
    // The failed statement is on the list already.
    addItem(QStringLiteral("OWES0001"), {{"Statement_Number", failed}});

    WorkListAddItems add;
    add.balanceAbove = Currency::fromUnits(5);   // 5.00 is not above 5.00
    add.assignTo = QStringLiteral("BOB");
    add.billingComment = true;
    SilentProgress progress;
    auto r = add.run(*session, progress);
    // Nothing is added: the only statement that passes the filters is the one already on the list.
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.duplicates, 1);

    // Emptying KVWRK removes that item, so the same run now adds the failed statement instead of
    // counting it as a duplicate.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVWRK"));
    r = add.run(*session, progress);
    EXPECT_EQ(r.added, 1);
    EXPECT_TRUE(r.outcome.complete());
    ASSERT_EQ(items().size(), 1);
    const RowData it = item(items().front());
    EXPECT_EQ(it.integer(QStringLiteral("Statement_Number")), failed);
    EXPECT_EQ(it.text(QStringLiteral("Responsible Type")), QStringLiteral("P"));
    // The balance is the guarantor's remainder balance of 80.00, and User ID comes from assignTo.
    EXPECT_EQ(it.money(QStringLiteral("Balance")), Currency::fromUnits(80));
    EXPECT_EQ(it.text(QStringLiteral("User ID")), QStringLiteral("BOB"));
    // With billingComment set, the statement's Comment follows the origin line after a CR LF. The
    // date in the origin line is the one the test session treats as today.
    EXPECT_EQ(it.text(QStringLiteral("Office Notes")),
              QStringLiteral("Added from statement %1 on 12/12/2026.\r\nReturned mail").arg(failed));

    // Without a minimum every statement not Done comes, each once; Done never.
    add.balanceAbove.reset();
    add.statementStatus = WorkListAddItems::StatementStatusChoice::All;
    r = add.run(*session, progress);
    // LOW00001's statement now comes, since its 5.00 is no longer filtered out. The failed
    // statement, made by the previous run, is the one duplicate.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.duplicates, 1);
    for (std::int64_t n : items())
        EXPECT_NE(item(n).integer(QStringLiteral("Statement_Number")), done);
    EXPECT_EQ(items().size(), 2);
    (void)low;

    // Status and submission filters.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVWRK"));
    // The Challenge choice lets none of these statements through.
    add.statementStatus = WorkListAddItems::StatementStatusChoice::Challenge;
    EXPECT_EQ(add.run(*session, progress).added, 0);
    add.statementStatus = WorkListAddItems::StatementStatusChoice::All;
    // Each statement was submitted once, and 1 is not above 1, so this filter rejects all of them.
    add.submissionsAbove = 1;
    EXPECT_EQ(add.run(*session, progress).added, 0);
}

// Add Items and the tickler check "Assign To:" as Reassign does, before anything is written: a code
// that is no user's is refused saying what was not done, an empty one where the practice requires
// an assignee likewise, and a user's code in any case is stored as the user's.
TEST_P(WorkListAddItemsTest, AssignToMustNameAUserBeforeAnythingIsWritten)
{
    addPatient(QStringLiteral("OWES0001"), QStringLiteral("Owes"), QStringLiteral("A"), {{"Patient_Remainder_Balance", 80.0}});
    addStatement(QStringLiteral("OWES0001"), QStringLiteral("3"));
    // With an assignee required, an empty or blank code is a refusal for both commands.
    setPracticeSetting(WorkList::AssigneeRequiredSetting, QStringLiteral("1"));
    SilentProgress progress;
    // Pairs a name for the trace, the wording the unknown-user message uses for what was not done,
    // and a lambda that runs the command with a given code.
    struct Command {
        const char* name;
        QString notDone;
        std::function<bool(const QString&)> run;   // whether it went through
    };
    const Command commands[] = {
        {"add items", WorkListItems::NotAdded,
         [&](const QString& code) {
             WorkListAddItems add;
             add.assignTo = code;
             const auto r = add.run(*session, progress);
             // A refused run must add nothing, and a run that adds an item must not be marked
             // refused. The lambda reports the refusal flag.
             EXPECT_EQ(r.refused, r.added == 0);
             return !r.refused;
         }},
        {"tickler", WorkListItems::NotSaved,
         [&](const QString& code) {
             Tickler t(*session);
             t.patient = QStringLiteral("OWES0001");
             t.assignTo = code;
             return t.save();
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // Emptying KVWRK at the start of each pass keeps the item written by the previous command
        // out of this pass's counts.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVWRK"));
        // Expectations are queued in call order: first the unknown code BOBB, then a single space,
        // which is refused as an empty assignee rather than as an unknown user.
        boxes.expectError(WorkListItems::unknownUserMessage(QStringLiteral("BOBB"), command.notDone));
        EXPECT_FALSE(command.run(QStringLiteral("BOBB")));
        boxes.expectError(Tickler::AssigneeRequired);
        EXPECT_FALSE(command.run(QStringLiteral(" ")));
        boxes.verify();
        // Neither refusal wrote an item.
        EXPECT_TRUE(items().isEmpty());

        // Surrounding spaces and lower case are accepted, and the stored User ID is the user's own
        // code, BOB.
        ASSERT_TRUE(command.run(QStringLiteral(" bob ")));
        ASSERT_EQ(items().size(), 1);
        EXPECT_EQ(item(items().front()).text(QStringLiteral("User ID")), QStringLiteral("BOB"));
    }
}

TEST_P(WorkListAddItemsTest, DelinquentPaymentsTakeOnlyGuarantorsBehindOnTheirPlan)
{
    // chart, payment plan, Followed Plan (null: never recorded), comes with "Add Delinquent Payments"
    struct Case {
        const char* chart;
        const char* plan;
        Value followed;
        bool comes;
    };
    const Case cases[] = {
        {"BEHIND01", "P25", false, true},
        {"NOTSEEN1", "P50", Value(), true},     // on a plan, keeping it never recorded
        {"KEEPS001", "P25", true, false},
        {"NOPLAN01", "", false, false},         // no plan: nothing to be behind on
    };
    // Maps each statement number to whether it should become an item.
    QHash<std::int64_t, bool> expected;
    for (const Case& c : cases) {
        const QString chart = QString::fromLatin1(c.chart);
        addPatient(chart, chart, QStringLiteral("A"),
                   {{"Patient_Remainder_Balance", 40.0}, {"Payment Plan", c.plan}, {"Followed Plan", c.followed}});
        // Every guarantor owes 40.00 and has one statement with status 2, so only the plan fields
        // tell the cases apart.
        expected.insert(addStatement(chart, QStringLiteral("2")), c.comes);
    }

    WorkListAddItems add;
    add.delinquentOnly = true;
    SilentProgress progress;
    const auto r = add.run(*session, progress);
    EXPECT_TRUE(r.outcome.complete());
    QHash<std::int64_t, bool> got;
    // Every statement starts at false and is set to true only when found on an item, so the
    // comparison catches both missing and extra items.
    for (std::int64_t n : expected.keys())
        got.insert(n, false);
    for (std::int64_t n : items())
        got[item(n).integer(QStringLiteral("Statement_Number"))] = true;
    EXPECT_EQ(got, expected);

    // Without the choice every guarantor's statement comes; the ones made already stay single.
    add.delinquentOnly = false;
    const auto all = add.run(*session, progress);
    // KEEPS001 and NOPLAN01, left out before, are added now, and the two made by the delinquent
    // run count as duplicates.
    EXPECT_EQ(all.added, 2);
    EXPECT_EQ(all.duplicates, 2);
}

TEST_P(WorkListAddItemsTest, ClaimsBecomeCarrierItemsPerPositionNotDone)
{
    addPatient(QStringLiteral("PAT00001"), QStringLiteral("Roe"), QStringLiteral("Rick"));
    const std::int64_t cs = addCase(QStringLiteral("PAT00001"), {{"Insurance Carrier #2", "SEC"}, {"Policy Number #2", "S-2"}});
    // The claim has MED as primary with status 6 and SEC as secondary with status 2; only the
    // secondary position becomes an item.
    const std::int64_t claim = insert(QStringLiteral("KVCLA"), row({{"Chart Number", "PAT00001"},
                                                                    {"Case Number", cs},
                                                                    {"Insurance Carrier 1", "MED"},
                                                                    {"Insurance Carrier 2", "SEC"},
                                                                    {"Claim Status 1", "6"},
                                                                    {"Claim Status 2", "2"},
                                                                    {"Amount", 90.0}}));
    // Links the charge to the claim with the primary paid and the secondary responsible but
    // unpaid. The primary's payment is stored as -50.00.
    addCharge(QStringLiteral("PAT00001"), cs, 90.0,
              {{"Claim Number", claim}, {"Insurance 1 Paid", true}, {"Insurance 2 Responsible", true},
               {"Insurance 2 Paid", false}, {"Insurance 1 Amount Paid", -50.0}});

    WorkListAddItems add;
    add.source = WorkListAddItems::Source::Claims;
    SilentProgress progress;
    const auto r = add.run(*session, progress);
    EXPECT_EQ(r.added, 1);   // the primary is Done
    ASSERT_EQ(items().size(), 1);
    const RowData it = item(items().front());
    EXPECT_EQ(it.text(QStringLiteral("Responsible Type")), QStringLiteral("I"));
    EXPECT_EQ(it.text(QStringLiteral("Responsible Party")), QStringLiteral("SEC"));
    // The policy number comes from the case's second policy, matching the secondary carrier's
    // position.
    EXPECT_EQ(it.text(QStringLiteral("Policy Number")), QStringLiteral("S-2"));
    // The estimate is the 90.00 charge plus the -50.00 primary payment: 90.00 - 50.00 = 40.00.
    EXPECT_EQ(it.money(QStringLiteral("Insurance_Estimate")), Currency::fromUnits(40));
    EXPECT_EQ(it.text(QStringLiteral("Office Notes")),
              QStringLiteral("Added from claim %1 (secondary carrier SEC) on 12/12/2026.").arg(claim));

    // Carrier 1 leaves only the Done primary, so nothing is added.
    add.carrier = 1;
    EXPECT_EQ(add.run(*session, progress).added, 0);
    // Carrier 2 finds the secondary again; it is already on the list, so it counts as one
    // duplicate.
    add.carrier = 2;
    EXPECT_EQ(add.run(*session, progress).duplicates, 1);
}

TEST_P(WorkListAddItemsTest, RefreshTakesUpChangedChargesAndStampsTheServerTime)
{
    // OWES0001 now owes 60.00 while its items still show 80.00. CALM0001 owes 9.00 against an item
    // showing 1.00.
    addPatient(QStringLiteral("OWES0001"), QStringLiteral("Owes"), QStringLiteral("A"), {{"Patient_Remainder_Balance", 60.0}});
    addPatient(QStringLiteral("CALM0001"), QStringLiteral("Calm"), QStringLiteral("B"), {{"Patient_Remainder_Balance", 9.0}});
    const std::int64_t cs = addCase(QStringLiteral("OWES0001"));
    const std::int64_t calmCase = addCase(QStringLiteral("CALM0001"));
    const std::int64_t owes = addItem(QStringLiteral("OWES0001"), {{"Balance", 80.0}});
    // Status 1 marks this item resolved; it shares its chart with owes.
    const std::int64_t resolved = addItem(QStringLiteral("OWES0001"), {{"Balance", 80.0}, {"Status", "1"}});
    const std::int64_t calm = addItem(QStringLiteral("CALM0001"), {{"Balance", 1.0}});
    // The KVOPT last-update stamp falls after the old charge's modification time and before the
    // new one's. Only OWES0001 has a charge changed since the stamp.
    const QDateTime last(QDate(2026, 1, 1), QTime(0, 0));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVOPT SET [WL_Last_Update] = ?"), {last});
    const std::int64_t charge = addCharge(QStringLiteral("OWES0001"), cs, 60.0);
    const std::int64_t old = addCharge(QStringLiteral("CALM0001"), calmCase, 9.0);
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Date Modified] = ? WHERE [Entry Number] = ?"),
                   {QDateTime(QDate(2026, 2, 1), QTime(8, 0)), charge});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Date Modified] = ? WHERE [Entry Number] = ?"),
                   {QDateTime(QDate(2025, 6, 1), QTime(8, 0)), old});

    SilentProgress progress;
    // UpdatedMessage is the inform box expected when the run recalculates at least one chart.
    boxes.expectInform(WorkListRefresh::UpdatedMessage);
    const auto r = WorkListRefresh::run(*session, progress, true);
    // Only OWES0001 is recalculated.
    EXPECT_EQ(r.charts, 1);
    EXPECT_EQ(item(owes).money(QStringLiteral("Balance")), Currency::fromUnits(60));
    EXPECT_EQ(item(resolved).money(QStringLiteral("Balance")), Currency::fromUnits(80));   // only open items
    EXPECT_EQ(item(calm).money(QStringLiteral("Balance")), Currency::fromUnits(1));        // its charges did not change
    const QDateTime stamp = RowQueries::selectOne(db(), QStringLiteral("SELECT [WL_Last_Update] FROM KVOPT"))
                                ->value(QStringLiteral("WL_Last_Update")).toDateTime();
    // The stamp moves past its old value, and its date matches the stamp the run returns.
    EXPECT_GT(stamp, last);
    EXPECT_EQ(stamp.date(), r.stamp.date());

    // Nothing changed since: the other message, and nothing recalculated.
    boxes.expectInform(WorkListRefresh::NothingMessage);
    // The second run starts from the new stamp, which is later than every charge's Date Modified.
    EXPECT_EQ(WorkListRefresh::run(*session, progress, true).charts, 0);
    boxes.verify();
}

TM_ENGINE_TEST_SUITE(WorkListAddItemsTest);

} // namespace
