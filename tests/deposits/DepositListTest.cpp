#include "DepositList.h"

#include "DepositFixture.h"

#include <gtest/gtest.h>

namespace {

class DepositListTest : public DepositTest
{
protected:
    // The Description of every row the list reads from the start, in order.
    QStringList listed(DepositList& list)
    {
        ListCursor& c = list.cursor();
        c.seek(QString());
        while (!c.atEnd() && c.fetchForward() > 0) {
        }
        QStringList out;
        for (int i = 0; i < c.rowCount(); ++i)
            out << c.row(i).value(QStringLiteral("Description")).toString().trimmed();
        return out;
    }
};

TEST_P(DepositListTest, TheDayAndUnappliedFiltersCombine)
{
    addDeposit({{"Description", "Today open"}, {"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    addDeposit({{"Description", "Today applied"}, {"Payment Amount", 50.0}, {"Unapplied Amount", 0.0}});
    addDeposit({{"Description", "Older open"}, {"Deposit Date", QDate(2026, 11, 2)}, {"Payment Amount", 70.0},
                {"Unapplied Amount", 70.0}});
    DepositList list(db(), boxes);
    list.setDate(QDate(), QDate(2026, 12, 10));   // an empty date field takes the program date
    EXPECT_EQ(list.date(), QDate(2026, 12, 10));
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Today applied"), QStringLiteral("Today open")}));
    list.setUnappliedOnly(true);
    EXPECT_EQ(listed(list), QStringList{QStringLiteral("Today open")});
    // Show All with Show Unapplied Only: every deposit with money left, whatever its day.
    list.setShowAll(true);
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Older open"), QStringLiteral("Today open")}));
    list.setUnappliedOnly(false);
    EXPECT_EQ(listed(list).size(), 3);

    // Every sort order opens on its index.
    for (const DepositList::SortOrder& o : DepositList::sortOrders()) {
        ASSERT_TRUE(list.setSortOrder(o.caption)) << o.caption.toStdString();
        EXPECT_EQ(listed(list).size(), 3) << o.caption.toStdString();
    }
    EXPECT_EQ(DepositList::sortOrders().size(), 7);
    ASSERT_TRUE(list.setSortOrder(QStringLiteral("Description")));
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Older open"), QStringLiteral("Today applied"), QStringLiteral("Today open")}));
    EXPECT_FALSE(list.setSortOrder(QStringLiteral("Colour")));
}

TEST_P(DepositListTest, RowsShowEobOnlyAndTheirColourAndApplyAndDetailFollowTheDeposit)
{
    EXPECT_EQ(DepositList::paymentText(Currency()), QStringLiteral("EOB Only"));
    EXPECT_EQ(DepositList::paymentText(Currency::fromCents(123456)), QStringLiteral("1,234.56"));
    EXPECT_EQ(DepositList::rowStyle(Currency(), Currency()), DepositList::RowStyle::Navy);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency()), DepositList::RowStyle::Silver);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency::fromUnits(-1)), DepositList::RowStyle::Silver);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency::fromUnits(1)), DepositList::RowStyle::White);

    const std::int64_t dep = addDeposit({{"Description", "EOB"}, {"Payment Amount", 0.0}, {"Unapplied Amount", 0.0}});
    DepositList list(db(), boxes);
    list.setDate(QDate(2026, 12, 10), QDate());
    ListCursor& c = list.cursor();
    c.seek(QString());
    ASSERT_EQ(c.rowCount(), 1);
    const ListColumn* payment = c.definition().column(QStringLiteral("Payment Text"));
    ASSERT_TRUE(payment);
    EXPECT_EQ(c.text(c.row(0), *payment), QStringLiteral("EOB Only"));

    EXPECT_TRUE(DepositList::canApply(dep, QStringLiteral("Insurance")));
    EXPECT_FALSE(DepositList::canApply(dep, QStringLiteral("Capitation")));
    EXPECT_FALSE(DepositList::canApply(0, QStringLiteral("Insurance")));
    EXPECT_FALSE(list.hasDetail(dep));
    addPayment(chart, caseNumber, QStringLiteral("I"), -10.0, QStringLiteral("1"), {{"Deposit ID", dep}});
    EXPECT_TRUE(list.hasDetail(dep));
}

TM_ENGINE_TEST_SUITE(DepositListTest);

} // namespace
