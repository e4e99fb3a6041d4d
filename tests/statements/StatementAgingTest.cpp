/*
 * Checks how statement aging sorts rows into four age buckets counted back from the billing date,
 * moves credits into newer buckets, rounds to whole cents and sets the dunning indicator. Each
 * Line becomes a RowData carrying every column the aging reads, and age() turns the rows and a
 * Settings into a Box whose buckets, pending amounts and total are compared as Currency.
 */
#include "RowData.h"
#include "StatementAging.h"

#include <gtest/gtest.h>

namespace {

using namespace StatementAging;

// One transaction row in the terms the cases need; fields left out describe a row with no first
// statement and no insurance still to pay.
struct Line {
    const char* type;
    QDate dateFrom;
    double amount;
    double paid = 0.0;          // guarantor and carriers, negative
    double adjustment = 0.0;
    QDate firstStatement = {};
    bool insurancePending = false;
};

RowData row(const Line& l)
{
    RowData r;
    r.set(QStringLiteral("Transaction Type"), QString::fromLatin1(l.type));
    r.set(QStringLiteral("Date From"), l.dateFrom);
    r.set(QStringLiteral("Date of First Statement"), l.firstStatement);
    r.set(QStringLiteral("Amount"), l.amount);
    r.set(QStringLiteral("Guarantor Amount Paid"), l.paid);
    r.set(QStringLiteral("Adjustment Amount"), l.adjustment);
    // Every other payment and copay column is zero, so only the Line's own amounts move the
    // result.
    for (const char* c : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                          "Attorney Amount Paid", "Copayment_Expected_Amount", "Copayment_Amount_Paid"})
        r.set(QString::fromLatin1(c), 0.0);
    // Insurance 1 is responsible and unpaid exactly when insurancePending; carriers 2 and 3 are
    // always settled.
    r.set(QStringLiteral("Insurance 1 Responsible"), l.insurancePending);
    r.set(QStringLiteral("Insurance 1 Paid"), !l.insurancePending);
    r.set(QStringLiteral("Insurance 2 Responsible"), false);
    r.set(QStringLiteral("Insurance 2 Paid"), true);
    r.set(QStringLiteral("Insurance 3 Responsible"), false);
    r.set(QStringLiteral("Insurance 3 Paid"), true);
    r.set(QStringLiteral("Copayment_Required"), false);
    r.set(QStringLiteral("Copayment_Paid"), false);
    return r;
}

TEST(StatementAgingTest, BucketsCreditsAndDunning)
{
    const QDate billed(2026, 3, 31);
    struct Case {
        const char* what;
        Mode mode;
        bool fromManagement;
        QList<Line> lines;
        std::array<double, 4> buckets;
        const char* dunning;
        std::array<double, 4> pending = {};
    };
    // Day counts behind the first two cases: their rows lie 30 and 29 days before the billing
    // date, then 60, 59, 89 and 90 days, so 59 is still past due 30, 60 and 89 are past due 60,
    // and 90 is the oldest bucket. In the Remainder case the row with no first statement is
    // current despite its old service date, while the other ages from its first statement 44 days
    // back. The pending case ages 80 from a first statement 70 days back. The Z row's 999 is not
    // in the expected 55, so that type is not aged.
    const Case cases[] = {
        {"30 days back is past due 30, 29 days is current", Mode::Standard, true,
         {{"A", QDate(2026, 3, 1), 10.0}, {"A", QDate(2026, 3, 2), 20.0}}, {20.0, 10.0, 0, 0}, "2"},
        {"the 60 and 90 day edges", Mode::Standard, true,
         {{"A", QDate(2026, 1, 30), 5.0}, {"A", QDate(2026, 1, 31), 7.0}, {"A", QDate(2025, 12, 31), 9.0},
          {"A", QDate(2026, 1, 1), 11.0}},
         {0, 7.0, 5.0 + 11.0, 9.0}, "4"},
        {"credits move to newer buckets", Mode::Standard, true,
         {{"A", QDate(2026, 3, 20), 50.0}, {"A", QDate(2026, 2, 20), 20.0}, {"A", QDate(2026, 1, 20), 10.0, -40.0}},
         {40.0, 0, 0, 0}, "1"},
        {"a credit larger than everything stays current", Mode::Standard, true,
         {{"A", QDate(2025, 6, 1), 10.0, -35.0}, {"A", QDate(2026, 3, 30), 5.0}}, {-20.0, 0, 0, 0}, "1"},
        {"whole cents: each column rounded before adding", Mode::Standard, true,
         {{"A", QDate(2026, 3, 20), 0.006, -0.004}, {"A", QDate(2026, 3, 20), 0.006, -0.004}}, {0.02, 0, 0, 0}, "1"},
        {"remainder: never billed is current, else from the first statement", Mode::Remainder, true,
         {{"A", QDate(2025, 1, 1), 30.0}, {"A", QDate(2025, 1, 1), 12.0, 0, 0, QDate(2026, 2, 15)}},
         {30.0, 12.0, 0, 0}, "2"},
        {"remainder from the list boxes what insurance still owes", Mode::Remainder, true,
         {{"A", QDate(2026, 1, 1), 80.0, 0, 0, QDate(2026, 1, 20), true}, {"A", QDate(2026, 3, 1), 15.0}},
         {15.0, 0, 80.0, 0}, "3", {0, 0, 80.0, 0}},
        {"outside the list: adjustments stay in, unapplied payments are oldest", Mode::Standard, false,
         {{"A", QDate(2026, 3, 25), 100.0, -20.0, -30.0}, {"J", QDate(2026, 3, 26), -20.0}, {"J", QDate(2026, 3, 27), -25.0},
          {"S", QDate(2026, 3, 25), -30.0}, {"Z", QDate(2026, 3, 25), 999.0}},
         {55.0, 0, 0, 0}, "1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QList<RowData> rows;
        for (const Line& l : k.lines)
            rows << row(l);
        Settings s;
        s.mode = k.mode;
        s.fromManagement = k.fromManagement;
        s.billingDate = billed;
        s.now = QDateTime(QDate(2026, 3, 31), QTime(10, 0));
        // Credit case: the oldest row nets 10 - 40 = -30, which cancels the middle 20 and carries
        // -10 into the current 50, giving 40. Rounding case: each row's 0.006 rounds to 0.01 and
        // -0.004 to 0.00 before adding, so two rows give 0.02, where netting first would give
        // 0.00.
        const Box box = age(rows, s);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(box.bucket(i), Currency::fromDouble(k.buckets[size_t(i)])) << captions()[i].toStdString();
            EXPECT_EQ(box.pending(i), Currency::fromDouble(k.pending[size_t(i)])) << pendingCaptions()[i].toStdString();
        }
        // In every case here the indicator is one more than the index of the oldest non-zero
        // bucket, e.g. {15, 0, 80, 0} gives "3".
        EXPECT_EQ(box.dunningIndicator(), QString::fromLatin1(k.dunning));
    }
}

TEST(StatementAgingTest, StatementTotalOutsideTheListCountsPaymentsAtTheirAmount)
{
    Settings s;
    s.fromManagement = false;
    s.billingDate = QDate(2026, 3, 31);
    // 100 charged, 20 of the guarantor's payment applied to it; the payment row is -20.
    const Box box = age({row({"A", QDate(2026, 3, 1), 100.0, -20.0}), row({"J", QDate(2026, 3, 5), -20.0})}, s);
    EXPECT_EQ(box.total(), Currency::fromUnits(60));   // open 80 (not net of the payment) plus -20
    // The payment rows' sum is also kept in whole cents, so -20 becomes -2000.
    EXPECT_EQ(box.paymentCents, -2000);
}

} // namespace
