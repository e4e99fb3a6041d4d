/*
 * Exercises the statement commands against a practice database: the fixture writes KVSTA statement
 * rows and binds KVTRN charges to them directly, and each test then drives one area. Those areas
 * are list filtering and labels, deletion, status and billing-method changes, challenges that feed
 * the KVWRK collection list, rebill checks, remainder recalculation, the edit window's
 * add/remove/split and the create form. Scripted message boxes are primed with the expected
 * warning, error or question before each call and verified after, so a missing or extra prompt
 * fails. The "Statement remainder balances" practice check serves as an independent measure that
 * stored remainders match what the bound charges owe.
 */
#include "BatchProgress.h"
#include "BatchRun.h"
#include "FixedSession.h"
#include "StatementFixture.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "SchemaTable.h"
#include "Settings.h"
#include "StatementCompletion.h"
#include "StatementCreateForm.h"
#include "StatementEdit.h"
#include "StatementList.h"
#include "StatementManagement.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace StatementManagement;

// Statements built straight into KVSTA, each with its charges, for the commands of Statement
// Management and the statement edit.
class StatementManagementTest : public StatementTest
{
protected:
    // Two guarantors, each with a stored patient remainder of 70 and one case that prints patient
    // statements; the case numbers go into `cases` for charge() to use.
    void SetUp() override
    {
        StatementTest::SetUp();
        // A skipped base setup returns before the session exists, so nothing below may run.
        if (IsSkipped())
            return;
        for (const char* chart : {"GUAR0000", "OTHER000"}) {
            // The Middle Initial is what makes the edit window's guarantor name read "Cheryl M
            // Hayes", and the 70 is the balance the challenge test expects on the collection list.
            addPatient(QString::fromLatin1(chart), QStringLiteral("Hayes"), QStringLiteral("Cheryl"),
                       {{"Middle Initial", "M"}, {"Patient_Remainder_Balance", 70.0}});
            cases[QString::fromLatin1(chart)] = addCase(QString::fromLatin1(chart), {{"Print Patient Statements", true}});
        }
    }

    // Defaults describe an unbilled Standard ("S") statement for GUAR0000 with status "1", no
    // batch, no billing method, no submissions and no charges.
    struct StatementShape {
        const char* chart = "GUAR0000";
        const char* status = "1";
        int batch = 0;
        const char* method = "";
        QList<double> owed;             // one charge per amount
        QDate lastBilled;               // the statement's and its charges' last billing
        const char* type = "S";
        int submissions = 0;
    };
    // Inserts the KVSTA row first, because its charges need its number, then binds one charge per
    // owed amount; the optional list collects their entry numbers. For example owed {10, 20, 30}
    // stores a Remainder Balance of 60.00 and three charges.
    std::int64_t statement(const StatementShape& s, QList<std::int64_t>* charges = nullptr)
    {
        Currency total;
        for (double o : s.owed)
            total = total + Currency::fromDouble(o);
        // Date Created is fixed at 2026-09-01, which the "created" filter case matches; a billed
        // shape stores Initial Billing Date 30 days before Last Billing Date, the same offset
        // owing() gives the charges.
        const std::int64_t n = insert(QStringLiteral("KVSTA"),
                                      row({{"Chart Number", s.chart}, {"Statement Type", s.type}, {"Status", s.status},
                                           {"Batch Number", s.batch}, {"Billing Method", s.method},
                                           {"Submission Count", s.submissions}, {"Remainder Balance", total},
                                           {"Date Created", QDate(2026, 9, 1)},
                                           {"Initial Billing Date", s.lastBilled.isValid() ? Value(s.lastBilled.addDays(-30)) : Value()},
                                           {"Last Billing Date", s.lastBilled.isValid() ? Value(s.lastBilled) : Value()}}));
        for (double o : s.owed) {
            const std::int64_t e = charge(s.chart, o, s.lastBilled, n);
            if (charges)
                *charges << e;
        }
        return n;
    }
    // An unbound (or bound, with `statementNumber`) charge of the chart's case owing `owed`.
    std::int64_t charge(const char* chart, double owed, const QDate& lastBilled = {}, std::int64_t statementNumber = 0,
                        Columns more = {})
    {
        // owing() posts a 100.00 charge with Insurance 1 Amount Paid of owed minus 100, so owed
        // 4.0 gives a paid value of -96 and leaves 4.00 owing.
        const std::int64_t e = owing(QString::fromLatin1(chart), cases.value(QString::fromLatin1(chart)), owed, lastBilled, more);
        // Runs even for statement number 0, which is the unbound state the delete and remove tests
        // check for.
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Statement Number] = ? WHERE [Entry Number] = ?"), {statementNumber, e});
        return e;
    }
    // Runs only the practice invariant with this title and collects each breach's text; an empty
    // list means the check found nothing.
    QStringList breaches(const QString& title)
    {
        QStringList found;
        SilentProgress quiet;
        BatchRun run(db(), quiet);
        for (const PracticeCheck::Entry& e : PracticeCheck::invariants())
            if (e.title == title)
                e.check(db(), run, [&](const Breach& b) { found << b.text(); });
        return found;
    }
    // The statement numbers the list shows, in its order.
    QList<std::int64_t> shown(StatementList& list)
    {
        // Fetches forward to the end so rowCount covers every matching row and not only the first
        // fetched block.
        list.refresh();
        while (!list.cursor().atEnd())
            list.cursor().fetchForward();
        QList<std::int64_t> out;
        for (int i = 0; i < list.cursor().rowCount(); ++i)
            out << list.cursor().row(i).value(QStringLiteral("Statement Number")).toInt();
        return out;
    }

    // Chart number to case number, filled once in SetUp.
    QHash<QString, std::int64_t> cases;
    // Last billing date for billed shapes; their first billing falls 30 days earlier.
    const QDate billed = QDate(2026, 10, 15);
};

TEST_P(StatementManagementTest, ListFiltersLabelsAndRefusals)
{
    // Three statements covering Hold ("0", batch 3, paper, two submissions), Done ("4", Remainder
    // type, electronic, one submission) and an unbatched Ready statement for the other chart that
    // carries a comment.
    const std::int64_t hold = statement({.status = "0", .batch = 3, .method = "P", .owed = {10.0}, .lastBilled = billed, .submissions = 2});
    const std::int64_t done = statement({.status = "4", .batch = 3, .method = "E", .owed = {0.0}, .lastBilled = billed, .type = "R",
                                         .submissions = 1});
    const std::int64_t ready = statement({.chart = "OTHER000", .status = "1", .owed = {20.0}});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Comment] = 'call first' WHERE [Statement Number] = ?"), {ready});

    StatementList list(*session);
    // The Done statement is missing here because Exclude Done starts on.
    EXPECT_EQ(shown(list), (QList<std::int64_t>{hold, ready}));   // Exclude Done is on by default

    struct Case {
        const char* what;
        StatementFilter filter;
        QList<std::int64_t> expected;
    };
    using F = StatementFilter;
    // Status filters count choices from 1, so 1 picks Hold and 5 picks Done; Done with Exclude
    // Done still on yields nothing. "Not 2" drops only the Hold statement with two submissions,
    // and ">= 1" keeps Hold (2) and Done (1) but not Ready (0).
    const QList<Case> table = {
        {"everything", F{.excludeDone = false}, {hold, done, ready}},
        {"guarantor", F{.chart = QStringLiteral("OTHER000"), .excludeDone = false}, {ready}},
        {"created", F{.created = QDate(2026, 9, 1), .excludeDone = false}, {hold, done, ready}},
        {"electronic", F{.method = F::Method::Electronic, .excludeDone = false}, {done}},
        {"status Hold is the first choice", F{.status = 1}, {hold}},
        {"status Done with Exclude Done", F{.status = 5}, {}},
        {"batch", F{.excludeDone = false, .batch = 3}, {hold, done}},
        {"billing date", F{.excludeDone = false, .billingDate = billed}, {hold, done}},
        {"count >= 1", F{.excludeDone = false, .countOperator = F::CountOperator::GreaterOrEqual, .submissionCount = 1}, {hold, done}},
        {"count Not 2", F{.excludeDone = false, .countOperator = F::CountOperator::Not, .submissionCount = 2}, {done, ready}},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.what);
        list.setFilter(k.filter);
        EXPECT_EQ(shown(list), k.expected);
    }

    // Showing everything puts the rows in insertion order, Hold, Done, Ready, which the row
    // indexes below rely on.
    list.setFilter(F{.excludeDone = false});
    shown(list);
    const ListCursor& cursor = list.cursor();
    const auto textOf = [&](int row, const char* field) {
        return cursor.text(cursor.row(row), *cursor.definition().column(QString::fromLatin1(field)));
    };
    // These columns are computed labels: the status code becomes its name, an empty billing method
    // gives an empty media label, type "R" reads Remainder, and a stored comment shows as "*".
    EXPECT_EQ(textOf(0, "StatusLabel"), QStringLiteral("Hold"));
    EXPECT_EQ(textOf(1, "StatusLabel"), QStringLiteral("Done"));
    EXPECT_EQ(textOf(2, "StatusLabel"), QStringLiteral("Ready To Send"));
    EXPECT_EQ(textOf(1, "MediaLabel"), QStringLiteral("Electronic"));
    EXPECT_EQ(textOf(2, "MediaLabel"), QString());
    EXPECT_EQ(textOf(1, "TypeLabel"), QStringLiteral("Remainder"));
    EXPECT_EQ(textOf(2, "CommentMarker"), QStringLiteral("*"));
    EXPECT_EQ(textOf(0, "CommentMarker"), QString());

    // Computed label columns can be neither sorted nor searched, and each refusal raises a
    // warning; sorting by a stored column such as Chart Number is allowed.
    boxes.expectWarning(StatementList::SortRefusal);
    EXPECT_FALSE(list.cursor().sortBy(QStringLiteral("StatusLabel")));
    EXPECT_TRUE(list.cursor().sortBy(QStringLiteral("Chart Number")));
    boxes.expectWarning(QStringLiteral("You cannot search by this field."));
    EXPECT_FALSE(list.cursor().locate(QStringLiteral("TypeLabel"), QStringLiteral("R"), true, 0));
    boxes.verify();

    // Exclude Done is the user's own.
    list.setExcludeDone(false);
    // Defaults are written under "Defaults\Statement Management" with Exclude Done as "0", and a
    // new list that loads them starts with it off.
    list.saveDefaults(settings);
    EXPECT_EQ(settings.readString(QStringLiteral("Defaults\\Statement Management"), QStringLiteral("Exclude Done")), QStringLiteral("0"));
    StatementList again(*session);
    again.loadDefaults(settings);
    EXPECT_FALSE(again.filter().excludeDone);
}

TEST_P(StatementManagementTest, DeleteReleasesTheCharges)
{
    // The question wording changes with the count: one statement reads "this Statement", more read
    // "these Statements".
    EXPECT_EQ(deleteQuestion(1), QStringLiteral("Deleting this Statement will release the transactions\nthat are bound to it. They can "
                                                "then be placed\non another Statement.\n\nAre you sure you want to delete this Statement?"));
    EXPECT_TRUE(deleteQuestion(2).endsWith(QStringLiteral("Are you sure you want to delete these Statements?")));
    QList<std::int64_t> first, second, kept;
    const std::int64_t a = statement({.owed = {10.0, 5.0}}, &first);
    const std::int64_t b = statement({.owed = {7.0}}, &second);
    const std::int64_t c = statement({.owed = {3.0}}, &kept);
    SilentProgress quiet;
    // Number 999 has no row, so only a and b come back as deleted; released counts their three
    // charges (two plus one).
    const DeleteResult r = remove(*session, {a, b, 999}, quiet);
    EXPECT_EQ(r.deleted, (QList<std::int64_t>{a, b}));
    EXPECT_EQ(r.released, 3);
    for (const std::int64_t e : first + second)
        EXPECT_EQ(statementOf(e), 0);
    // The third statement's charge stays bound and its row is the single KVSTA row left.
    EXPECT_EQ(statementOf(kept.front()), c);
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 1);
}

TEST_P(StatementManagementTest, StatusAndBillingMethodChanges)
{
    using S = StatementStatus;
    // check() refuses a status change without a target status, then a method change without a
    // target method, and passes once both pairs are complete; anyFromStatus alone still lacks a
    // target.
    StatusChange k;
    k.fromStatus = S::Sent;
    EXPECT_EQ(k.check(), StatusChange::StatusPairRefusal);
    k.toStatus = S::Done;
    k.fromMethod = QStringLiteral("P");
    EXPECT_EQ(k.check(), StatusChange::MethodPairRefusal);
    k.toMethod = QStringLiteral("E");
    EXPECT_EQ(k.check(), std::nullopt);
    EXPECT_EQ(StatusChange{.anyFromStatus = true}.check(), StatusChange::StatusPairRefusal);

    struct Case {
        const char* what;
        StatusChange change;
        // statuses and methods of the batch's three statements and the one outside it afterwards
        QStringList statuses, methods;
    };
    // Batch 5 holds the first three statements and batch 6 the fourth. Any-to-Done turns all of
    // batch 5 to "4"; Sent-to-Done changes only the "2" row; Paper-to-Electronic changes only the
    // "P" row and leaves the empty method empty; the selected case touches only the fourth.
    const QList<Case> table = {
        {"any to Done on the batch", {.scope = StatusChange::Scope::Batch, .batch = 5, .anyFromStatus = true, .toStatus = S::Done},
         {"4", "4", "4", "2"}, {"P", "E", "", "P"}},
        {"Sent to Done leaves the others", {.scope = StatusChange::Scope::Batch, .batch = 5, .fromStatus = S::Sent, .toStatus = S::Done},
         {"4", "1", "0", "2"}, {"P", "E", "", "P"}},
        {"Paper to Electronic leaves empty methods",
         {.scope = StatusChange::Scope::Batch, .batch = 5, .fromMethod = QStringLiteral("P"), .toMethod = QStringLiteral("E")},
         {"2", "1", "0", "2"}, {"E", "E", "", "P"}},
        {"selected only", {.selected = {}, .anyFromStatus = true, .toStatus = S::Hold}, {"2", "1", "0", "0"}, {"P", "E", "", "P"}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Clearing KVSTA makes the four statements built below the only ones each change can
        // touch.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVSTA"));
        const QList<std::int64_t> n = {statement({.status = "2", .batch = 5, .method = "P", .owed = {1.0}}),
                                       statement({.status = "1", .batch = 5, .method = "E", .owed = {1.0}}),
                                       statement({.status = "0", .batch = 5, .method = "", .owed = {1.0}}),
                                       statement({.status = "2", .batch = 6, .method = "P", .owed = {1.0}})};
        StatusChange change = c.change;
        // The selected number only exists once the rows are built, so it replaces the table's
        // empty selection here.
        if (change.scope == StatusChange::Scope::Selected)
            change.selected = {n[3]};
        SilentProgress quiet;
        change.apply(*session, quiet);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sta(n[i]).text(QStringLiteral("Status")), c.statuses[i]) << i;
            EXPECT_EQ(sta(n[i]).text(QStringLiteral("Billing Method")), c.methods[i]) << i;
        }
    }
}

TEST_P(StatementManagementTest, ChallengePutsTheGuarantorOnTheCollectionList)
{
    // The KVWRK collection-list table is created from the practice schema before any challenge
    // writes to it.
    for (const SchemaTable& t : practiceSchema())
        if (t.def.name == QLatin1String("KVWRK"))
            db().createTable(t.def);
    const std::int64_t n = statement({.status = "2", .batch = 5, .method = "P", .owed = {70.0}});
    const StatusChange toChallenge{.selected = {n}, .anyFromStatus = true, .toStatus = StatementStatus::Challenge};
    auto items = [&] {
        QStringList out;
        // Each item reads as guarantor, balance and statement number, in item order.
        for (const RowData& r : RowQueries::selectRows(
                 db(), QStringLiteral("SELECT [Guarantor], [Balance], [Statement_Number] FROM KVWRK ORDER BY [Item Number]")))
            out << QStringLiteral("%1 %2 %3").arg(r.text(QStringLiteral("Guarantor"))).arg(r.money(QStringLiteral("Balance")).toDouble())
                       .arg(r.integer(QStringLiteral("Statement_Number")));
        return out;
    };
    SilentProgress quiet;
    // The stored patient remainder goes with the guarantor; a second challenge makes no second item.
    EXPECT_EQ(toChallenge.apply(*session, quiet).challenged, QList<std::int64_t>{n});
    EXPECT_EQ(statusOf(db(), n), QStringLiteral("5"));
    // Putting the status back to "2" lets the same change run again; it then reports nothing
    // challenged, and the list still holds one item.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '2'"));
    EXPECT_TRUE(toChallenge.apply(*session, quiet).challenged.isEmpty());
    EXPECT_EQ(items(), QStringList(QStringLiteral("GUAR0000 70 %1").arg(n)));

    // A guarantor who owes nothing is not put on the list; the status changes all the same.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVWRK"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '2'"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Patient_Remainder_Balance] = 0"));
    // With a zero stored remainder the statement is still reported as changed, yet no item is
    // written.
    EXPECT_EQ(toChallenge.apply(*session, quiet).changed, QList<std::int64_t>{n});
    EXPECT_EQ(items(), QStringList());

    // The edit window's save does the same when the status becomes Challenge.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '2'"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Patient_Remainder_Balance] = 12.5"));
    // The edit window's save makes the same challenge and takes the current stored remainder,
    // 12.5.
    auto edit = StatementEdit::open(*session, n);
    ASSERT_TRUE(edit);
    auto g = edit->general();
    g.status = QStringLiteral("5");
    edit->save(g);
    EXPECT_EQ(items(), QStringList(QStringLiteral("GUAR0000 12.5 %1").arg(n)));
}

TEST_P(StatementManagementTest, RebillNeedsABilledStatementAndRestoresItsStatus)
{
    const std::int64_t never = statement({.status = "1", .owed = {5.0}});
    const std::int64_t sent = statement({.status = "3", .batch = 2, .owed = {5.0}, .lastBilled = billed});
    // A statement with no billing date and a number with no row both give the not-billed refusal.
    EXPECT_EQ(rebillRefusal(db(), never), NotBilledRefusal);
    EXPECT_EQ(rebillRefusal(db(), 12345), NotBilledRefusal);
    EXPECT_EQ(rebillRefusal(db(), sent), std::nullopt);
    // Restoring keeps a previous status of "3", while a previous "1" comes back as "2".
    for (const auto& [before, after] : {std::pair{"3", "3"}, std::pair{"1", "2"}}) {
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '2' WHERE [Statement Number] = ?"), {sent});
        restoreAfterRebill(db(), sent, QString::fromLatin1(before));
        EXPECT_EQ(statusOf(db(), sent), QString::fromLatin1(after)) << before;
    }
}

TEST_P(StatementManagementTest, StoredRemaindersFollowPostingsAndRefresh)
{
    QList<std::int64_t> charges;
    // Two charges owing 30 and 20 give a stored remainder of 50; the Done statement owes nothing.
    const std::int64_t open = statement({.status = "2", .owed = {30.0, 20.0}, .lastBilled = billed}, &charges);
    const std::int64_t done = statement({.status = "4", .owed = {0.0}});
    const QString title = QStringLiteral("Statement remainder balances");
    EXPECT_EQ(breaches(title), QStringList());

    // A payment taken off a charge behind the program's back: the check sees it, Refresh mends it.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Guarantor Amount Paid] = -5 WHERE [Entry Number] = ?"), {charges[0]});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Remainder Balance] = 99 WHERE [Statement Number] = ?"), {done});
    EXPECT_EQ(breaches(title),
              QStringList(QStringLiteral("statement remainder: KVSTA Statement Number %1: stores a remainder of 50.00 but its charges owe 45.00")
                              .arg(open)));
    SilentProgress quiet;
    // The count is 1 because only the open statement is rewritten; Done keeps its 99.
    EXPECT_EQ(recalculateRemainders(*session, quiet), 1);
    EXPECT_EQ(sta(open).money(QStringLiteral("Remainder Balance")), Currency::fromDouble(45.0));
    EXPECT_EQ(sta(done).money(QStringLiteral("Remainder Balance")), Currency::fromDouble(99.0));   // Done is left alone
    EXPECT_EQ(breaches(title), QStringList());

    // The completion check that follows a posting keeps it as well.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Guarantor Amount Paid] = -15 WHERE [Entry Number] = ?"), {charges[1]});
    // A further 15 paid on the second charge leaves 25 + 5 = 30, which the completion check
    // stores.
    StatementCompletion::check(db(), open, false, boxes, clock.today());
    EXPECT_EQ(sta(open).money(QStringLiteral("Remainder Balance")), Currency::fromDouble(30.0));
    EXPECT_EQ(breaches(title), QStringList());
}

TEST_P(StatementManagementTest, EditAddsSplitsAndRemovesWithItsRefusals)
{
    QList<std::int64_t> on;
    const std::int64_t n = statement({.status = "1", .owed = {10.0, 20.0, 30.0}}, &on);
    // Only this unbound, unbilled GUAR0000 charge qualifies to be added; the billed one and the
    // other guarantor's charge are the ones addCandidates() must leave out.
    const std::int64_t freeUnbilled = charge("GUAR0000", 4.0);
    charge("GUAR0000", 6.0, billed);                                    // billed: not for an unbilled statement
    charge("OTHER000", 8.0);                                            // another guarantor's
    auto edit = StatementEdit::open(*session, n);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->caption(), QStringLiteral("Edit Statement: %1").arg(n));
    EXPECT_EQ(edit->guarantorName(), QStringLiteral("Cheryl M Hayes"));
    EXPECT_EQ(edit->typeText(), QStringLiteral("- Standard"));
    EXPECT_EQ(edit->transactions().size(), 3);

    // Add
    const auto candidates = edit->addCandidates();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].integer(QStringLiteral("Entry Number")), freeUnbilled);
    boxes.expectError(StatementEdit::AddNoneSelected);
    EXPECT_FALSE(edit->add({}));
    // Answering No cancels the add; after Yes the charge is bound and the remainder grows from 60
    // to 64.
    boxes.expectAsk(StatementEdit::addQuestion(1), MessageBoxes::No);
    EXPECT_FALSE(edit->add({freeUnbilled}));
    boxes.expectAsk(StatementEdit::addQuestion(1), MessageBoxes::Yes);
    EXPECT_TRUE(edit->add({freeUnbilled}));
    EXPECT_EQ(statementOf(freeUnbilled), n);
    EXPECT_EQ(edit->record().money(QStringLiteral("Remainder Balance")), Currency::fromDouble(64.0));
    boxes.verify();

    // Remove
    const QList<std::int64_t> four = on + QList<std::int64_t>{freeUnbilled};
    // Removing nothing or every charge is refused with its own error; removing the added charge
    // unbinds it and brings the remainder back to 60.
    boxes.expectError(StatementEdit::RemoveNoneSelected);
    EXPECT_FALSE(edit->remove({}));
    boxes.expectError(StatementEdit::RemoveAll);
    EXPECT_FALSE(edit->remove(four));
    boxes.expectAsk(StatementEdit::removeQuestion(1), MessageBoxes::Yes);
    EXPECT_TRUE(edit->remove({freeUnbilled}));
    EXPECT_EQ(statementOf(freeUnbilled), 0);
    EXPECT_EQ(edit->record().money(QStringLiteral("Remainder Balance")), Currency::fromDouble(60.0));
    boxes.verify();

    // Split
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Date of First Statement] = ?, [Date of Last Statement] = ? WHERE [Entry Number] = ?"),
                   {QDate(2026, 5, 1), QDate(2026, 6, 1), on[1]});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Date of First Statement] = ?, [Date of Last Statement] = ? WHERE [Entry Number] = ?"),
                   {QDate(2026, 4, 1), QDate(2026, 5, 1), on[2]});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Comment] = 'note', [Batch Number] = 4 WHERE [Statement Number] = ?"), {n});
    // Reopened after the direct updates, so the comment and batch number set just above are in the
    // record the split copies from.
    edit = StatementEdit::open(*session, n);
    boxes.expectError(StatementEdit::SplitNoneSelected);
    EXPECT_EQ(edit->split({}), 0);
    boxes.expectError(StatementEdit::SplitAll);
    EXPECT_EQ(edit->split(on), 0);
    boxes.expectAsk(StatementEdit::splitQuestion(2), MessageBoxes::Yes);
    // The new statement copies chart, comment and batch, gets status "1", today's date and a
    // larger number, and stores 20 + 30 = 50 while the first charge stays on the original.
    const std::int64_t fresh = edit->split({on[1], on[2]});
    ASSERT_GT(fresh, n);
    boxes.verify();
    const RowData s = sta(fresh);
    EXPECT_EQ(s.text(QStringLiteral("Chart Number")), QStringLiteral("GUAR0000"));
    EXPECT_EQ(s.text(QStringLiteral("Comment")), QStringLiteral("note"));
    EXPECT_EQ(s.integer(QStringLiteral("Batch Number")), 4);
    EXPECT_EQ(s.text(QStringLiteral("Status")), QStringLiteral("1"));
    EXPECT_EQ(s.date(QStringLiteral("Date Created")), clock.today());
    EXPECT_EQ(s.date(QStringLiteral("Initial Billing Date")), QDate(2026, 4, 1));
    EXPECT_EQ(s.date(QStringLiteral("Last Billing Date")), QDate(2026, 6, 1));
    EXPECT_EQ(s.money(QStringLiteral("Remainder Balance")), Currency::fromDouble(50.0));
    EXPECT_EQ(statementOf(on[0]), n);
    EXPECT_EQ(statementOf(on[2]), fresh);

    // One charge left: neither split nor removed.
    boxes.expectError(StatementEdit::SplitOnlyOne);
    EXPECT_EQ(edit->split({on[0]}), 0);
    boxes.expectError(StatementEdit::RemoveOnlyOne);
    EXPECT_FALSE(edit->remove({on[0]}));
    boxes.verify();
    EXPECT_EQ(breaches(QStringLiteral("Statement remainder balances")), QStringList());
}

TEST_P(StatementManagementTest, AddFollowsTheStatementsBillingAndType)
{
    struct Case {
        const char* what;
        StatementShape shape;
        std::optional<QString> refusal;
    };
    // A billed statement accepts charges only at status "2" and an unbilled one only at status
    // "1"; any other status gives the matching refusal.
    const QList<Case> table = {
        {"billed must be Sent", {.status = "1", .owed = {5.0}, .lastBilled = billed}, StatementEdit::AddNotSent},
        {"billed and Sent", {.status = "2", .owed = {5.0}, .lastBilled = billed}, std::nullopt},
        {"unbilled must be Ready", {.status = "2", .owed = {5.0}}, StatementEdit::AddNotReady},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.what);
        auto edit = StatementEdit::open(*session, statement(k.shape));
        EXPECT_EQ(edit->addRefusal(), k.refusal);
        if (k.refusal) {
            boxes.expectError(*k.refusal);
            // A refused add shows the error and returns false without needing entry 1 to be a real
            // charge.
            EXPECT_FALSE(edit->add({1}));
            boxes.verify();
        }
    }

    // A Remainder statement takes only charges whose carriers are done.
    const std::int64_t n = statement({.status = "1", .owed = {5.0}, .type = "R"});
    const std::int64_t ready = charge("GUAR0000", 9.0);
    // This charge's first carrier is not marked paid, so the Remainder statement offers only the
    // other charge.
    charge("GUAR0000", 9.0, {}, 0, {{"Insurance 1 Paid", false}});
    auto edit = StatementEdit::open(*session, n);
    const auto candidates = edit->addCandidates();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].integer(QStringLiteral("Entry Number")), ready);
    EXPECT_EQ(edit->typeText(), QStringLiteral("- Remainder"));
}

TEST_P(StatementManagementTest, CreateFormRemembersAndChecks)
{
    StatementCreateForm form(*session);
    // A new form starts with criteria on and the Standard type; setType saves Remainder as "1"
    // right away.
    EXPECT_TRUE(form.useCriteria());
    EXPECT_EQ(form.type(), StatementType::Standard);
    form.setType(StatementType::Remainder);
    EXPECT_EQ(settings.readString(QStringLiteral("Defaults\\Statement Create"), QStringLiteral("Statement Type")), QStringLiteral("1"));

    // No statement yet and no amount: the question; Yes means greater than zero.
    boxes.expectAsk(StatementCreateForm::ZeroQuestion, MessageBoxes::Yes);
    // With no statement stored and no amount entered, the question is asked; Yes turns the amount
    // into "0.00".
    auto r = form.accept(QString(), {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->amountText, QStringLiteral("0.00"));
    EXPECT_EQ(r->type, StatementType::Remainder);
    boxes.verify();

    StatementCreation::Criteria reversed;
    reversed.fromChart = QStringLiteral("M");
    reversed.toChart = QStringLiteral("C");
    // A From chart after the To chart is refused with the range error and the focus name "chart".
    boxes.expectError(StatementCreation::ChartRangeError);
    QString focus;
    EXPECT_FALSE(form.accept(QStringLiteral("10"), reversed, &focus));
    EXPECT_EQ(focus, QStringLiteral("chart"));
    boxes.verify();

    // The per-chart form keeps the Remainder type and the "10" from the refused accept above, and
    // it shows a fixed sentence naming the chart.
    StatementCreateForm again(*session, QStringLiteral("GUAR0000"), false);
    EXPECT_FALSE(again.useCriteria());
    EXPECT_EQ(again.type(), StatementType::Remainder);
    EXPECT_EQ(again.amountText(), QStringLiteral("10"));
    EXPECT_EQ(again.chartText(), QStringLiteral("This will add a Statement entry for GUAR0000."));
    // With a statement stored the question is not asked, and the reversed chart range of the full
    // form does not matter to a per-chart run.
    statement({.owed = {1.0}});
    // Once a statement is stored, an empty amount passes without the question and stays empty, and
    // the chart comes from the form's own chart.
    r = again.accept(QString(), reversed);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->chart, QStringLiteral("GUAR0000"));
    EXPECT_TRUE(r->amountText.isEmpty());
}

TM_ENGINE_TEST_SUITE(StatementManagementTest);

} // namespace
