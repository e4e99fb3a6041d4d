// The aging reports on both engines: buckets at their edges with the default and changed column
// settings, the two ways patient aging counts, unapplied payments, totals and percentages that add
// up, and slices that join up.

#include "ReportSessionFixture.h"

#include "AgingColumns.h"
#include "Balances.h"
#include "InsuranceAgingReport.h"
#include "PatientAgingReport.h"
#include "TcpQuery.h"

namespace {

class AgingReportTest : public ReportSessionTest
{
protected:
    QList<PatientAgingReport::Line> patientLines(int slice = 1000)
    {
        auto cursor = PatientAgingReport(*session).lines(slice);
        QList<PatientAgingReport::Line> out;
        PatientAgingReport::Line line;
        while (cursor->next(line))
            out << line;
        return out;
    }

    static QList<Currency> cents(std::initializer_list<std::int64_t> values)
    {
        QList<Currency> out;
        for (std::int64_t v : values)
            out << Currency::fromCents(v);
        return out;
    }
};

TEST(AgingColumnsTest, PercentagesAddUpToExactlyOneHundred)
{
    const struct {
        QList<std::int64_t> cents;
        QList<double> shares;
    } cases[] = {
        {{1000, 1000, 1000}, {33.34, 33.33, 33.33}},
        {{1, 1, 1, 0}, {33.34, 33.33, 33.33, 0.0}},
        {{15000, -5000}, {150.0, -50.0}},               // a credit larger than a bucket
        {{0, 0}, {0.0, 0.0}},                           // nothing owed: no shares
        {{200, 100, 100, 100, 100, 100}, {28.57, 14.29, 14.29, 14.29, 14.28, 14.28}},
        {{-300, -100}, {75.0, 25.0}},                   // a practice in credit
    };
    for (const auto& c : cases) {
        QList<Currency> amounts;
        for (std::int64_t v : c.cents)
            amounts << Currency::fromCents(v);
        const QList<double> shares = AgingColumns::percentages(amounts);
        ASSERT_EQ(shares.size(), c.shares.size());
        std::int64_t hundredths = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_DOUBLE_EQ(shares[i], c.shares[i]) << i;
            hundredths += qRound64(shares[i] * 100);
        }
        const bool nothing = std::all_of(c.cents.begin(), c.cents.end(), [](std::int64_t v) { return v == 0; });
        EXPECT_EQ(hundredths, nothing ? 0 : 10000);
    }
}

TEST_P(AgingReportTest, PatientBucketsFollowTheColumnSettingsAtTheirEdges)
{
    // Days old at the report date, and the bucket with the default settings (0-30, 31-60, 61-90,
    // 91+) and with 0-15, 16-45, 46-75, 76+.
    const struct {
        int days;
        int byDefault;
        int changed;
    } cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {15, 0, 0}, {16, 0, 1}, {30, 0, 1}, {31, 1, 1}, {45, 1, 1},
        {46, 1, 2}, {60, 1, 2}, {61, 2, 2}, {75, 2, 2}, {76, 2, 3}, {90, 2, 3}, {91, 3, 3}, {400, 3, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString chart = QStringLiteral("AGE%1").arg(n++, 5, 10, QLatin1Char('0'));
        addPatient(chart, QStringLiteral("Age"), QString::number(c.days));
        addCharge(chart, addCase(chart), 10.0 + n, {{"Date From", today().addDays(-c.days)}});
    }
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed settings" : "default settings");
        if (changed) {
            setOption(QStringLiteral("Pat Aging Column 1 End"), 15);
            setOption(QStringLiteral("Pat Aging Column 2"), 45);
            setOption(QStringLiteral("Pat Aging Column 3"), 75);
        }
        EXPECT_EQ(PatientAgingReport(*session).columns().captions(),
                  changed ? QStringList({"0-15", "16-45", "46-75", "76+"}) : QStringList({"0-30", "31-60", "61-90", "91+"}));
        const QList<PatientAgingReport::Line> lines = patientLines();
        ASSERT_EQ(lines.size(), std::size(cases));
        QList<Currency> sums(4);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(cases[i].days);
            const int expected = changed ? cases[i].changed : cases[i].byDefault;
            for (int b = 0; b < 4; ++b) {
                EXPECT_EQ(lines[i].buckets[b], b == expected ? lines[i].balance : Currency()) << "bucket " << b;
                sums[b] += lines[i].buckets[b];
            }
            EXPECT_EQ(lines[i].unapplied, Currency());
        }
        // The engine's sums over the practice agree with the lines.
        EXPECT_EQ(PatientAgingReport(*session).totals().buckets, sums);
    }
}

TEST_P(AgingReportTest, BucketsUnappliedAndBalanceAddUpPerChartAndOverThePractice)
{
    setOption(QStringLiteral("Pat Age By Statement Date"), true);
    addPatient(QStringLiteral("STMT0000"), QStringLiteral("Statement"), QStringLiteral("Sam"), {{"Phone 1", "(555)123-4567"}});
    const std::int64_t c1 = addCase(QStringLiteral("STMT0000"));
    // Served long ago but first billed 10 days ago: current. Never billed: current ("Unbilled
    // charges are listed as current."). Billed 40 days ago: the second bucket, less what was paid.
    addCharge(QStringLiteral("STMT0000"), c1, 50.0, {{"Date From", today().addDays(-300)}, {"Date of First Statement", today().addDays(-10)}});
    addCharge(QStringLiteral("STMT0000"), c1, 20.0, {{"Date From", today().addDays(-200)}});
    addCharge(QStringLiteral("STMT0000"), c1, 100.0, {{"Date From", today().addDays(-100)}, {"Date of First Statement", today().addDays(-40)},
                                                       {"Guarantor Amount Paid", -30.0}, {"Adjustment Amount", -5.0}});
    addPayment(QStringLiteral("STMT0000"), c1, QStringLiteral("J"), -30.0, QStringLiteral("G"));
    addPayment(QStringLiteral("STMT0000"), c1, QStringLiteral("S"), -5.0, QString());
    addPayment(QStringLiteral("STMT0000"), c1, QStringLiteral("J"), -25.0, QStringLiteral("G"));  // not applied
    addPatient(QStringLiteral("CRED0000"), QStringLiteral("Credit"), QStringLiteral("Carla"));
    addPayment(QStringLiteral("CRED0000"), addCase(QStringLiteral("CRED0000")), QStringLiteral("J"), -12.5, QStringLiteral("G"));
    addPatient(QStringLiteral("ZERO0000"), QStringLiteral("Zero"), QStringLiteral("Zed"));
    const std::int64_t c3 = addCase(QStringLiteral("ZERO0000"));
    addCharge(QStringLiteral("ZERO0000"), c3, 40.0, {{"Guarantor Amount Paid", -40.0}, {"Guarantor Paid", true}});
    addPayment(QStringLiteral("ZERO0000"), c3, QStringLiteral("J"), -40.0, QStringLiteral("G"));

    const PatientAgingReport report(*session);
    EXPECT_EQ(report.title(), QStringLiteral("Patient Aging by Statement Date"));
    const QList<PatientAgingReport::Line> lines = patientLines();
    ASSERT_EQ(lines.size(), 2);  // a settled chart is left out
    EXPECT_EQ(lines[0].chart, QStringLiteral("CRED0000"));
    EXPECT_EQ(lines[0].buckets, cents({0, 0, 0, 0}));
    EXPECT_EQ(lines[0].unapplied, Currency::fromCents(-1250));
    EXPECT_EQ(lines[1].name, QStringLiteral("Statement, Sam"));
    EXPECT_EQ(lines[1].phone, QStringLiteral("(555)123-4567"));
    EXPECT_EQ(lines[1].buckets, cents({7000, 6500, 0, 0}));
    EXPECT_EQ(lines[1].unapplied, Currency::fromCents(-2500));
    for (const auto& line : lines) {
        Currency sum = line.unapplied;
        for (Currency b : line.buckets)
            sum += b;
        EXPECT_EQ(sum, line.balance);
        EXPECT_EQ(line.balance, Balances::accountTotal(db(), line.chart));
    }

    const PatientAgingReport::Totals t = report.totals();
    EXPECT_EQ(t.buckets, cents({7000, 6500, 0, 0}));
    EXPECT_EQ(t.unapplied, Currency::fromCents(-3750));
    EXPECT_EQ(t.balance, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount]) FROM KVTRN")).toCurrency());

    // On the page: the total line, the totals block with shares that add up to 100, the note.
    QStringList total, all;
    for (const Report::PageItem& item : texts(report.document())) {
        if (item.part == Report::PageItem::Part::Total)
            total << item.text;
        all << item.text;
    }
    EXPECT_EQ(total, QStringList({"Report Aging Totals", "70.00", "65.00", "0.00", "0.00", "-37.50", "97.50"}));
    const qsizetype percent = all.indexOf(QStringLiteral("Percent of Aging Total"));
    ASSERT_GE(percent, 0);
    EXPECT_EQ(all.mid(percent + 1, 6), QStringList({"71.79", "66.67", "0.00", "0.00", "-38.46", "100.00"}));
    EXPECT_EQ(all[all.indexOf(QStringLiteral("Report Aging Totals"), all.indexOf(QStringLiteral("Report Aging Totals")) + 1) + 6],
              QStringLiteral("97.50"));
    EXPECT_TRUE(all.contains(QStringLiteral("Unbilled charges are listed as current.")));
}

TEST_P(AgingReportTest, SlicesJoinUpAndChartsWithoutAPatientRowStillShow)
{
    for (int i = 0; i < 7; ++i) {
        const QString chart = QStringLiteral("SL%1").arg(i * 10, 6, 10, QLatin1Char('0'));
        addPatient(chart, QStringLiteral("Slice"), QString::number(i));
        addCharge(chart, addCase(chart), 1.0 + i, {{"Date From", today().addDays(-20 * i)}});
    }
    addPatient(QStringLiteral("SL000035"), QStringLiteral("Nothing"), QStringLiteral("Posted"));
    // Rows whose chart has no patient row, sorting between the others and after the last.
    insert(QStringLiteral("KVTRN"), row({{"Chart Number", "SL000045"}, {"Transaction Type", "J"}, {"Amount", -3.0}}));
    insert(QStringLiteral("KVTRN"), row({{"Chart Number", "ZZ999999"}, {"Transaction Type", "A"}, {"Amount", 9.0}}));
    // A row without a chart number belongs to no chart line.
    insert(QStringLiteral("KVTRN"), row({{"Transaction Type", "A"}, {"Amount", 4.0}}));

    const QList<PatientAgingReport::Line> whole = patientLines();
    ASSERT_EQ(whole.size(), 9);
    EXPECT_EQ(whole[1].chart, QStringLiteral("SL000010"));
    EXPECT_EQ(whole[1].name, QStringLiteral("Slice, 1"));
    EXPECT_EQ(whole[5].chart, QStringLiteral("SL000045"));
    EXPECT_EQ(whole[5].name, QString());
    EXPECT_EQ(whole[5].unapplied, Currency::fromCents(-300));
    EXPECT_EQ(whole[8].chart, QStringLiteral("ZZ999999"));
    EXPECT_EQ(whole[8].buckets[0], Currency::fromCents(900));  // no date: current
    for (int slice : {1, 2, 3, 8}) {
        SCOPED_TRACE(slice);
        const QList<PatientAgingReport::Line> sliced = patientLines(slice);
        ASSERT_EQ(sliced.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(sliced[i].chart, whole[i].chart);
            EXPECT_EQ(sliced[i].name, whole[i].name);
            EXPECT_EQ(sliced[i].buckets, whole[i].buckets);
            EXPECT_EQ(sliced[i].balance, whole[i].balance);
        }
    }
    // A report given up after its first line leaves nothing open on the server, and the next one
    // reads the whole again.
    {
        auto cursor = PatientAgingReport(*session).lines(2);
        PatientAgingReport::Line line;
        ASSERT_TRUE(cursor->next(line));
        EXPECT_EQ(line.chart, whole[0].chart);
    }
    if (db().kind() == EngineKind::Postgres) {
        // The statement asking is a cursor of the session itself; only declared ones count.
        EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_cursors WHERE is_holdable")).toInt(), 0);
    }
    EXPECT_EQ(patientLines(4).size(), whole.size());
}

TEST_P(AgingReportTest, InsuranceAgingListsWhatEachCarrierPositionStillOwesByCarrier)
{
    insert(QStringLiteral("KVINS"), row({{"Code", "MED"}, {"Name", "Medicare"}}));
    insert(QStringLiteral("KVINS"), row({{"Code", "BCB"}, {"Name", "Blue Cross, \"Basic\""}}));
    addPatient(QStringLiteral("INSA0000"), QStringLiteral("Insured"), QStringLiteral("Ann"));
    addPatient(QStringLiteral("INSB0000"), QStringLiteral("Insured"), QStringLiteral("Bob"));
    const std::int64_t med = addCase(QStringLiteral("INSA0000"));
    const std::int64_t bcb = addCase(QStringLiteral("INSB0000"), {{"Insurance Carrier #1", "BCB"}, {"Insurance Carrier #2", "MED"}});
    const std::int64_t claim = insert(QStringLiteral("KVCLA"), row({{"Case Number", med}, {"Initial Billing Date 1", QDate(2026, 8, 1)},
                                                                     {"Primary Billing Date", QDate(2026, 9, 1)}}));
    // Days old and the bucket of 0-30, 31-60, 61-90, 91-120, 121+.
    addCharge(QStringLiteral("INSA0000"), med, 120.0, {{"Date From", today().addDays(-120)}, {"Claim Number", claim}});
    addCharge(QStringLiteral("INSA0000"), med, 121.0, {{"Date From", today().addDays(-121)}, {"Insurance 1 Amount Paid", -21.0}});
    addCharge(QStringLiteral("INSA0000"), med, 999.0, {{"Date From", today().addDays(-5)}, {"Insurance 1 Paid", true}});
    addCharge(QStringLiteral("INSB0000"), bcb, 31.0, {{"Date From", today().addDays(-31)}});
    addCharge(QStringLiteral("INSB0000"), bcb, 77.0, {{"Date From", today().addDays(-2)}, {"Insurance 1 Paid", true},
                                                       {"Insurance 2 Responsible", true}, {"Insurance 2 Paid", false}});

    for (int position : {1, 2}) {
        SCOPED_TRACE(position);
        const InsuranceAgingReport report(*session, position);
        EXPECT_EQ(report.columns().captions(), QStringList({"0-30", "31-60", "61-90", "91-120", "121+"}));
        auto cursor = report.lines(1);
        QList<InsuranceAgingReport::Line> lines;
        InsuranceAgingReport::Line line;
        QList<Currency> sums(5);
        while (cursor->next(line)) {
            lines << line;
            sums[line.bucket] += line.amount;
        }
        EXPECT_EQ(report.totals(), sums);
        if (position == 2) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0].carrier, QStringLiteral("MED"));
            EXPECT_EQ(lines[0].amount, Currency::fromCents(7700));
            continue;
        }
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0].carrier, QStringLiteral("BCB"));
        EXPECT_EQ(lines[0].bucket, 1);
        EXPECT_EQ(lines[1].carrier, QStringLiteral("MED"));
        EXPECT_EQ(lines[1].claim, 0);
        EXPECT_EQ(lines[1].bucket, 4);
        EXPECT_EQ(lines[1].amount, Currency::fromCents(10000));
        EXPECT_EQ(lines[2].claim, claim);
        EXPECT_EQ(lines[2].initialBilling, QDate(2026, 8, 1));
        EXPECT_EQ(lines[2].lastBilling, QDate(2026, 9, 1));
        EXPECT_EQ(lines[2].bucket, 3);
        EXPECT_EQ(lines[2].name, QStringLiteral("Insured, Ann"));

        QStringList sumsText;
        for (const Report::PageItem& item : texts(report.document()))
            if (item.part == Report::PageItem::Part::Subtotal || item.part == Report::PageItem::Part::Total)
                sumsText << item.text;
        EXPECT_EQ(sumsText, QStringList({"Insurance Totals BCB  Blue Cross, \"Basic\"", "0.00", "31.00", "0.00", "0.00", "0.00",
                                         "Insurance Totals MED  Medicare", "0.00", "0.00", "0.00", "120.00", "100.00",
                                         "Report Aging Totals", "0.00", "31.00", "0.00", "120.00", "100.00"}));
        // The carrier's name with its comma and quotes comes back whole from the CSV.
        const QList<QStringList> csv = csvRecords(report.document());
        ASSERT_GE(csv.size(), 4);
        EXPECT_EQ(csv[0].first(), QStringLiteral("Carrier"));
        EXPECT_EQ(csv[1].first(), QStringLiteral("BCB  Blue Cross, \"Basic\""));
        EXPECT_EQ(csv[1].mid(7), QStringList({"0.00", "31.00", "0.00", "0.00", "0.00"}));
    }
}

TM_ENGINE_TEST_SUITE(AgingReportTest);

} // namespace
