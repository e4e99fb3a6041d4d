// Receipts and the dashboard's figures on both engines: a receipt prints only the chart's saved
// lines it was asked for, with totals that are the sums of those lines and the chart's balances;
// the dashboard's months, aging, claim counts and days in receivables agree with raw sums.

#include "ReportSessionFixture.h"

#include "Balances.h"
#include "Dashboard.h"
#include "ReceiptReport.h"
#include "ReportCatalog.h"
#include "TcpQuery.h"

namespace {

class ReceiptAndDashboardTest : public ReportSessionTest
{
protected:
    // A raw SUM of Amount, in cents, over KVTRN rows meeting `where`.
    Currency rawSum(const QString& where, const QList<Value>& params = {})
    {
        const Value v = TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount]) FROM KVTRN WHERE ") + where, params);
        return Currency::fromCents(std::llround(v.toDouble() * 100.0));
    }

    static QStringList allTexts(const Report::Document& d)
    {
        QStringList out;
        for (const Report::PageItem& item : texts(d))
            out << item.text;
        return out;
    }
};

TEST_P(ReceiptAndDashboardTest, ReceiptShowsTheChosenLinesOfTheChartOnlyWithTheirTotalsAndBalances)
{
    db().createTable(findSchemaTable(QStringLiteral("KVPRA"))->def);
    insert(QStringLiteral("KVPRA"), row({{"Practice Name", "Riverside Clinic"}, {"Street 1", "12 Mill Road"}, {"City", "Elmford"},
                                         {"State", "OH"}, {"Zip Code", "44000"}, {"Phone", "(555)010-2000"},
                                         {"EntityType", 1}}));
    addPatient(QStringLiteral("REC00001"), QStringLiteral("Walker"), QStringLiteral("Wendy"), {{"City", "Elmford"}});
    addPatient(QStringLiteral("REC00002"), QStringLiteral("Stranger"), QStringLiteral("Sam"));
    const std::int64_t c1 = addCase(QStringLiteral("REC00001"));
    const std::int64_t c2 = addCase(QStringLiteral("REC00001"));
    const std::int64_t other = addCase(QStringLiteral("REC00002"));
    const QDate visit(2026, 12, 12);
    const std::int64_t todayCharge = addCharge(QStringLiteral("REC00001"), c1, 120.0, {{"Date From", visit}, {"Description", "Office visit"}});
    const std::int64_t taxLine = addCharge(QStringLiteral("REC00001"), c1, 3.15, {{"Date From", visit}, {"Transaction Type", "H"}});
    const std::int64_t copay = addPayment(QStringLiteral("REC00001"), c1, QStringLiteral("J"), -25.0, QStringLiteral("G"),
                                          {{"Date From", visit}, {"Check Number", "1044"}});
    const std::int64_t writeOff = addPayment(QStringLiteral("REC00001"), c2, QStringLiteral("S"), -10.5, QString(), {{"Date From", visit}});
    const std::int64_t oldCharge = addCharge(QStringLiteral("REC00001"), c1, 80.0, {{"Date From", QDate(2026, 11, 2)}});
    addPayment(QStringLiteral("REC00001"), c1, QStringLiteral("Z"), 0.0, QString(), {{"Date From", visit}});   // a comment
    const std::int64_t strangers = addCharge(QStringLiteral("REC00002"), other, 999.0, {{"Date From", visit}});

    // The day's lines of the chart, all cases, comments and other charts left out.
    QList<std::int64_t> day;
    for (const ReceiptReport::Line& l : ReceiptReport::dayLines(db(), QStringLiteral("rec00001"), visit))
        day << l.entry;
    EXPECT_EQ(day, (QList<std::int64_t>{todayCharge, taxLine, copay, writeOff}));
    EXPECT_EQ(ReceiptReport::chartLines(db(), QStringLiteral("REC00001"), c1).size(), 4);

    const ReceiptReport::Receipt quick = ReceiptReport::quick(*session, QStringLiteral("REC00001"), visit).receipt();
    EXPECT_EQ(quick.practiceName, QStringLiteral("Riverside Clinic"));
    EXPECT_EQ(quick.patientName, QStringLiteral("Wendy Walker"));
    ASSERT_EQ(quick.charges.size(), 2);
    ASSERT_EQ(quick.payments.size(), 2);
    EXPECT_EQ(quick.chargesTotal, Currency::fromCents(12315));
    EXPECT_EQ(quick.paymentsTotal, Currency::fromCents(-3550));
    EXPECT_EQ(quick.chargesTotal, rawSum(QStringLiteral("[Entry Number] IN (?, ?)"), {todayCharge, taxLine}));
    EXPECT_EQ(quick.paymentsTotal, rawSum(QStringLiteral("[Entry Number] IN (?, ?)"), {copay, writeOff}));
    EXPECT_EQ(quick.accountBalance, rawSum(QStringLiteral("[Chart Number] = ?"), {QStringLiteral("REC00001")}));
    EXPECT_EQ(quick.accountBalance, Balances::accountTotal(db(), QStringLiteral("REC00001")));

    // Chosen lines: another chart's entry number and a comment never reach the receipt.
    const ReceiptReport chosen(*session, QStringLiteral("REC00001"), {oldCharge, copay, strangers, 999999});
    const ReceiptReport::Receipt r = chosen.receipt();
    ASSERT_EQ(r.charges.size(), 1);
    EXPECT_EQ(r.charges.front().entry, oldCharge);
    ASSERT_EQ(r.payments.size(), 1);
    EXPECT_EQ(r.linesTotal(), Currency::fromCents(5500));

    // The document says what the receipt holds.
    const QStringList shown = allTexts(chosen.document());
    for (const QString& expected : {QStringLiteral("Riverside Clinic"), QStringLiteral("Total Charges"), QStringLiteral("1044"),
                                    QStringLiteral("Account Balance: $167.65")})
        EXPECT_TRUE(shown.join(u'\n').contains(expected)) << expected.toStdString();
    EXPECT_FALSE(shown.join(u'\n').contains(QStringLiteral("999.00")));

    // The command line's receipt: one chart, which must be given, and the lines of the dates.
    const auto entry = ReportCatalog::find(QStringLiteral("walkout receipt"));
    ASSERT_TRUE(entry.has_value());
    ReportCatalog::Request request{visit, visit};
    EXPECT_EQ(ReportCatalog::check(*entry, request), ReportCatalog::NeedsChart);
    request.chart = QStringLiteral("REC00001");
    EXPECT_EQ(ReportCatalog::check(*entry, request), QString());
    EXPECT_EQ(ReportCatalog::check(*ReportCatalog::find(QStringLiteral("Patient Day Sheet")), request), ReportCatalog::TakesNoChart);
    EXPECT_EQ(allTexts(ReportCatalog::build(*session, *entry, request)),
              allTexts(ReceiptReport::quick(*session, QStringLiteral("REC00001"), visit).document()));
}

TEST_P(ReceiptAndDashboardTest, DashboardFiguresAgreeWithRawSums)
{
    const QDate asOf(2026, 12, 12);
    addPatient(QStringLiteral("DSH00001"), QStringLiteral("Board"), QStringLiteral("Dana"));
    const std::int64_t cas = addCase(QStringLiteral("DSH00001"));
    // Lines across the year's edges: a month outside the twelve, the first of the twelve, the
    // last day of a month, take-backs counted with payments, every kind of adjustment.
    const struct {
        QDate date;
        const char* type;
        double amount;
    } lines[] = {
        {QDate(2025, 12, 31), "A", 500.0},   // before the twelve months
        {QDate(2026, 1, 1), "A", 100.0},
        {QDate(2026, 1, 31), "I", -40.0},
        {QDate(2026, 6, 15), "B", 75.25},
        {QDate(2026, 6, 30), "V", 5.0},
        {QDate(2026, 6, 30), "S", -12.5},
        {QDate(2026, 9, 14), "A", 210.0},    // 89 days before asOf: inside the 90
        {QDate(2026, 9, 13), "A", 33.0},     // 90 days before: outside
        {QDate(2026, 11, 20), "W", -3.0},
        {QDate(2026, 12, 12), "A", 60.0},
        {QDate(2026, 12, 12), "J", -20.0},
        {QDate(2026, 12, 13), "A", 7.0},     // after asOf, outside the months
    };
    for (const auto& l : lines) {
        if (QString::fromLatin1(l.type) < QStringLiteral("I"))
            addCharge(QStringLiteral("DSH00001"), cas, l.amount, {{"Date From", l.date}, {"Transaction Type", l.type}});
        else
            addPayment(QStringLiteral("DSH00001"), cas, QString::fromLatin1(l.type), l.amount, QStringLiteral("G"), {{"Date From", l.date}});
    }
    // Claims: one payer position per status counted, a second carrier counting on its own, a
    // position without a carrier not at all.
    for (const auto& [status1, carrier2, status2] :
         {std::tuple{"2", "", "0"}, std::tuple{"6", "BC002", "2"}, std::tuple{"9", "", ""}})
        insert(QStringLiteral("KVCLA"), row({{"Chart Number", "DSH00001"}, {"Case Number", cas}, {"Insurance Carrier 1", "MC001"},
                                             {"Claim Status 1", status1}, {"Insurance Carrier 2", carrier2},
                                             {"Claim Status 2", status2}}));

    const Dashboard::Figures f = Dashboard::compute(*session, asOf);
    ASSERT_EQ(f.months.size(), 12);
    EXPECT_EQ(f.months.front().first, QDate(2026, 1, 1));
    EXPECT_EQ(f.months.back().first, QDate(2026, 12, 1));
    for (const Dashboard::Month& m : f.months) {
        const QList<Value> range{Value(m.first), Value(std::min(m.first.addMonths(1), asOf.addDays(1)))};
        const QString in = QStringLiteral(" AND [Date From] >= ? AND [Date From] < ?");
        EXPECT_EQ(m.charges, rawSum(QStringLiteral("[Transaction Type] BETWEEN 'A' AND 'H'") + in, range)) << m.caption().toStdString();
        EXPECT_EQ(m.payments, rawSum(QStringLiteral("([Transaction Type] BETWEEN 'I' AND 'R' OR [Transaction Type] = 'V')") + in, range));
        EXPECT_EQ(m.adjustments, rawSum(QStringLiteral("[Transaction Type] IN ('S','T','U','W','X')") + in, range));
    }
    EXPECT_EQ(f.months[0].charges, Currency::fromUnits(100));
    EXPECT_EQ(f.months[5].payments, Currency::fromUnits(5));
    EXPECT_EQ(f.months[11].charges, Currency::fromUnits(60));   // the line after asOf is not in it

    // Aging: the buckets and the unapplied amount add up to the receivables, which is every amount.
    EXPECT_EQ(f.receivables, rawSum(QStringLiteral("1 = 1")));
    EXPECT_EQ(f.patientAging.total() + f.patientUnapplied, f.receivables);
    ASSERT_EQ(f.patientAging.captions, (QStringList{"0-30", "31-60", "61-90", "91+"}));
    const QString charge = QStringLiteral("[Transaction Type] BETWEEN 'A' AND 'H' ");
    EXPECT_EQ(f.patientAging.amounts.front(), rawSum(charge + QStringLiteral("AND [Date From] >= ?"), {Value(asOf.addDays(-30))}));
    EXPECT_EQ(f.patientAging.amounts.back(), rawSum(charge + QStringLiteral("AND [Date From] < ?"), {Value(asOf.addDays(-90))}));
    EXPECT_EQ(f.patientUnapplied, rawSum(QStringLiteral("NOT (") + charge + u')'));
    // Every charge is the primary carrier's, unpaid; no other carrier is responsible.
    EXPECT_EQ(f.insuranceAging.total(), rawSum(charge));
    EXPECT_EQ(f.insuranceAging.amounts.front(), f.patientAging.amounts.front());

    // Days in receivables = receivables / (charges of the 90 days to asOf / 90).
    const Currency charges90 = rawSum(QStringLiteral("[Transaction Type] BETWEEN 'A' AND 'H' AND [Date From] >= ? AND [Date From] <= ?"),
                                      {Value(asOf.addDays(-89)), Value(asOf)});
    EXPECT_EQ(f.charges90, Currency::fromUnits(270));
    EXPECT_EQ(f.charges90, charges90);
    ASSERT_TRUE(f.daysInReceivables.has_value());
    EXPECT_NEAR(*f.daysInReceivables, f.receivables.toDouble() / (270.0 / 90.0), 1e-9);
    EXPECT_EQ(Dashboard::daysText(std::nullopt), QStringLiteral("--"));

    QStringList claims;
    for (const Dashboard::StatusCount& s : f.claims)
        claims << QStringLiteral("%1=%2").arg(s.status).arg(s.count);
    EXPECT_EQ(claims, (QStringList{QStringLiteral("Sent=2"), QStringLiteral("Done=1"), QStringLiteral("Other=1")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReceiptAndDashboardTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
