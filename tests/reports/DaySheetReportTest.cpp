// The day sheets and the report catalogue on both engines: which lines, in which groups, totals
// that equal their lines and a raw SUM of the same rows, the current user's lines, CSV that reads
// back, and the refusals of bad criteria.

#include "ReportSessionFixture.h"

#include "DaySheetReport.h"
#include "PracticeAnalysisReport.h"
#include "ReportCatalog.h"
#include "TcpQuery.h"
#include "UnappliedReport.h"


namespace {

// A parameterised fixture, instantiated once per database engine by the suite macro at the end.
// Every test fills the tables with its own rows.
class DaySheetReportTest : public ReportSessionTest
{
protected:
    // Inserts one KVTRN line with provider DR1 and the code used as its description. User ANN is
    // the default. It returns whatever `insert` gives back for the new row.
    std::int64_t post(const QString& chart, std::int64_t caseNumber, const char* type, const char* code, const QDate& date,
                      double amount, const char* user = "ANN")
    {
        return insert(QStringLiteral("KVTRN"), row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Transaction Type", type},
                                                    {"Procedure Code", code}, {"Description", code}, {"Attending Provider", "DR1"},
                                                    {"Date From", date}, {"Amount", amount}, {"User Code", user}}));
    }

    // Two patients over three days, with every kind of line, and rows outside the range.
    void postWeek()
    {
        // The last name holds a double quote and a comma, so the group titles and the CSV have to
        // carry both unchanged.
        addPatient(QStringLiteral("QUOTE000"), QStringLiteral("O\"Neil, Jr."), QStringLiteral("Pat"));
        addPatient(QStringLiteral("ABLE0000"), QStringLiteral("Able"), QStringLiteral("Amy"));
        const std::int64_t q = addCase(QStringLiteral("QUOTE000"));
        const std::int64_t a = addCase(QStringLiteral("ABLE0000"));
        // Eight rows fall in d1..d3. Charges are 125.00, 180.10 and 125.00; COPAY is -20.00,
        // INSPAY -80.33 and TAKEBACK +10.00; WRITEOFF is -4.67 and NOTE is 0. Two of them are
        // entered by BOB.
        post(QStringLiteral("QUOTE000"), q, "A", "99213", d1, 125.00);
        post(QStringLiteral("QUOTE000"), q, "A", "99214", d2, 180.10, "BOB");
        post(QStringLiteral("QUOTE000"), q, "J", "COPAY", d2, -20.00);
        post(QStringLiteral("ABLE0000"), a, "A", "99213", d3, 125.00, "BOB");
        post(QStringLiteral("ABLE0000"), a, "I", "INSPAY", d3, -80.33);
        post(QStringLiteral("ABLE0000"), a, "S", "WRITEOFF", d3, -4.67);
        post(QStringLiteral("ABLE0000"), a, "Z", "NOTE", d3, 0.0);
        post(QStringLiteral("ABLE0000"), a, "V", "TAKEBACK", d3, 10.00);
        // These two are outside d1..d3. Their large amounts would show up in any sum that failed
        // to keep to the range.
        post(QStringLiteral("ABLE0000"), a, "A", "99215", d1.addDays(-1), 999.00);   // before the range
        post(QStringLiteral("QUOTE000"), q, "J", "COPAY", d3.addDays(1), -999.00);   // after it
    }

    // The first two placeholders are always the range dates, so any extra `params` are bound after
    // them. `condition` is appended as raw SQL after AND, so it must be a whole predicate.
    Currency rawSum(const QString& condition, const QList<Value>& params)
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount]) FROM KVTRN WHERE [Date From] >= ? AND [Date From] <= ? AND ")
                                          + condition,
                                QList<Value>{d1, d3} + params)
            .toCurrency();
    }

    // Three consecutive days form the range used by every test here.
    const QDate d1{2026, 12, 7}, d2{2026, 12, 8}, d3{2026, 12, 9};
};

TEST_P(DaySheetReportTest, TotalsEqualTheirLinesAndARawSumOfTheSameRows)
{
    postWeek();
    const struct {
        DaySheetReport::Kind kind;
        const char* condition;   // the same rows as plain SQL
        QStringList groups;
        int lines;
    } cases[] = {
        {DaySheetReport::Kind::Patient, "1 = 1", {"ABLE0000  Able, Amy", "QUOTE000  O\"Neil, Jr., Pat"}, 8},
        {DaySheetReport::Kind::Procedure, "[Transaction Type] BETWEEN 'A' AND 'H'", {"99213", "99214"}, 3},
        {DaySheetReport::Kind::Payment, "([Transaction Type] BETWEEN 'I' AND 'R' OR [Transaction Type] = 'V')", {"COPAY", "INSPAY", "TAKEBACK"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DaySheetReport::title(c.kind).toStdString());
        // A slice of 1 makes the cursor fetch row by row and pick up where it left off. The result
        // must match a single large fetch.
        for (int slice : {1, 1000}) {
            const DaySheetReport report(*session, c.kind, {d1, d3});
            auto cursor = report.lines(slice);
            DaySheetReport::Line line;
            Currency sum;
            int n = 0;
            QStringList groups;
            while (cursor->next(line)) {
                sum += line.amount;
                ++n;
                EXPECT_TRUE(line.date >= d1 && line.date <= d3);
                // A patient group is titled as chart, two spaces, then the name. Other kinds use
                // the bare group key.
                const QString title = c.kind == DaySheetReport::Kind::Patient ? line.group + QStringLiteral("  ") + line.groupName : line.group;
                // A title is recorded only when it changes. A group split into two separate runs
                // would therefore appear twice and fail the comparison.
                if (groups.isEmpty() || groups.last() != title)
                    groups << title;
            }
            EXPECT_EQ(n, c.lines);
            EXPECT_EQ(groups, c.groups);
            // For Procedure this comes to 125.00 + 180.10 + 125.00 = 430.10.
            const Currency raw = rawSum(QString::fromLatin1(c.condition), {});
            EXPECT_EQ(sum, raw);
            Currency byKind;
            // The totals by kind must add up to the same raw sum, so no line may be counted under
            // two kinds or under none.
            for (const DaySheetReport::KindTotal& k : report.totals())
                byKind += k.amount;
            EXPECT_EQ(byKind, raw);
        }
    }

    // The patient day sheet's totals by kind, as the page shows them, against raw sums.
    const DaySheetReport report(*session, DaySheetReport::Kind::Patient, {d1, d3});
    const QList<DaySheetReport::KindTotal> kinds = report.totals();
    // There are four kinds: charges, payments, adjustments and comments, in that order.
    ASSERT_EQ(kinds.size(), 4);
    EXPECT_EQ(kinds[0].amount, rawSum(QStringLiteral("[Transaction Type] BETWEEN 'A' AND 'H'"), {}));
    EXPECT_EQ(kinds[0].count, 3);
    // -20.00 - 80.33 + 10.00 = -90.33, over three lines.
    EXPECT_EQ(kinds[1].amount, Currency::fromCents(-9033));  // the take-back returns part of a payment
    EXPECT_EQ(kinds[1].count, 3);
    EXPECT_EQ(kinds[2].amount, Currency::fromCents(-467));
    EXPECT_EQ(kinds[3].count, 1);  // the comment
    QStringList subtotals, all;
    // `texts` flattens the document into page items. Only subtotal and total parts are gathered
    // here, but `all` keeps everything so the Net row can be found.
    for (const Report::PageItem& item : texts(report.document())) {
        if (item.part == Report::PageItem::Part::Subtotal || item.part == Report::PageItem::Part::Total)
            subtotals << item.text;
        all << item.text;
    }
    // ABLE0000: 125.00 - 80.33 - 4.67 + 0 + 10.00 = 50.00. QUOTE000: 125.00 + 180.10 - 20.00 =
    // 285.10. Together they make 335.10.
    EXPECT_EQ(subtotals, QStringList({"Patient Total ABLE0000  Able, Amy", "50.00", "Patient Total QUOTE000  O\"Neil, Jr., Pat",
                                      "285.10", "Day Sheet Total", "335.10"}));
    const qsizetype net = all.indexOf(QStringLiteral("Net"));
    ASSERT_GE(net, 0);
    // The Net row is followed by the count of all eight lines and their combined amount.
    EXPECT_EQ(all.mid(net, 3), QStringList({"Net", "8", "335.10"}));
}

TEST_P(DaySheetReportTest, TheCurrentUserSeesOnlyTheLinesTheyEntered)
{
    postWeek();
    // The code is set in lower case but still matches the rows entered as BOB.
    session->setUserCode(QStringLiteral("bob"));
    // The third criterion asks for the current user's lines only.
    const DaySheetReport report(*session, DaySheetReport::Kind::Patient, {d1, d3, true});
    auto cursor = report.lines();
    DaySheetReport::Line line;
    QStringList codes;
    while (cursor->next(line))
        codes << line.code;
    // The lines come in chart order: ABLE0000's 99213 on d3, then QUOTE000's 99214 on d2.
    EXPECT_EQ(codes, QStringList({"99213", "99214"}));
    // 125.00 + 180.10 = 305.10 of charges.
    EXPECT_EQ(report.totals()[0].amount, Currency::fromCents(30510));
}

TEST_P(DaySheetReportTest, CsvReadsBackWithCommasAndQuotesInNames)
{
    postWeek();
    // `csvRecords` parses the written CSV back into fields, so quotes and commas in names must
    // survive the round trip.
    const QList<QStringList> records = csvRecords(DaySheetReport(*session, DaySheetReport::Kind::Procedure, {d1, d3}).document());
    ASSERT_GE(records.size(), 4);
    EXPECT_EQ(records[0], QStringList({"Code", "Date", "Entry", "Chart", "Patient", "Description", "Provider", "Amount"}));
    QStringList patients;
    // Rows 1 to 3 are the 99213 group (QUOTE000 on d1, ABLE0000 on d3) followed by the 99214 line.
    // Field 4 is the patient.
    for (qsizetype i = 1; i <= 3; ++i)
        patients << records[i][4];
    EXPECT_EQ(patients, QStringList({"O\"Neil, Jr., Pat", "Able, Amy", "O\"Neil, Jr., Pat"}));
    EXPECT_EQ(records[2][7], QStringLiteral("125.00"));
    // Row 3 is the 99214 line, posted on d2.
    EXPECT_EQ(records[3][1], QStringLiteral("12/08/2026"));
}

TEST_P(DaySheetReportTest, PracticeAnalysisSumsTheChargesByProcedureAndByProvider)
{
    postWeek();
    // The 99214 line gets -70.05 paid and -5 adjusted, and it moves to provider DR2. Grouped
    // either way, it then stands alone.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Insurance 1 Amount Paid] = -50, [Guarantor Amount Paid] = -20.05, "
                                        "[Adjustment Amount] = -5, [Attending Provider] = 'DR2' WHERE [Procedure Code] = '99214'"));
    const PracticeAnalysisReport report(*session, d1, d3);
    const struct {
        PracticeAnalysisReport::By by;
        QStringList keys;
        QList<std::int64_t> counts;
        QList<std::int64_t> open;   // cents
    } cases[] = {
        {PracticeAnalysisReport::By::Procedure, {"99213", "99214"}, {2, 1}, {25000, 10505}},
        {PracticeAnalysisReport::By::Provider, {"DR1", "DR2"}, {2, 1}, {25000, 10505}},
    };
    for (const auto& c : cases) {
        for (int slice : {1, 1000}) {
            auto cursor = report.lines(c.by, slice);
            PracticeAnalysisReport::Line line;
            QStringList keys;
            QList<std::int64_t> counts, open;
            Currency charges, paid, adjusted;
            while (cursor->next(line)) {
                keys << line.key;
                counts << line.count;
                // Dividing `raw()` by 100 gives cents, so the raw unit is a hundredth of a cent.
                open << line.open.raw() / 100;
                charges += line.charges;
                paid += line.payments;
                adjusted += line.adjustments;
            }
            EXPECT_EQ(keys, c.keys);
            EXPECT_EQ(counts, c.counts);
            EXPECT_EQ(open, c.open);
            // The range is shared by the three raw sums. Its two placeholders take d1 and d3.
            const QString range = QStringLiteral(" FROM KVTRN WHERE [Date From] >= ? AND [Date From] <= ? AND [Transaction Type] BETWEEN 'A' AND 'H'");
            EXPECT_EQ(charges, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount])") + range, {d1, d3}).toCurrency());
            EXPECT_EQ(paid, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Insurance 1 Amount Paid] + [Guarantor Amount Paid])") + range,
                                             {d1, d3}).toCurrency());
            EXPECT_EQ(adjusted, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Adjustment Amount])") + range, {d1, d3}).toCurrency());
        }
    }
    QStringList totals;
    for (const Report::PageItem& item : texts(report.document()))
        if (item.part == Report::PageItem::Part::Total)
            totals << item.text;
    // There is one Practice Totals row per grouping, each showing the count of 3, charges of
    // 430.10, payments of -70.05, adjustments of -5.00 and an open amount of 355.05.
    EXPECT_EQ(totals, QStringList({"Practice Totals", "3", "430.10", "-70.05", "-5.00", "355.05",
                                   "Practice Totals", "3", "430.10", "-70.05", "-5.00", "355.05"}));
}

TEST_P(DaySheetReportTest, UnappliedListsWhatIsLeftOfPaymentsAndAdjustments)
{
    postWeek();
    // The unapplied amount is set on INSPAY, on both COPAY rows (including the one after the
    // range) and, as zero, on WRITEOFF.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Unapplied Amount] = -30.33 WHERE [Procedure Code] = 'INSPAY'"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Unapplied Amount] = -20 WHERE [Procedure Code] = 'COPAY'"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Unapplied Amount] = 0 WHERE [Procedure Code] = 'WRITEOFF'"));
    // The report takes no dates. Slice 1 checks that the cursor resumes correctly.
    auto cursor = UnappliedReport(*session).lines(1);
    UnappliedReport::Line line;
    QStringList codes;
    Currency sum;
    while (cursor->next(line)) {
        codes << line.chart + u' ' + line.code;
        sum += line.unapplied;
    }
    // By chart, then date: the copayment after the range is listed too (what is open now).
    EXPECT_EQ(codes, QStringList({"ABLE0000 INSPAY", "QUOTE000 COPAY", "QUOTE000 COPAY"}));
    // The listed amounts, -30.33 - 20.00 - 20.00 = -70.33, must equal a sum over the whole table.
    EXPECT_EQ(sum, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Unapplied Amount]) FROM KVTRN")).toCurrency());
    const auto entry = ReportCatalog::find(UnappliedReport::title());
    ASSERT_TRUE(entry.has_value());
    // A report without dates refuses criteria that carry an end date.
    EXPECT_EQ(ReportCatalog::check(*entry, {{}, d1}), ReportCatalog::TakesNoDates);
}

TEST_P(DaySheetReportTest, TheCatalogueRefusesBadCriteriaAndUnknownNames)
{
    // The lookup ignores case and returns the catalogue's own spelling of the name.
    const auto daySheet = ReportCatalog::find(QStringLiteral("patient day sheet"));
    ASSERT_TRUE(daySheet.has_value());
    EXPECT_EQ(daySheet->name, QStringLiteral("Patient Day Sheet"));
    EXPECT_EQ(ReportCatalog::check(*daySheet, {d3, d1}), ReportCatalog::ReversedDates);
    // A range that starts and ends on the same day is accepted, and the check returns an empty
    // message.
    EXPECT_EQ(ReportCatalog::check(*daySheet, {d1, d1}), QString());
    // A second name resolves to the "Patient Aging" entry, which refuses a start date.
    const auto aging = ReportCatalog::find(QStringLiteral("Patient Aging by Statement Date"));
    ASSERT_TRUE(aging.has_value());
    EXPECT_EQ(aging->name, QStringLiteral("Patient Aging"));
    EXPECT_EQ(ReportCatalog::check(*aging, {d1, d3}), ReportCatalog::AgingTakesNoStart);
    // A name with extra text after a known name matches nothing.
    EXPECT_FALSE(ReportCatalog::find(QStringLiteral("Patient Aging; DROP TABLE KVTRN")).has_value());

    // Every report of the catalogue builds on an empty practice and says there is nothing in it.
    for (const ReportCatalog::Entry& e : ReportCatalog::entries()) {
        SCOPED_TRACE(e.name.toStdString());
        const Report::Document d = ReportCatalog::build(*session, e, {});
        bool empty = false;
        for (const Report::PageItem& item : texts(d))
            empty = empty || item.part == Report::PageItem::Part::Empty;
        EXPECT_TRUE(empty);
    }
}

// Runs every test above once for each database engine.
TM_ENGINE_TEST_SUITE(DaySheetReportTest);

} // namespace
