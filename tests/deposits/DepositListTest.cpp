/*
 * Tests the deposit list window's model, a local helper that reads the list and each of the
 * window's features. The helper reads the list's cursor to the end and returns each row's trimmed
 * Description, so most checks compare descriptions in list order. Covered are which KVDEP rows
 * appear under the day, unapplied-only, show-all and sort choices; the payment text and row
 * colours; when Apply and Detail are offered; the printed report and its CSV; and the per-deposit
 * detail rows. The suite is parameterised, so each test runs once per parameter.
 */
#include "DepositList.h"

#include "CsvWriter.h"
#include "DepositDetail.h"
#include "DepositFixture.h"
#include "DepositListReport.h"
#include "PaymentApplication.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class DepositListTest : public DepositTest
{
protected:
    // The Description of every row the list reads from the start, in order.
    QStringList listed(DepositList& list)
    {
        ListCursor& c = list.cursor();
        // Seeking the empty key starts at the first row. fetchForward repeats until it returns no
        // rows or the end is reached, so rowCount afterwards covers the whole filtered list, not
        // one fetched block.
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
    // Two deposits fall on the program date: one with 40.00 of 100.00 still unapplied and one
    // fully applied. A third, earlier deposit is entirely unapplied. Each filter combination below
    // picks a different subset of these three.
    addDeposit({{"Description", "Today open"}, {"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    addDeposit({{"Description", "Today applied"}, {"Payment Amount", 50.0}, {"Unapplied Amount", 0.0}});
    addDeposit({{"Description", "Older open"}, {"Deposit Date", QDate(2026, 11, 2)}, {"Payment Amount", 70.0},
                {"Unapplied Amount", 70.0}});
    DepositList list(db(), boxes);
    list.setDate(QDate(), QDate(2026, 12, 10));   // an empty date field takes the program date
    EXPECT_EQ(list.date(), QDate(2026, 12, 10));
    // Only the day filter is active, so the older deposit is left out and the two same-day
    // deposits list applied before open.
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Today applied"), QStringLiteral("Today open")}));
    list.setUnappliedOnly(true);
    // Unapplied-only then drops the same-day deposit whose unapplied amount is 0.00.
    EXPECT_EQ(listed(list), QStringList{QStringLiteral("Today open")});
    // Show All with Show Unapplied Only: every deposit with money left, whatever its day.
    list.setShowAll(true);
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Older open"), QStringLiteral("Today open")}));
    list.setUnappliedOnly(false);
    // Show All without the unapplied filter drops both restrictions, so all three deposits appear.
    EXPECT_EQ(listed(list).size(), 3);

    // Every sort order opens on its index.
    for (const DepositList::SortOrder& o : DepositList::sortOrders()) {
        // setSortOrder returns false for a caption it does not know. Each known caption must open
        // and still list all three rows, since a sort order must not filter.
        ASSERT_TRUE(list.setSortOrder(o.caption)) << o.caption.toStdString();
        EXPECT_EQ(listed(list).size(), 3) << o.caption.toStdString();
    }
    // Seven sort orders are defined, so adding or removing one changes this count.
    EXPECT_EQ(DepositList::sortOrders().size(), 7);
    ASSERT_TRUE(list.setSortOrder(QStringLiteral("Description")));
    // Description order is alphabetical: Older open, Today applied, Today open.
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("Older open"), QStringLiteral("Today applied"), QStringLiteral("Today open")}));
    // An unknown caption is refused.
    EXPECT_FALSE(list.setSortOrder(QStringLiteral("Colour")));
}

TEST_P(DepositListTest, RowsShowEobOnlyAndTheirColourAndApplyAndDetailFollowTheDeposit)
{
    // A zero payment amount shows as EOB Only instead of 0.00. Other amounts get thousands
    // separators and two decimals, so 123456 cents reads 1,234.56.
    EXPECT_EQ(DepositList::paymentText(Currency()), QStringLiteral("EOB Only"));
    EXPECT_EQ(DepositList::paymentText(Currency::fromCents(123456)), QStringLiteral("1,234.56"));
    // The colour follows the payment and the unapplied amount. A zero payment gives Navy. A
    // payment with zero or negative unapplied gives Silver. A payment with money still unapplied
    // gives White.
    EXPECT_EQ(DepositList::rowStyle(Currency(), Currency()), DepositList::RowStyle::Navy);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency()), DepositList::RowStyle::Silver);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency::fromUnits(-1)), DepositList::RowStyle::Silver);
    EXPECT_EQ(DepositList::rowStyle(Currency::fromUnits(10), Currency::fromUnits(1)), DepositList::RowStyle::White);

    const std::int64_t dep = addDeposit({{"Description", "EOB"}, {"Payment Amount", 0.0}, {"Unapplied Amount", 0.0}});
    DepositList list(db(), boxes);
    // Here the date is given and the fallback is empty, the reverse of the first test, and the
    // single EOB deposit is still found.
    list.setDate(QDate(2026, 12, 10), QDate());
    ListCursor& c = list.cursor();
    c.seek(QString());
    ASSERT_EQ(c.rowCount(), 1);
    // The column is found by name in the cursor's definition and rendered by the cursor, so the
    // grid shows the same text that paymentText returns.
    const ListColumn* payment = c.definition().column(QStringLiteral("Payment Text"));
    ASSERT_TRUE(payment);
    EXPECT_EQ(c.text(c.row(0), *payment), QStringLiteral("EOB Only"));

    // Apply is offered for an insurance deposit with a nonzero entry, but not for a capitation
    // deposit or for entry 0.
    EXPECT_TRUE(DepositList::canApply(dep, QStringLiteral("Insurance")));
    EXPECT_FALSE(DepositList::canApply(dep, QStringLiteral("Capitation")));
    EXPECT_FALSE(DepositList::canApply(0, QStringLiteral("Insurance")));
    // Detail becomes available once any KVTRN payment names the deposit in its Deposit ID, even
    // when the deposit's own payment amount is zero.
    EXPECT_FALSE(list.hasDetail(dep));
    addPayment(chart, caseNumber, QStringLiteral("I"), -10.0, QStringLiteral("1"), {{"Deposit ID", dep}});
    EXPECT_TRUE(list.hasDetail(dep));
}

// The printed list and its CSV follow the window's day, unapplied and sort choices.
TEST_P(DepositListTest, TheReportAndItsCsvListWhatTheListShows)
{
    addDeposit({{"Description", "Today open"}, {"Payment Amount", 100.0}, {"Unapplied Amount", 40.0}});
    addDeposit({{"Description", "Today applied"}, {"Payment Amount", 50.0}, {"Unapplied Amount", 0.0}});
    addDeposit({{"Description", "Older open"}, {"Deposit Date", QDate(2026, 11, 2)}, {"Payment Amount", 70.0},
                {"Unapplied Amount", 70.0}});
    // Builds the report for the criteria and writes it as CSV into a memory buffer. The text is
    // split on CRLF or LF with empty lines dropped, so the first line is the header and each later
    // line is one deposit.
    auto csv = [&](const DepositListReport::Criteria& k) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(CsvWriter::write(DepositListReport(*session, k).document(2), out));
        QStringList lines = QString::fromUtf8(out.data()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        return lines;
    };
    const QDate today(2026, 12, 10);
    // Each case's criteria hold two dates, the unapplied-only flag and an index name. With both
    // dates empty, the older deposit appears, as with Show All in the window.
    const struct {
        DepositListReport::Criteria k;
        QStringList descriptions;
    } cases[] = {
        {{today, today, false, QStringLiteral("PRIMARY")}, {QStringLiteral("Today applied"), QStringLiteral("Today open")}},
        {{today, today, true, QStringLiteral("PRIMARY")}, {QStringLiteral("Today open")}},
        {{{}, {}, true, QStringLiteral("PRIMARY")}, {QStringLiteral("Older open"), QStringLiteral("Today open")}},
        {{{}, {}, false, QStringLiteral("IDXPAYMENTAMOUNT")},
         {QStringLiteral("Today applied"), QStringLiteral("Older open"), QStringLiteral("Today open")}},
    };
    // Under IDXPAYMENTAMOUNT the rows come out 50.00, 70.00, 100.00, which is Today applied, Older
    // open, Today open.
    for (const auto& c : cases) {
        const QStringList lines = csv(c.k);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), QStringLiteral("Deposit Date,Description,Payor Name,Payor Type,Payment Amount,Unapplied"));
        QStringList descriptions;
        for (const QString& l : lines.mid(1))
            descriptions << l.section(u',', 1, 1);
        EXPECT_EQ(descriptions, c.descriptions);
    }
    // The full line gives the date as month/day/year, the payor name and type from addDeposit's
    // defaults, and both amounts with two decimals.
    EXPECT_EQ(csv({today, today, true, QStringLiteral("PRIMARY")}).value(1), QStringLiteral("12/10/2026,Today open,Medicare,Insurance,100.00,40.00"));
}

// The detail of a deposit: each payment drawn from it with what of it is unapplied, followed by
// the charges it was applied to; a deductible shows nothing unapplied.
TEST_P(DepositListTest, TheDetailShowsEachPaymentAndTheChargesItPaid)
{
    // The 100.00 deposit is applied through a real PaymentApplication save: a 60.00 payment and a
    // 10.00 deductible on charge a, and a 30.00 payment on b. In the detail, each of these
    // payments is followed by the charge it was applied to.
    const std::int64_t dep = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 100.0}});
    const std::int64_t a = addCharge(chart, caseNumber, 80.0);
    const std::int64_t b = addCharge(chart, caseNumber, 50.0, {{"Procedure Code", "99214"}});
    PaymentApplication app(*session, *PaymentApplication::Deposit::read(*session, dep));
    ASSERT_TRUE(app.choosePatient(chart));
    ASSERT_TRUE(app.setAmount(a, PaymentApplication::Column::Payment, Currency::fromUnits(60)));
    ASSERT_TRUE(app.setAmount(a, PaymentApplication::Column::Deductible, Currency::fromUnits(10)));
    ASSERT_TRUE(app.setAmount(b, PaymentApplication::Column::Payment, Currency::fromUnits(30)));
    ASSERT_TRUE(app.save().saved);
    // A payment of the deposit only partly applied.
    const std::int64_t part = addPayment(chart, caseNumber, QStringLiteral("I"), -15.0, QStringLiteral("1"), {{"Deposit ID", dep}});
    // Only 5.00 of the 15.00 payment is applied to b. Its detail row therefore shows -10.00
    // unapplied: -15.00 drawn less -5.00 applied.
    addApplication(part, b, -5.0, QStringLiteral("1"));

    QStringList shown;
    for (const DepositDetail::Row& r : DepositDetail::rows(db(), dep))
        shown << DepositDetail::texts(r).join(u'|');
    // A payment row leaves the procedure and charge amount empty and gives its unapplied part,
    // type, date, code and amount. A charge row gives the procedure and charge amount and leaves
    // the payment fields empty. The deductible shows 0.00 both unapplied and as its amount.
    EXPECT_EQ(shown.join(u'\n'), (QStringList{
                                     QStringLiteral("SMIJO000|Smith, John|||0.00|I|12/10/2026|INSPAY|-60.00"),
                                     QStringLiteral("SMIJO000|Smith, John|99213|80.00||A|3/2/2026||"),
                                     QStringLiteral("SMIJO000|Smith, John|||0.00|P|12/10/2026|DED|0.00"),
                                     QStringLiteral("SMIJO000|Smith, John|99213|80.00||A|3/2/2026||"),
                                     QStringLiteral("SMIJO000|Smith, John|||0.00|I|12/10/2026|INSPAY|-30.00"),
                                     QStringLiteral("SMIJO000|Smith, John|99214|50.00||A|3/2/2026||"),
                                     QStringLiteral("SMIJO000|Smith, John|||-10.00|I|3/10/2026|PAYI|-15.00"),
                                 }
                                     .join(u'\n')));
    // Nine titles, matching the nine fields of each row's texts.
    EXPECT_EQ(DepositDetail::columnTitles().size(), 9);
    // An entry with no deposit yields no rows rather than an error.
    EXPECT_TRUE(DepositDetail::rows(db(), 999).isEmpty());
}

TM_ENGINE_TEST_SUITE(DepositListTest);

} // namespace
