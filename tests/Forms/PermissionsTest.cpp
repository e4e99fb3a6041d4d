/*
 * Tests the permission table KVPER. It covers the built-in defaults, the rows ensureDefaults
 * writes and repairs, and the allowed-item vectors loadVector builds for an access level. A plain
 * test checks the defaults list against the KVPER schema and against the fixed set of items that
 * have no row. The fixture tests read rows back through row and plant altered or duplicate rows
 * through setRow. They then check what ensureDefaults keeps or restores.
 */
#include "Permissions.h"
#include "SchemaTable.h"
#include "SecurityFixture.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Item numbers the default table leaves without a row; they stay allowed for everyone.
QSet<int> itemsWithoutRow()
{
    // Single items plus inclusive ranges: 11 + 6 + 8 + 3 + 14 + 7 gives 49 items.
    QSet<int> items = {15, 101, 114, 118, 124, 138, 142, 145, 253, 259, 264};
    for (const auto& [from, to] : {std::pair{17, 22}, {104, 111}, {157, 159}, {163, 176}, {203, 209}})
        for (int i = from; i <= to; ++i)
            items.insert(i);
    return items;
}

TEST(PermissionDefaults, CoverEveryOtherItemOnceAndFitTheTable)
{
    const QSet<int> without = itemsWithoutRow();
    TableDef kvper;
    // The KVPER definition is taken from the security schema, so the field sizes checked below are
    // the real ones.
    for (const SchemaTable& t : securityTables())
        if (t.def.name == QStringLiteral("KVPER"))
            kvper = t.def;
    QSet<int> items;
    QSet<QString> keys;
    for (const PermissionDefault& d : Permissions::defaults()) {
        EXPECT_FALSE(items.contains(d.item)) << "item " << d.item << " twice";
        EXPECT_FALSE(without.contains(d.item)) << "item " << d.item << " should have no row";
        EXPECT_LE(d.window.size(), kvper.field(QStringLiteral("Window"))->size) << d.item;
        EXPECT_LE(d.process.size(), kvper.field(QStringLiteral("Process"))->size) << d.item;
        EXPECT_TRUE(d.lowestLevel >= 1 && d.lowestLevel <= 5) << d.item;
        items.insert(d.item);
        // Window and process are joined with a tab after upper-casing, so two entries differing
        // only in case count as duplicates.
        keys.insert(d.window.toUpper() + u'\t' + d.process.toUpper());
    }
    // Default rows plus rowless items must account for every slot exactly once.
    EXPECT_EQ(items.size() + without.size(), PermissionSlots);
    EXPECT_EQ(keys.size(), items.size()) << "window and process must be unique";
}

class PermissionsTest : public SecurityTest
{
protected:
    struct Row {
        QString window, process;
        bool levels[5];
    };
    // Returns nullopt when the item has no row; level columns land in levels[0] to levels[4].
    std::optional<Row> row(int item)
    {
        TcpQuery q(db());
        q.setSql(QStringLiteral("SELECT [Window], [Process], [Level 1], [Level 2], [Level 3], [Level 4], [Level 5] "
                                "FROM KVPER WHERE [Item Number] = ?"));
        q.addParam(item);
        q.open();
        if (q.eof())
            return std::nullopt;
        Row r{q.value(0).toString(), q.value(1).toString(), {}};
        for (int i = 0; i < 5; ++i)
            r.levels[i] = q.value(2 + i).toBool();
        return r;
    }
    // Appends without looking for an existing row, which lets a test plant a second row for an
    // item.
    void setRow(int item, const QString& window, const QString& process, std::array<bool, 5> levels)
    {
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVPER"));
        t.open();
        t.append();
        t[QStringLiteral("Item Number")].setValue(item);
        t[QStringLiteral("Window")].setValue(window);
        t[QStringLiteral("Process")].setValue(process);
        for (int i = 0; i < 5; ++i)
            t[QStringLiteral("Level %1").arg(i + 1)].setValue(levels[std::size_t(i)]);
        t.post();
    }
};

TEST_P(PermissionsTest, DefaultsGrantLevelsUpToTheLimitAndRowlessItemsStayAllowed)
{
    Permissions::ensureDefaults(db(), false);
    // ensureDefaults writes one row per default entry.
    EXPECT_EQ(Permissions::rowCount(db()), Permissions::defaults().size());
    const auto r = row(16);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->window, QStringLiteral("Enter Transactions"));
    EXPECT_EQ(r->process, QStringLiteral("Delete Transaction"));

    struct Case {
        int item;
        int level;
        bool allowed;
    };
    // Item 16 passes at level 2 and fails at 3, and item 5 passes only at level 1. Items 0 and 291
    // pass up to level 4. Items 17, 157, 138 and 264 have no row and pass even at level 5.
    const Case cases[] = {
        {14, 5, true},  {16, 2, true},  {16, 3, false}, {5, 1, true},    {5, 2, false},
        {0, 4, true},   {0, 5, false},  {325, 1, true}, {325, 2, false}, {291, 4, true},
        {17, 5, true},  {157, 5, true}, {138, 5, true}, {264, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Permissions::loadVector(db(), c.level)[std::size_t(c.item)], c.allowed)
            << "item " << c.item << " level " << c.level;
    // No users, no security: level 0 allows everything.
    EXPECT_EQ(Permissions::loadVector(db(), 0), allAllowed());
}

TEST_P(PermissionsTest, EnsuringRestoresTextsKeepsFlagsAndDropsForeignRows)
{
    Permissions::ensureDefaults(db(), false);
    // The three rows are deleted first, so setRow can put altered ones in their place.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVPER WHERE [Item Number] IN (14, 16, 26)"));
    // 16 renamed and opened to level 5; 14 and 26 hold each other's texts; a foreign item and a
    // second row for item 5.
    setRow(16, QStringLiteral("Enter Transactions"), QStringLiteral("Remove Transaction"), {true, true, true, true, true});
    setRow(14, QStringLiteral("Claim Management"), QStringLiteral("Create Claims"), {true, false, false, false, false});
    setRow(26, QStringLiteral("Enter Transactions"), QStringLiteral("Add/Edit Transaction"), {true, true, false, false, false});
    setRow(999, QStringLiteral("Old Window"), QStringLiteral("Old Process"), {true, true, true, true, true});
    setRow(5, QStringLiteral("Data Options"), QStringLiteral("Restore Everything"), {true, true, true, true, true});
    // Before the repair, the duplicate row for item 5 opens it at level 5.
    ASSERT_EQ(Permissions::loadVector(db(), 5)[5], true);

    Permissions::ensureDefaults(db(), false);

    EXPECT_EQ(Permissions::rowCount(db()), Permissions::defaults().size());
    EXPECT_FALSE(row(999));
    auto r16 = row(16);
    ASSERT_TRUE(r16);
    // Texts follow the item number, so 16 gets its default process back.
    EXPECT_EQ(r16->process, QStringLiteral("Delete Transaction"));
    EXPECT_TRUE(r16->levels[4]) << "flags are kept when only the texts are restored";
    auto r14 = row(14);
    ASSERT_TRUE(r14);
    // Item 14 gets its own texts back but keeps the flags planted on it, where level 2 is off.
    EXPECT_EQ(r14->window + u'/' + r14->process, QStringLiteral("Enter Transactions/Add/Edit Transaction"));
    EXPECT_FALSE(r14->levels[1]);
    auto r26 = row(26);
    ASSERT_TRUE(r26);
    EXPECT_EQ(r26->window + u'/' + r26->process, QStringLiteral("Claim Management/Create Claims"));
    // The repeated item 5 row is gone; the default one decides.
    const PermissionVector level5 = Permissions::loadVector(db(), 5);
    EXPECT_FALSE(level5[5]);
    EXPECT_TRUE(level5[16]);

    // A reset puts the default flags back as well.
    Permissions::ensureDefaults(db(), true);
    EXPECT_FALSE(Permissions::loadVector(db(), 5)[16]);
    EXPECT_TRUE(Permissions::loadVector(db(), 4)[26]);
    EXPECT_EQ(Permissions::rowCount(db()), Permissions::defaults().size());
}

TM_ENGINE_TEST_SUITE(PermissionsTest);

} // namespace
