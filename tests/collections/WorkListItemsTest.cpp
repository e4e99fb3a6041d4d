/*
 * Tests the work-list item commands: the status-change rules and their run, deleting and purging,
 * reassigning, and saving tickler items. Each test builds patients, items and tracers through the
 * work-list fixture and queues the message boxes and answers it expects. It then calls
 * WorkListItems or Tickler with the session and reads statuses, dates, assignees and the In
 * Collections flag back. The flag is cross-checked with PracticeCheck, whose "in collections"
 * breaches should be empty whenever the flags agree with the items.
 */
#include "PracticeCheck.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "Tickler.h"
#include "WorkList.h"
#include "WorkListFixture.h"
#include "WorkListItems.h"

namespace {

using WorkListItems::StatusChange;

class WorkListItemsTest : public WorkListTest
{
protected:
    // Keeps only PracticeCheck's "in collections" breaches, so other checks on the fixture data do
    // not affect these counts.
    QList<Breach> collectionBreaches()
    {
        QList<Breach> found;
        for (const Breach& b : PracticeCheck::breaches(db()))
            if (b.kind == QStringLiteral("in collections"))
                found << b;
        return found;
    }
};

// Checks StatusChange::check alone, without a database. It returns the refusal text, or no value
// when the change is allowed.
TEST(WorkListStatusChange, RefusesAnIncompleteChangeWithoutAFollowUpDate)
{
    const QString noFrom = QStringLiteral("The 'from' status was not selected and the 'Follow Up Date' was not "
                                          "entered.\rOne of these needs to be entered. No changes were made");
    const QString noTo = QStringLiteral("The 'to' status was not selected.  No changes were made");
    struct Case {
        std::optional<CollectionItemStatus> from;
        bool any;
        std::optional<CollectionItemStatus> to;
        QDate followUp;
        std::optional<QString> refusal;
    };
    // With neither a from status, any-from nor a follow-up date, the first message is returned
    // even when a to status is set. With a from side but no to status, the second message is
    // returned. A follow-up date alone is a valid change.
    const Case cases[] = {
        {{}, false, {}, {}, noFrom},
        {{}, false, CollectionItemStatus::Resolved, {}, noFrom},
        {CollectionItemStatus::Open, false, {}, {}, noTo},
        {{}, true, {}, {}, noTo},
        {{}, false, {}, QDate(2027, 1, 5), {}},                                   // only the date changes
        {CollectionItemStatus::Open, false, CollectionItemStatus::Resolved, {}, {}},
        {{}, true, CollectionItemStatus::Deleted, {}, {}},
    };
    for (const Case& c : cases) {
        StatusChange change;
        change.from = c.from;
        change.anyFrom = c.any;
        change.to = c.to;
        change.followUp = c.followUp;
        EXPECT_EQ(change.check(), c.refusal);
    }
}

TEST_P(WorkListItemsTest, OpenToResolvedOnAllTicklersLeavesDeletedAloneAndClearsInCollections)
{
    // Guarantor and child both start flagged. Tracers tie both open items to the guarantor, and
    // the second one also to the child's chart, so the flags agree with the items and no breach is
    // reported.
    addPatient(QStringLiteral("GUAR0001"), QStringLiteral("Doe"), QStringLiteral("Jane"), {{"In Collections", true}});
    addPatient(QStringLiteral("KID00001"), QStringLiteral("Doe"), QStringLiteral("Kid"), {{"In Collections", true}});
    const std::int64_t open1 = addItem(QStringLiteral("GUAR0001"));
    const std::int64_t open2 = addItem(QStringLiteral("KID00001"), {{"Guarantor", "GUAR0001"}, {"Responsible Party", "GUAR0001"}});
    const std::int64_t deleted = addItem(QStringLiteral("GUAR0001"), {{"Status", "D"}, {"Date Deleted", QDate(2026, 5, 1)}});
    addTracer(open1, QStringLiteral("GUAR0001"));
    addTracer(open2, QStringLiteral("GUAR0001"), QStringLiteral("KID00001"));
    EXPECT_TRUE(collectionBreaches().isEmpty());

    StatusChange change;
    change.scope = StatusChange::Scope::All;
    change.from = CollectionItemStatus::Open;
    change.to = CollectionItemStatus::Resolved;
    const QList<std::int64_t> all{open1, open2, deleted};

    // No to the ALL question changes nothing.
    boxes.expectAsk(WorkListItems::AllQuestion, MessageBoxes::No);
    // Answering No to the ALL question returns no value and changes no status.
    EXPECT_EQ(change.run(*session, all), std::nullopt);
    EXPECT_EQ(status(open1), QStringLiteral("0"));

    // Resolving the first still leaves the guarantor in collections through the second's tracer.
    change.scope = StatusChange::Scope::Selected;
    // Selected scope asks no question, and one item changes.
    EXPECT_EQ(change.run(*session, {open1}), 1);
    EXPECT_TRUE(inCollections(QStringLiteral("GUAR0001")));

    change.scope = StatusChange::Scope::All;
    boxes.expectAsk(WorkListItems::AllQuestion, MessageBoxes::Yes);
    // Only open2 is still Open, so the ALL run changes one item; the deleted item does not match
    // the Open from status.
    EXPECT_EQ(change.run(*session, all), 1);
    boxes.verify();
    EXPECT_EQ(status(open2), QStringLiteral("1"));
    // Date Resolved is set to the day the test session treats as today. The deleted item keeps its
    // Date Deleted and gets no Date Resolved.
    EXPECT_EQ(item(open2).date(QStringLiteral("Date Resolved")), QDate(2026, 12, 12));
    EXPECT_EQ(status(deleted), QStringLiteral("D"));
    EXPECT_EQ(item(deleted).date(QStringLiteral("Date Resolved")), QDate());
    EXPECT_EQ(item(deleted).date(QStringLiteral("Date Deleted")), QDate(2026, 5, 1));
    // With no open item left, both flags are cleared, the child's through the patient chart on
    // open2's tracer.
    EXPECT_FALSE(inCollections(QStringLiteral("GUAR0001")));
    EXPECT_FALSE(inCollections(QStringLiteral("KID00001")));
    EXPECT_TRUE(collectionBreaches().isEmpty());

    // Reopening puts them back; a new follow-up date reaches every item in scope.
    StatusChange reopen;
    reopen.anyFrom = true;
    reopen.to = CollectionItemStatus::Open;
    reopen.followUp = QDate(2027, 1, 5);
    // With any-from and a follow-up date, open2 is reopened, and both flags are set again through
    // its tracer.
    EXPECT_EQ(reopen.run(*session, {open2}), 1);
    EXPECT_TRUE(inCollections(QStringLiteral("GUAR0001")));
    EXPECT_TRUE(inCollections(QStringLiteral("KID00001")));
    EXPECT_EQ(item(open2).date(QStringLiteral("Follow Up Date")), QDate(2027, 1, 5));
    EXPECT_TRUE(collectionBreaches().isEmpty());

    // The check finds a flag that disagrees with the items.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [In Collections] = ?"), {false});
    // Clearing every flag gives one breach per patient who still has an open item: two.
    EXPECT_EQ(collectionBreaches().size(), 2);
}

TEST_P(WorkListItemsTest, DeleteMarksLiveItemsAndPurgesDeletedOnes)
{
    addPatient(QStringLiteral("GUAR0001"), QStringLiteral("Doe"), QStringLiteral("Jane"), {{"In Collections", true}});
    const std::int64_t live = addItem(QStringLiteral("GUAR0001"));
    addTracer(live, QStringLiteral("GUAR0001"));
    const std::int64_t gone = addItem(QStringLiteral("GUAR0001"), {{"Status", "D"}, {"Statement_Number", 7}});

    // Answering No to the delete question returns no value and leaves the item open.
    boxes.expectAsk(WorkListItems::DeleteQuestion, MessageBoxes::No);
    EXPECT_EQ(WorkListItems::deleteItems(*session, {live}, false), std::nullopt);
    EXPECT_EQ(status(live), QStringLiteral("0"));

    boxes.expectAsk(WorkListItems::DeleteQuestion, MessageBoxes::Yes);
    // Yes marks the item Deleted, dated today, and clears the guarantor's flag because no open
    // item remains.
    EXPECT_EQ(WorkListItems::deleteItems(*session, {live}, false), 1);
    EXPECT_EQ(status(live), QStringLiteral("D"));
    EXPECT_EQ(item(live).date(QStringLiteral("Date Deleted")), QDate(2026, 12, 12));
    EXPECT_FALSE(inCollections(QStringLiteral("GUAR0001")));

    // One Deleted item selected: purge.
    boxes.expectAsk(WorkListItems::PurgeQuestion, MessageBoxes::Yes);
    // Selecting an item that is already Deleted asks the purge question instead, and the row is
    // removed.
    EXPECT_EQ(WorkListItems::deleteItems(*session, {gone}, false), 1);
    EXPECT_EQ(items(), (QList<std::int64_t>{live}));

    // Several selected purge only while the list shows deleted items only.
    const std::int64_t other = addItem(QStringLiteral("GUAR0001"), {{"Status", "D"}});
    boxes.expectAsk(WorkListItems::PurgeQuestion, MessageBoxes::Yes);
    // live is Deleted by now as well. With the list showing deleted items only, both rows are
    // purged.
    EXPECT_EQ(WorkListItems::deleteItems(*session, {live, other}, true), 2);
    EXPECT_TRUE(items().isEmpty());
    boxes.verify();

    // Without the permission nothing is asked or done.
    const std::int64_t kept = addItem(QStringLiteral("GUAR0001"));
    // The permission check refuses only number 235 and grants every other number.
    session->setPermissionCheck([](int item) { return item != 235; });
    EXPECT_EQ(WorkListItems::deleteItems(*session, {kept}, false), std::nullopt);
    EXPECT_EQ(status(kept), QStringLiteral("0"));
}

TEST_P(WorkListItemsTest, ReassignRefusesAUserCodeThePracticeDoesNotHave)
{
    addPatient(QStringLiteral("GUAR0001"), QStringLiteral("Doe"), QStringLiteral("Jane"));
    const std::int64_t first = addItem(QStringLiteral("GUAR0001"));
    const std::int64_t second = addItem(QStringLiteral("GUAR0001"), {{"Statement_Number", 4}});
    auto assignees = [&] {
        return QStringList{item(first).text(QStringLiteral("User ID")), item(second).text(QStringLiteral("User ID"))};
    };

    // A mistyped code would leave the items with nobody: refused, nothing changes.
    boxes.expectError(WorkListItems::unknownUserMessage(QStringLiteral("BOBB")));
    EXPECT_EQ(WorkListItems::reassign(*session, {first, second}, QStringLiteral("BOBB")), std::nullopt);
    EXPECT_EQ(assignees(), (QStringList{QStringLiteral("ANNE"), QStringLiteral("ANNE")}));

    // A user's code in any case takes the items, stored as the user's code.
    EXPECT_EQ(WorkListItems::reassign(*session, {first, second}, QStringLiteral(" bob ")), 2);
    EXPECT_EQ(assignees(), (QStringList{QStringLiteral("BOB"), QStringLiteral("BOB")}));

    // Nobody: allowed unless the practice requires an assignee.
    EXPECT_EQ(WorkListItems::reassign(*session, {first}, QString()), 1);
    setPracticeSetting(WorkList::AssigneeRequiredSetting, QStringLiteral("1"));
    boxes.expectError(Tickler::AssigneeRequired);
    // With the setting at 1, an empty code is refused and the second item keeps BOB.
    EXPECT_EQ(WorkListItems::reassign(*session, {second}, QString()), std::nullopt);
    EXPECT_EQ(assignees(), (QStringList{QString(), QStringLiteral("BOB")}));
    boxes.verify();
}

TEST_P(WorkListItemsTest, TicklerSaveChecksInOrderAndRefusesAnOpenDuplicate)
{
    addPatient(QStringLiteral("GUAR0001"), QStringLiteral("Doe"), QStringLiteral("Jane"));
    addCase(QStringLiteral("GUAR0001"));
    const std::int64_t existing = addItem(QStringLiteral("GUAR0001"));

    Tickler t(*session);
    // A new tickler has no item number yet, and its caption shows (new) instead.
    EXPECT_EQ(t.caption(), QStringLiteral("Tickler Item: (new)"));
    EXPECT_EQ(t.assignTo, QStringLiteral("ANNE"));
    boxes.expectError(Tickler::ChartRequired);
    // With no chart set, save is refused at the chart check.
    EXPECT_FALSE(t.save());

    t.patient = QStringLiteral("GUAR0001");
    boxes.expectWarning(Tickler::Duplicate);
    // An open item already exists for this chart, so save warns of a duplicate. The guarantor is
    // still filled in from the patient.
    EXPECT_FALSE(t.save());
    EXPECT_EQ(t.guarantor, QStringLiteral("GUAR0001"));

    // Resolved is no duplicate; with the practice requiring an assignee, an empty one is refused.
    t.status = CollectionItemStatus::Resolved;
    t.assignTo.clear();
    setPracticeSetting(WorkList::AssigneeRequiredSetting, QStringLiteral("1"));
    boxes.expectError(Tickler::AssigneeRequired);
    // A Resolved item is not a duplicate, so the empty assignee is what gets refused here, and no
    // row is written.
    EXPECT_FALSE(t.save());
    EXPECT_EQ(items().size(), 1);

    t.assignTo = QStringLiteral("BOB");
    t.action = QStringLiteral("Call about the balance");
    // The saved row gets status 1, today's created and resolved dates, the guarantor as
    // responsible party and BOB as its user.
    ASSERT_TRUE(t.save());
    boxes.verify();
    const RowData saved = item(t.itemNumber());
    EXPECT_EQ(saved.text(QStringLiteral("Status")), QStringLiteral("1"));
    EXPECT_EQ(saved.date(QStringLiteral("Date Resolved")), QDate(2026, 12, 12));
    EXPECT_EQ(saved.date(QStringLiteral("Date Created")), QDate(2026, 12, 12));
    EXPECT_EQ(saved.text(QStringLiteral("Responsible Party")), QStringLiteral("GUAR0001"));
    EXPECT_EQ(saved.text(QStringLiteral("User ID")), QStringLiteral("BOB"));

    // The open item on file is no duplicate of itself.
    Tickler edit(*session);
    // The loaded open item passes the duplicate check on save because the only open item for the
    // chart is itself.
    ASSERT_TRUE(edit.load(existing));
    EXPECT_EQ(edit.caption(), QStringLiteral("Tickler Item: %1").arg(existing));
    edit.officeNotes = QStringLiteral("Left a message");
    EXPECT_TRUE(edit.save());
    EXPECT_EQ(item(existing).text(QStringLiteral("Office Notes")), QStringLiteral("Left a message"));
}

TM_ENGINE_TEST_SUITE(WorkListItemsTest);

} // namespace
