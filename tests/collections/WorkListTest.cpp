/*
 * Tests the collection work list's window logic on each engine. Items are added through the
 * fixture, and a WorkList is then filtered, sorted, or asked about ticklers, claims and
 * statements. The tests check the rows it shows, the settings it stores or the messages it raises.
 * The shown() helper refreshes the list and pages its cursor to the end before reading keys, so
 * every matching row is counted. Expected warnings and informs are queued on boxes before the call
 * that raises them, and are confirmed with verify().
 */
#include "CsvWriter.h"
#include "Settings.h"
#include "WorkList.h"
#include "WorkListFixture.h"
#include "WorkListReport.h"

#include <QBuffer>

namespace {

// Adds shown() to the work list fixture, so that each filter case can compare the visible item
// keys as a plain list.
class WorkListWindowLogicTest : public WorkListTest
{
protected:
    QList<std::int64_t> shown(WorkList& list)
    {
        // refresh() re-reads with the current filter; the cursor may hold only a first batch, so
        // fetchForward() runs until atEnd() before any row is counted.
        list.refresh();
        while (!list.cursor().atEnd())
            list.cursor().fetchForward();
        QList<std::int64_t> keys;
        for (int i = 0; i < list.cursor().rowCount(); ++i)
            keys << list.cursor().row(i).key.toLongLong();
        // Sorting the keys means the comparison does not depend on the order in which the list
        // happens to sort its rows.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_P(WorkListWindowLogicTest, FilterPartsJoinWithAnd)
{
    // Four items spread over the filter's fields. a has only a follow-up date. b also has a user,
    // BOB. c has status D. d is an insurance item for MED with a resolved date and the earliest
    // follow-up.
    const std::int64_t a = addItem(QStringLiteral("AAA00001"), {{"Follow Up Date", QDate(2026, 12, 1)}});
    const std::int64_t b = addItem(QStringLiteral("BBB00001"), {{"Follow Up Date", QDate(2026, 12, 20)}, {"User ID", "BOB"}});
    const std::int64_t c = addItem(QStringLiteral("CCC00001"), {{"Status", "D"}, {"Follow Up Date", QDate(2026, 12, 5)}});
    const std::int64_t d = addItem(QStringLiteral("DDD00001"), {{"Status", "1"},
                                                                {"Responsible Type", "I"},
                                                                {"Responsible Party", "MED"},
                                                                {"Date Resolved", QDate(2026, 11, 30)},
                                                                {"Follow Up Date", QDate(2026, 11, 2)}});
    // Each case names itself, sets fields on a fresh default filter and lists the keys that must
    // remain; the name is printed when a case fails.
    struct Case {
        const char* name;
        std::function<void(WorkListFilter&)> set;
        QList<std::int64_t> expected;
    };
    // Dates trace: from 12/1 to 12/5 keeps a (12/1) and c (12/5) and drops b (12/20) and d (11/2),
    // so both ends count. With only a to-date of 12/10, excluding deleted items leaves a and d.
    // Lower-case "bob" and "med" still match, so users and parties compare case-insensitively.
    // Selected users with nobody chosen shows nothing.
    const Case cases[] = {
        {"nothing", [](WorkListFilter&) {}, {a, b, c, d}},
        {"dates", [](WorkListFilter& f) { f.from = QDate(2026, 12, 1); f.to = QDate(2026, 12, 5); }, {a, c}},
        {"show all ignores the dates",
         [](WorkListFilter& f) { f.from = QDate(2026, 12, 1); f.to = QDate(2026, 12, 5); f.showAll = true; }, {a, b, c, d}},
        {"deleted only", [](WorkListFilter& f) { f.deletedOnly = true; }, {c}},
        {"exclude deleted with a date", [](WorkListFilter& f) { f.excludeDeleted = true; f.to = QDate(2026, 12, 10); }, {a, d}},
        {"selected users", [](WorkListFilter& f) { f.selectedUsers = true; f.users = {QStringLiteral("bob")}; }, {b}},
        {"selected users, nobody chosen", [](WorkListFilter& f) { f.selectedUsers = true; }, {}},
        {"patient range", [](WorkListFilter& f) { f.patientFrom = QStringLiteral("bbb"); f.patientTo = QStringLiteral("CCC99999"); }, {b, c}},
        {"insurance", [](WorkListFilter& f) { f.type = ResponsibleType::Insurance; }, {d}},
        {"responsible party", [](WorkListFilter& f) { f.responsibleParty = QStringLiteral("med"); }, {d}},
        {"resolved range", [](WorkListFilter& f) { f.resolvedFrom = QDate(2026, 11, 1); }, {d}},
        {"open", [](WorkListFilter& f) { f.status = CollectionItemStatus::Open; }, {a, b}},
        // Text typed into a field is a value, never part of the filter.
        {"quote in a value", [](WorkListFilter& f) { f.responsibleParty = QStringLiteral("x' OR '1'='1"); }, {}},
    };
    // One list serves every case; each case builds a new filter and setFilter replaces the last
    // one, so no case carries fields over.
    WorkList list(*session);
    for (const Case& k : cases) {
        WorkListFilter f;
        k.set(f);
        list.setFilter(f);
        EXPECT_EQ(shown(list), k.expected) << k.name;
    }

    // The practice may restrict each user to his own items.
    setPracticeSetting(WorkList::OwnItemsOnlySetting, QStringLiteral("1"));
    // With own-items-only on and an empty filter, b is hidden: it is the only item assigned to a
    // user (BOB). Items with no user stay visible.
    list.setFilter(WorkListFilter());
    EXPECT_EQ(shown(list), (QList<std::int64_t>{a, c, d}));
}

TEST_P(WorkListWindowLogicTest, SortIsRememberedAndRefusedForComputedColumns)
{
    addItem(QStringLiteral("BBB00001"));
    addItem(QStringLiteral("AAA00001"));
    {
        // The list lives only in this block, so the setting read below is what it stored before it
        // was destroyed.
        WorkList list(*session);
        list.refresh();
        EXPECT_TRUE(list.sortBy(QStringLiteral("Patient")));
        EXPECT_EQ(list.cursor().row(0).value(QStringLiteral("Patient")).toString().trimmed(), QStringLiteral("AAA00001"));
        // StatusName is a computed column: sortBy warns with SortRefusal, returns false and leaves
        // the stored Patient sort in place.
        boxes.expectWarning(WorkList::SortRefusal);
        EXPECT_FALSE(list.sortBy(QStringLiteral("StatusName")));
        boxes.verify();
    }
    EXPECT_EQ(settings->readString(QStringLiteral("Window Defaults\\kvwrk"), QStringLiteral("SortField")),
              QStringLiteral("Patient"));
    // A fresh list takes the remembered field only once loadSort() is called.
    WorkList again(*session);
    again.loadSort();
    EXPECT_EQ(again.cursor().sortField(), QStringLiteral("Patient"));
}

TEST_P(WorkListWindowLogicTest, OneTicklerAtATimeAndMissingClaimsAndStatementsAreNamed)
{
    WorkList list(*session);
    // Only one tickler may be open at a time: a second beginTickler informs TicklerBusy and
    // returns false until endTickler frees it.
    EXPECT_TRUE(list.beginTickler());
    boxes.expectInform(WorkList::TicklerBusy);
    EXPECT_FALSE(list.beginTickler());
    list.endTickler();
    EXPECT_TRUE(list.beginTickler());

    // A missing claim or statement is named by its number in the inform text, and the check
    // returns false.
    boxes.expectInform(QStringLiteral("Cannot locate claim number 42."));
    EXPECT_FALSE(list.claimExists(42));
    boxes.expectInform(QStringLiteral("Cannot locate statement number 7."));
    EXPECT_FALSE(list.statementExists(7));
    boxes.verify();
    // A KVSTA row inserted directly is found by the number insert returns, with no message.
    const std::int64_t st = insert(QStringLiteral("KVSTA"), row({{"Chart Number", "AAA00001"}, {"Status", "2"}}));
    EXPECT_TRUE(list.statementExists(st));
}

TEST_P(WorkListWindowLogicTest, PrintedListFollowsTheListsFilter)
{
    addItem(QStringLiteral("AAA00001"), {{"Balance", 12.5}, {"Action", "Call, then write"}});
    addItem(QStringLiteral("BBB00001"), {{"Status", "D"}});
    WorkList list(*session);
    WorkListFilter f;
    // Excluding deleted items drops BBB (status D), so the printed list must follow the list's
    // filter rather than show every item.
    f.excludeDeleted = true;
    list.setFilter(f);
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CsvWriter::write(WorkListReport::document(*session, list), csv));
    const QStringList lines = QString::fromUtf8(csv.data()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    // Two lines, a header and AAA, prove that the report holds only the filtered rows; the raw CSV
    // is printed on failure.
    ASSERT_EQ(lines.size(), 2) << csv.data().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Item,Follow Up,Status")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("AAA00001"))) << lines[1].toStdString();
    // The action text contains a comma, so the writer must enclose that field in quotes for the
    // row to keep its columns.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Call, then write\""))) << lines[1].toStdString();
}

// Runs each TEST_P above once for every engine the suite macro supplies.
TM_ENGINE_TEST_SUITE(WorkListWindowLogicTest);

} // namespace
