/*
 * Tests the MultiLink group editor and the creation of charge lines from a group. The editor
 * assigns codes for groups saved with a blank code and refuses duplicate codes, stamping its rows
 * with the user and date. TransactionEntry turns a chosen group's links into charge lines in link
 * order. The fixture builds editors on the test database, message boxes and clock. Groups are
 * saved either through an editor or inserted into KVMUL directly with numbered link columns.
 */
#include "EntryFixture.h"
#include "MultiLink.h"
#include "RowQueries.h"

#include <gtest/gtest.h>

namespace {

class MultiLinkTest : public EntryTest
{
protected:
    // Each call returns a new editor for user USER1 on the fixture's database, message boxes and
    // clock.
    MultiLink editor() { return MultiLink(db(), boxes, clock, QStringLiteral("USER1")); }
    // Saves a new group and returns the code as stored, which is the assigned one when the code
    // was left blank.
    QString saveNew(const QString& code, const QString& description)
    {
        MultiLink m = editor();
        m.setValue(QStringLiteral("Code"), code);
        m.setValue(QStringLiteral("Description"), description);
        EXPECT_TRUE(m.save());
        return m.row().text(QStringLiteral("Code"));
    }
    // Writes the group row straight into KVMUL, bypassing the editor. Each pair gives a link
    // column number and its code, so numbers may leave gaps.
    void addLinks(const char* code, std::initializer_list<std::pair<int, const char*>> links, bool inactive = false)
    {
        RowData r = row({{"Code", code}, {"Description", "Group"}, {"Inactive", inactive}});
        for (const auto& [n, link] : links)
            r.set(QStringLiteral("Link Code %1").arg(n), QString::fromLatin1(link));
        insert(QStringLiteral("KVMUL"), r);
    }
};

// Groups sharing a prefix take the next free number, e.g. OFFICE0000 then OFFICE0001, and
// DRSM000000 then DRSM000001. A description with no letters or digits gives all digits.
TEST_P(MultiLinkTest, BlankCodesAreAssignedFromTheDescription)
{
    const struct {
        const char* description;
        const char* code;
    } cases[] = {
        {"Office visit", "OFFICE0000"}, {"Office visit, long", "OFFICE0001"}, {"...!", "0000000000"},
        {"Dr. Smith", "DRSM000000"},    {"Dr. Smythe", "DRSM000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveNew(QString(), QString::fromLatin1(c.description)), QString::fromLatin1(c.code)) << c.description;
    // The saved row is stamped with the editor's user and with the fixture clock's date, 12
    // December 2026.
    const auto row = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVMUL WHERE [Code] = 'OFFICE0000'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("User Code"), QStringLiteral("USER1"));
    EXPECT_EQ(row->date("Date Created"), QDate(2026, 12, 12));

    // Every numbered code of a prefix taken: the search ends and the user is asked for a code.
    {
        // Inserts FULL000000 through FULL009999, ten thousand codes covering every four-digit
        // number after the FULL00 prefix. One transaction and one cached statement are used, reset
        // before each bind.
        Transaction tx(db());
        Statement& st = db().cached(QStringLiteral("INSERT INTO KVMUL ([Code], [Description]) VALUES (?, 'Full')"));
        for (int n = 0; n <= 9999; ++n) {
            st.reset();
            st.bind(0, QStringLiteral("FULL00%1").arg(n, 4, 10, QLatin1Char('0')));
            st.next();
        }
        st.reset();
        tx.commit();
    }
    // With every number taken, no code can be assigned.
    EXPECT_FALSE(MultiLink::automaticCode(db(), QStringLiteral("Full")).has_value());
    MultiLink full = editor();
    full.setValue(QStringLiteral("Description"), QStringLiteral("Full"));
    boxes.expectWarning(MultiLink::noFreeCodeMessage(QStringLiteral("FULL00")));
    // The save is refused with a warning naming the prefix, and focus is moved to the code field
    // so that the user can type one.
    EXPECT_FALSE(full.save());
    EXPECT_TRUE(full.focusOnCode());
}

TEST_P(MultiLinkTest, ATypedCodeMustBeUnique)
{
    MultiLink m = editor();
    // A new group has no code in its caption, and the code field shows the label for a blank code.
    EXPECT_EQ(m.caption(), QStringLiteral("MultiLink: (new)"));
    EXPECT_EQ(m.codeLabel(), MultiLink::BlankCodeLabel);
    m.setValue(QStringLiteral("Code"), QStringLiteral("OV1"));
    m.setValue(QStringLiteral("Description"), QStringLiteral("Office visit"));
    m.setValue(QStringLiteral("Link Code 1"), QStringLiteral("99213"));
    ASSERT_TRUE(m.save());
    EXPECT_EQ(m.caption(), QStringLiteral("MultiLink Code: OV1 Office visit"));
    EXPECT_TRUE(m.codeLabel().isEmpty());
    m.setValue(QStringLiteral("Link Code 2"), QStringLiteral("LAB"));
    // Saving the same group again with an added link is not treated as a duplicate of itself.
    EXPECT_TRUE(m.save());   // its own code is no duplicate
    saveNew(QStringLiteral("OV2"), QStringLiteral("Other"));

    MultiLink dup = editor();
    // Lower-case "ov1" still collides with OV1, so the duplicate check ignores case.
    dup.setValue(QStringLiteral("Code"), QStringLiteral("ov1"));
    boxes.expectWarning(QStringLiteral("MultiLink code ov1 already exists.\nEnter a unique number."));
    EXPECT_FALSE(dup.save());
    EXPECT_TRUE(dup.focusOnCode());
    boxes.verify();

    MultiLink edit = editor();
    ASSERT_TRUE(edit.open(QStringLiteral("ov2")));
    // Renaming an existing group onto another group's code is refused just as for a new group.
    edit.setValue(QStringLiteral("Code"), QStringLiteral("OV1"));
    boxes.expectWarning(MultiLink::duplicateMessage(QStringLiteral("OV1")));
    EXPECT_FALSE(edit.save());
    EXPECT_FALSE(edit.open(QStringLiteral("NONE")));
    // Neither refused save adds a row, and OV1 keeps the link added by its second save.
    EXPECT_EQ(count("KVMUL"), 2);
    const auto ov1 = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVMUL WHERE [Code] = 'OV1'"));
    EXPECT_EQ(ov1->text("Link Code 2"), QStringLiteral("LAB"));
}

TEST_P(MultiLinkTest, ACodeCreatesOneChargeLinePerLinkInOrder)
{
    // BILL (type H) is added to show that linkCodeChoices leaves it out. The choices also leave
    // out the fixture's payment, adjustment and note codes.
    addCode(QStringLiteral("BILL"), {{"Type", "H"}});
    addLinks("VISIT", {{1, "99213"}, {2, "LAB"}, {5, "99214"}});
    // OLDONE is inactive, so the selector offers only VISIT.
    addLinks("OLDONE", {{1, "99213"}}, true);
    QStringList choices;
    for (const RowData& r : MultiLink::linkCodeChoices(db()))
        choices << r.text("Code 1");
    EXPECT_EQ(choices, QStringList({"99213", "99214", "LAB", "SUPPLY", "TAX"}));

    auto e = openChart();
    addChargeLine(*e, QStringLiteral("99213"), QDate(2026, 12, 7));
    auto select = e->startMultiLink();
    ASSERT_TRUE(select);
    EXPECT_EQ(select->caption(), QStringLiteral("MultiLink"));
    // The selector's date starts at the date of the charge already on the window, 7 December.
    EXPECT_EQ(select->date(), QDate(2026, 12, 7));
    EXPECT_EQ(select->codes().size(), 1);
    EXPECT_FALSE(select->canCreate());
    EXPECT_FALSE(select->choose(QStringLiteral("NOPE")));
    // The group code is matched regardless of case.
    ASSERT_TRUE(select->choose(QStringLiteral("visit")));
    EXPECT_EQ(select->description(), QStringLiteral("Group"));
    EXPECT_TRUE(select->canCreate());
    select->setDate(QDate(2026, 12, 9));
    EXPECT_EQ(e->createFromMultiLink(*select), 3);
    ASSERT_EQ(e->charges().size(), 4);
    const char* codes[] = {"99213", "LAB", "99214"};
    const char* amounts[] = {"100", "30", "150"};
    for (int i = 0; i < 3; ++i) {
        const RowData& r = e->charges()[i + 1];
        EXPECT_EQ(r.text("Procedure Code"), QString::fromLatin1(codes[i]));
        EXPECT_EQ(r.money("Amount"), Currency::parse(QString::fromLatin1(amounts[i])).value());
        EXPECT_EQ(r.date("Date From"), QDate(2026, 12, 9));
        EXPECT_EQ(r.date("Date To"), QDate(2026, 12, 9));
        EXPECT_EQ(r.text("Diagnosis Code 1"), QStringLiteral("J01"));
        EXPECT_TRUE(r.flag("Did Edit"));
    }
    // LAB's line takes the code's type C.
    EXPECT_EQ(e->charges()[2].text("Transaction Type"), QStringLiteral("C"));
    EXPECT_TRUE(e->save());
    EXPECT_EQ(count("KVTRN"), 4);

    // The permission check reads allowMultiLink live, so the selector is no longer offered.
    allowMultiLink = false;
    EXPECT_EQ(e->startMultiLink(), nullptr);
}

TEST_P(MultiLinkTest, ALinkThatIsNoChargeStopsTheRestButKeepsTheLinesBefore)
{
    // In MIXED, CASH is a payment code, so creation stops at the second link: 99213 is added and
    // 99214 is not. In GONE, DELETED is no code at all, and the same stop applies after LAB.
    addLinks("MIXED", {{1, "99213"}, {2, "CASH"}, {3, "99214"}});
    addLinks("GONE", {{1, "LAB"}, {2, "DELETED"}, {3, "99214"}});
    auto e = openChart();
    auto select = e->startMultiLink();
    ASSERT_TRUE(select->choose(QStringLiteral("MIXED")));
    boxes.expectInform(QStringLiteral("Procedure CASH does not exist as a charge.\nNo transaction will be created."));
    EXPECT_EQ(e->createFromMultiLink(*select), 1);
    ASSERT_EQ(e->charges().size(), 1);
    EXPECT_EQ(e->charges()[0].text("Procedure Code"), QStringLiteral("99213"));
    // After a stop, no line is left open for editing.
    EXPECT_FALSE(e->isEditing());

    // The same selector is reused for a second group.
    ASSERT_TRUE(select->choose(QStringLiteral("GONE")));
    boxes.expectInform(TransactionEntry::notAChargeMessage(QStringLiteral("DELETED")));
    EXPECT_EQ(e->createFromMultiLink(*select), 1);
    ASSERT_EQ(e->charges().size(), 2);
    EXPECT_EQ(e->charges()[1].text("Procedure Code"), QStringLiteral("LAB"));
}

TM_ENGINE_TEST_SUITE(MultiLinkTest);

} // namespace
