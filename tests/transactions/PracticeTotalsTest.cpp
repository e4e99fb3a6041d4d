/*
 * Checks computePracticeTotals, which sums every KVTRN row into charges, payments, adjustments and
 * a grand total according to its Transaction Type letter, counts procedure charges and formats
 * each figure as text. Rows are written either through TcpTable inside one committed transaction
 * or by a direct INSERT when their Entry Numbers must be chosen. An optional BatchProgress gets a
 * caption and a step count, then one advance per step. When advance returns false, the result is
 * marked skipped and every text form reads "Skipped".
 */
#include "PostingFixture.h"
#include "PracticeTotals.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <gtest/gtest.h>

namespace {

// Expected amounts are parsed from decimal text rather than built from doubles; value() assumes
// the text parses.
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

class PracticeTotalsTest : public PostingTest
{
protected:
    // Inserts the (type, amount) pairs under one chart number, posting each row on its own and
    // committing the transaction once at the end.
    void addRows(std::initializer_list<std::pair<const char*, double>> rows)
    {
        Transaction tx(db());
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVTRN"));
        t.open();
        for (const auto& [type, amount] : rows) {
            t.append();
            t.setValue(QStringLiteral("Chart Number"), QStringLiteral("SMIJO000"));
            t.setValue(QStringLiteral("Transaction Type"), QString::fromLatin1(type));
            t.setValue(QStringLiteral("Amount"), amount);
            t.post();
        }
        tx.commit();
    }
};

// Records what the computation reports: the caption and step count from start, and the running
// position after each advance.
class Meter : public BatchProgress
{
public:
    void start(const QString& caption, std::int64_t maximum) override
    {
        this->caption = caption;
        this->maximum = maximum;
    }
    bool advance(std::int64_t n) override
    {
        position += n;
        positions << position;
        // Returning false stops the computation; positions here rise from zero, so the default
        // skipAt of -1 never matches unless a test sets it.
        return position != skipAt;
    }
    void note(const QString&) override {}

    QString caption;
    std::int64_t maximum = -1;
    std::int64_t position = 0;
    std::int64_t skipAt = -1;
    QList<std::int64_t> positions;
};

TEST_P(PracticeTotalsTest, EveryRowCountsByItsTypeLetter)
{
    // A, B, F, G and H add to charges (100+50+20+5+1.5+2 = 178.5). I, J, P, Q, R and V add to
    // payments (-30-10+0-1-2+4 = -39). S, T, U, W and X add to adjustments (-6.75). Y, Z and a
    // blank type reach only the total: 178.5-39-6.75-7+0+9 = 134.75.
    addRows({{"A", 100}, {"A", 50}, {"B", 20}, {"F", 5}, {"G", 1.5}, {"H", 2},              // charges
             {"I", -30}, {"J", -10}, {"P", 0}, {"Q", -1}, {"R", -2}, {"V", 4},             // payments
             {"S", -3}, {"T", -2}, {"U", -1}, {"W", -0.5}, {"X", -0.25},                  // adjustments
             {"Y", -7}, {"Z", 0}, {"", 9}});                                              // total only
    const PracticeTotals t = computePracticeTotals(db());
    EXPECT_FALSE(t.skipped);
    EXPECT_EQ(t.charges, money("178.5"));
    EXPECT_EQ(t.payments, money("-39"));
    EXPECT_EQ(t.adjustments, money("-6.75"));
    EXPECT_EQ(t.total, money("134.75"));
    // Only the two A rows count as procedure charges, though B, F, G and H also add to charges.
    EXPECT_EQ(t.procedureCharges, 2);
    // Text forms put the minus sign before the dollar sign and always show two decimals.
    EXPECT_EQ(t.chargesText(), QStringLiteral("$178.50"));
    EXPECT_EQ(t.paymentsText(), QStringLiteral("-$39.00"));
    EXPECT_EQ(t.adjustmentsText(), QStringLiteral("-$6.75"));
    EXPECT_EQ(t.totalText(), QStringLiteral("$134.75"));
    EXPECT_EQ(t.procedureChargesText(), QStringLiteral("2"));
}

// Each running figure is brought to cents after every addition: three half cents make three cents,
// not the two that rounding the exact sum would give.
TEST_P(PracticeTotalsTest, RoundsAfterEveryAddition)
{
    // M counts as a payment: its amount shows in payments with thousands separators and adds to
    // the total, 0.03 + 1234567.89 = 1234567.92.
    addRows({{"A", 0.005}, {"A", 0.005}, {"A", 0.005}, {"M", 1234567.89}});
    const PracticeTotals t = computePracticeTotals(db());
    EXPECT_EQ(t.charges, money("0.03"));
    EXPECT_EQ(t.total, money("1234567.92"));
    EXPECT_EQ(t.paymentsText(), QStringLiteral("$1,234,567.89"));
}

// The table is read in slices of Entry Numbers; a slice with an amount of a fraction of a cent is
// read row by row while the others are summed, and the result must still be the row-by-row one.
TEST_P(PracticeTotalsTest, SlicesOfWholeCentsAndOfFractionsAgreeWithRowByRow)
{
    // Entry Numbers are given explicitly, so these rows go in by INSERT rather than through
    // TcpTable.
    const struct {
        std::int64_t entry;
        const char* type;
        double amount;
    } rows[] = {
        {1, "A", 10.0},       {99999, "B", 0.25},   {100000, "A", 0.005}, {150000, "A", 0.005},
        {199999, "M", -20.0}, {200000, "S", -1.0},  {300000, "V", 0.003}, {399999, "A", 0.005},
    };
    for (const auto& r : rows)
        TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVTRN ([Entry Number], [Transaction Type], [Amount]) "
                                            "VALUES (?, ?, ?)"),
                       {r.entry, QString::fromLatin1(r.type), r.amount});
    const PracticeTotals t = computePracticeTotals(db());
    // charges 10 -> 10.25 -> 10.255=10.26 -> 10.265=10.27 -> 10.275=10.28
    EXPECT_EQ(t.charges, money("10.28"));
    // The four A rows count as procedure charges; B and M do not.
    EXPECT_EQ(t.procedureCharges, 4);
    EXPECT_EQ(t.payments, money("-20"));   // -20 -> -19.997 = -20.00
    EXPECT_EQ(t.adjustments, money("-1"));
    // total 10 -> 10.25 -> 10.26 -> 10.27 -> -9.73 -> -10.73 -> -10.727=-10.73 -> -10.725=-10.72
    EXPECT_EQ(t.total, money("-10.72"));
}

TEST_P(PracticeTotalsTest, ProgressAndSkip)
{
    QList<std::pair<const char*, double>> rows;
    for (int i = 0; i < 1203; ++i)
        rows.append({"A", 1.0});
    {
        Transaction tx(db());
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVTRN"));
        t.open();
        for (const auto& [type, amount] : rows) {
            t.append();
            t.setValue(QStringLiteral("Transaction Type"), QString::fromLatin1(type));
            t.setValue(QStringLiteral("Amount"), amount);
            t.post();
        }
        tx.commit();
    }

    Meter meter;
    const PracticeTotals full = computePracticeTotals(db(), &meter);
    // 1203 rows are reported as two steps, each advance moving the position by one.
    EXPECT_EQ(meter.maximum, 2);
    EXPECT_EQ(meter.positions, (QList<std::int64_t>{1, 2}));
    EXPECT_EQ(meter.caption, QStringLiteral("Accumulating the Practice Totals"));
    EXPECT_EQ(full.total, money("1203"));
    EXPECT_EQ(full.procedureCharges, 1203);

    // Passing no progress sink gives the same total.
    EXPECT_EQ(computePracticeTotals(db()).total, money("1203"));   // no meter at all

    Meter skipping;
    // Refusing the first advance ends the run after one step, so positions hold only 1.
    skipping.skipAt = 1;
    const PracticeTotals skipped = computePracticeTotals(db(), &skipping);
    EXPECT_TRUE(skipped.skipped);
    EXPECT_EQ(skipping.positions, QList<std::int64_t>{1});
    for (const QString& text : {skipped.chargesText(), skipped.paymentsText(), skipped.adjustmentsText(),
                                skipped.totalText(), skipped.procedureChargesText()})
        EXPECT_EQ(text, QStringLiteral("Skipped"));
}

TM_ENGINE_TEST_SUITE(PracticeTotalsTest);

} // namespace
