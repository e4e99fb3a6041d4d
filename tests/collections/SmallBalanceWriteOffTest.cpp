/*
 * Tests the small balance write-off. This covers the option checks and filter text, column
 * sorting, the preview of statements within a maximum, and writeOff, which posts adjustments under
 * a code against what each listed guarantor still owes. The fixture builds guarantors owing on
 * statement-billed charges and runs writeOff with a silent progress. expectWhole then checks that
 * stored balances match what Balances computes and that every adjustment has a KVPAX application.
 * Further tests cover refused codes through scripted boxes, a run stopped partway, and the CSV
 * report.
 */
#include "SmallBalanceWriteOff.h"

#include "ApplyPosting.h"
#include "Balances.h"
#include "CollectionsFixture.h"
#include "PostingRules.h"
#include "PracticeCheck.h"
#include "CsvWriter.h"
#include "SmallBalanceWriteOffReport.h"

#include <QBuffer>
#include "RowQueries.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using namespace SmallBalanceWriteOff;

TEST(ChargeWriteOffOptions, ChecksAndFilterText)
{
    const QDate cutoff(2026, 11, 30);
    struct Case {
        const char* what;
        ChargeOptions options;
        QString refusal;
        QString filter;
    };
    // check() answers the refusal text, which is empty when the options are accepted, and
    // filterText is compared only then. When the cutoff is used as the end, the given end is
    // replaced by the cutoff and the beginning drops out of the filter. A reversed range is
    // refused with the end date named first.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"a range with applied payments", {QDate(2026, 1, 1), QDate(2026, 6, 30), true, false}, {},
         "(Date From >= '01/01/2026') and (Date From <= '06/30/2026') and (Payments <> 0)"},
        {"an ending date alone", {QDate(), QDate(2026, 6, 30), false, false}, {}, "(Date From <= '06/30/2026')"},
        {"the cutoff as the end", {QDate(2026, 1, 1), QDate(2026, 2, 1), false, true}, {}, "(Date From <= '11/30/2026')"},
        {"reversed", {QDate(2026, 6, 30), QDate(2026, 1, 1), false, false}, "Invalid date range. 1/1/2026 is earlier than 6/30/2026",
         {}},
        {"a beginning without an end", {QDate(2026, 1, 1), QDate(), false, false}, MissingEndDate, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.options.check(), k.refusal);
        if (k.refusal.isEmpty())
            EXPECT_EQ(k.options.filterText(cutoff), k.filter);
    }
    // onlyApplied rejects a charge whose payments are zero and accepts one with a negative payment
    // amount.
    ChargeOptions applied;
    applied.onlyApplied = true;
    EXPECT_FALSE(applied.matches(QDate(2026, 1, 1), Currency(), cutoff));
    EXPECT_TRUE(applied.matches(QDate(2026, 1, 1), Currency::fromCents(-100), cutoff));
}

TEST(WriteOffList, SortByColumnTitles)
{
    // Clicking the sorted column again makes it descending, and clicking another column starts
    // that column ascending. Followed Plan cannot be sorted on, while Submission Count can.
    Sort s;
    s = clicked(s, Column::WriteOff);
    EXPECT_EQ(s.column, Column::WriteOff);
    EXPECT_FALSE(s.descending);
    s = clicked(s, Column::WriteOff);
    EXPECT_TRUE(s.descending);
    s = clicked(s, Column::LastName);
    EXPECT_FALSE(s.descending);
    EXPECT_FALSE(sortable(Column::FollowedPlan));
    EXPECT_TRUE(sortable(Column::SubmissionCount));
}

class SmallBalanceWriteOffTest : public CollectionsTest
{
protected:
    void SetUp() override
    {
        CollectionsTest::SetUp();
        if (IsSkipped())
            return;
        // SBWO is an active code of type S, and OLDWO is an inactive one, kept for the
        // inactive-code question.
        addCode(QStringLiteral("SBWO"), {{"Type", "S"}, {"Description", "Small balance write-off"}});
        addCode(QStringLiteral("OLDWO"), {{"Type", "S"}, {"Inactive", true}});
    }

    std::int64_t statementFor(const QString& chart, int submissions = 1)
    {
        // A statement for the chart with the given submission count and a fixed last billing date.
        return insert(QStringLiteral("KVSTA"), row({{"Chart Number", chart},
                                                     {"Status", "2"},
                                                     {"Statement Type", "S"},
                                                     {"Submission Count", submissions},
                                                     {"Last Billing Date", QDate(2026, 11, 1)}}));
    }

    // A guarantor owing `owed` on one charge billed on a statement.
    std::int64_t owing(const QString& chart, double owed, Columns patient = {})
    {
        // The charge is tied to the statement by its number and the balances are stored. Each
        // extra patient column is then written by its own UPDATE, with the name spliced in and the
        // value bound.
        const std::int64_t caseNumber = addAccount(chart);
        const std::int64_t st = statementFor(chart);
        addOwedCharge(chart, caseNumber, owed, QDate(2026, 10, 1), {{"Statement Number", st}});
        storeBalances(chart);
        for (const auto& [name, value] : patient)
            TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [%1] = ? WHERE [Chart Number] = ?").arg(QString::fromUtf8(name)),
                           {value, chart});
        return caseNumber;
    }

    QStringList listed(const Criteria& k)
    {
        // Lists the chart of each preview row in the preview's order, keeping duplicates, so a
        // guarantor with three statements appears three times.
        QStringList charts;
        for (const Row& r : preview(db(), k))
            charts << r.chart;
        return charts;
    }

    Request request(const QStringList& charts)
    {
        // A request to write off under SBWO with a maximum of 5.00 for the given charts. Messages
        // are off, so no box is expected.
        Request r;
        r.criteria.code = QStringLiteral("SBWO");
        r.criteria.maximum = QStringLiteral("5.00");
        r.charts = charts;
        r.showMessages = false;
        return r;
    }

    Outcome writeOffWith(const Request& r)
    {
        SilentProgress quiet;
        return writeOff(*session, r, quiet);
    }

    // Every charge of the chart still owing, and whether its balances hold together.
    Currency owed(const QString& chart) { return Balances::patientRemainder(db(), chart, false); }
    void expectWhole(const QString& chart)
    {
        // Compares the stored account total and remainder with what Balances computes now. It then
        // counts the chart's SBWO transactions that no KVPAX row references, which must be none.
        const RowData p = patient(chart);
        const Balances::PatientBalances want = Balances::patientBalances(db(), chart, false);
        EXPECT_EQ(p.money(QStringLiteral("Patient Reference Balance")), want.accountTotal) << chart.toStdString();
        EXPECT_EQ(p.money(QStringLiteral("Patient_Remainder_Balance")), want.patientRemainder) << chart.toStdString();
        EXPECT_EQ(TcpQuery::scalar(db(),
                                   QStringLiteral("SELECT COUNT(*) FROM KVTRN t WHERE t.[Chart Number] = ? AND t.[Procedure Code] = 'SBWO' "
                                                  "AND NOT EXISTS (SELECT 1 FROM KVPAX x WHERE x.[Payment Reference] = t.[Entry Number])"),
                                   {chart})
                      .toInt(),
                  0)
            << chart.toStdString();
    }
};

TEST_P(SmallBalanceWriteOffTest, PreviewListsOneRowPerStatementWithinTheMaximum)
{
    // AT500 owes exactly the maximum and is listed. AT501 is one cent over, so it appears only
    // when the maximum is 5.01.
    owing(QStringLiteral("AT500"), 5.00);
    owing(QStringLiteral("AT501"), 5.01);
    owing(QStringLiteral("THREE"), 3.00);
    // THREE has three statements, so the preview lists it three times.
    statementFor(QStringLiteral("THREE"), 2);
    statementFor(QStringLiteral("THREE"), 3);
    // LATEPAY's last payment date falls after the cutoff used below, which leaves it out of that
    // case.
    owing(QStringLiteral("LATEPAY"), 2.00, {{"Last Patient Payment Date", QDate(2026, 12, 1)}});
    owing(QStringLiteral("ONPLAN"), 2.00, {{"Followed Plan", true}});
    owing(QStringLiteral("OFFPLAN"), 2.00, {{"Followed Plan", false}});
    // NOTHING has a statement but owes nothing, so it is never listed.
    addAccount(QStringLiteral("NOTHING"));
    statementFor(QStringLiteral("NOTHING"));

    struct Case {
        const char* what;
        Criteria criteria;
        QStringList charts;
    };
    // Rows come in chart order, and no maximum lists nobody. A submission count of "2" keeps
    // THREE's statements with counts 2 and 3. The delinquent flag keeps only OFFPLAN, whose
    // Followed Plan is false.
    const Case cases[] = {
        {"a maximum of 5.00", {"SBWO", "5.00"}, {"AT500", "LATEPAY", "OFFPLAN", "ONPLAN", "THREE", "THREE", "THREE"}},
        {"no maximum lists nobody", {"SBWO", ""}, {}},
        {"the cutoff leaves out a later payment", {"SBWO", "5.01", QDate(2026, 11, 30)},
         {"AT500", "AT501", "OFFPLAN", "ONPLAN", "THREE", "THREE", "THREE"}},
        {"a submission count", {"SBWO", "5.00", QDate(), "2"}, {"THREE", "THREE"}},
        {"delinquent patients", {"SBWO", "5.00", QDate(), "", true}, {"OFFPLAN"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(listed(k.criteria), k.charts);
    }
    // Sorted by write-off descending, AT501's 5.01 comes first.
    const QList<Row> byAmount = preview(db(), {"SBWO", "5.01"}, {Column::WriteOff, true});
    ASSERT_FALSE(byAmount.isEmpty());
    EXPECT_EQ(byAmount.front().chart, QStringLiteral("AT501"));
    EXPECT_EQ(byAmount.front().writeOff, Currency::fromCents(501));
    EXPECT_FALSE(paymentPlansAssigned(db()));
}

TEST_P(SmallBalanceWriteOffTest, WritesOffEveryRemainderOnceAndCompletesTheStatement)
{
    // Three statements list the guarantor three times; the first row clears the charges.
    const std::int64_t caseNumber = addAccount(QStringLiteral("THREE"));
    const std::int64_t st = statementFor(QStringLiteral("THREE"));
    statementFor(QStringLiteral("THREE"));
    statementFor(QStringLiteral("THREE"));
    // a and b owe 3.00 and 1.25 on the first statement. paid is settled by the guarantor's own
    // 20.00 payment and owes nothing.
    const std::int64_t a = addOwedCharge(QStringLiteral("THREE"), caseNumber, 3.00, QDate(2026, 10, 1), {{"Statement Number", st}});
    const std::int64_t b = addOwedCharge(QStringLiteral("THREE"), caseNumber, 1.25, QDate(2026, 10, 2), {{"Statement Number", st}});
    const std::int64_t paid = addOwedCharge(QStringLiteral("THREE"), caseNumber, 20.0, QDate(2026, 10, 3),
                                            {{"Guarantor Amount Paid", -20.0}, {"Guarantor Paid", false}});
    storeBalances(QStringLiteral("THREE"));

    Request r = request({QStringLiteral("THREE"), QStringLiteral("THREE"), QStringLiteral("THREE")});
    // createNote is set as well as the repeated charts.
    r.createNote = true;
    const Outcome o = writeOffWith(r);
    EXPECT_TRUE(o.failure.isEmpty()) << o.failure.toStdString();
    EXPECT_EQ(o.adjustments, 2);   // the charge at 0.00 gets none
    // The total is -3.00 plus -1.25, which is -4.25, and each of the three rows counts as a
    // guarantor.
    EXPECT_EQ(o.total, Currency::fromCents(-425));
    EXPECT_EQ(o.guarantors, 3);
    EXPECT_EQ(owed(QStringLiteral("THREE")), Currency());
    EXPECT_EQ(transaction(a).money(QStringLiteral("Adjustment Amount")), Currency::fromCents(-300));
    EXPECT_EQ(transaction(b).money(QStringLiteral("Adjustment Amount")), Currency::fromCents(-125));
    EXPECT_EQ(transaction(paid).money(QStringLiteral("Adjustment Amount")), Currency());
    // The statement whose charges were cleared now has status "4".
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Status] FROM KVSTA WHERE [Statement Number] = ?"), {st}).toString().trimmed(),
              QStringLiteral("4"));
    expectWhole(QStringLiteral("THREE"));

    const QList<RowData> adjustments = rowsWithCode(QStringLiteral("THREE"), QStringLiteral("SBWO"));
    ASSERT_EQ(adjustments.size(), 2);
    // Every adjustment is posted as a guarantor write-off dated the session's today.
    for (const RowData& t : adjustments) {
        EXPECT_EQ(t.text(QStringLiteral("Description")), QStringLiteral("Small Balance Write-off"));
        EXPECT_EQ(t.text(QStringLiteral("Who Paid")), QStringLiteral("G"));
        EXPECT_EQ(t.text(QStringLiteral("Documentation Type")), QStringLiteral("S"));
        EXPECT_EQ(t.date(QStringLiteral("Date From")), clock.today());
    }
    // The adjustment that settled the statement carries its completion message.
    EXPECT_EQ(adjustments[1].text(QStringLiteral("Documentation")),
              QStringLiteral("Small Balance Write-off   Statement number:  %1 has been marked \"done\" on 12/12/2026.").arg(st));

    // The practice check finds an adjustment that lost its application.
    auto writeOffBreaches = [&] {
        QStringList keys;
        for (const Breach& b : PracticeCheck::breaches(db()))
            if (b.kind == QLatin1String("write-off application"))
                keys << b.key;
        return keys;
    };
    EXPECT_TRUE(writeOffBreaches().isEmpty());
    const std::int64_t lost = adjustments[0].integer(QStringLiteral("Entry Number"));
    // Deleting the first adjustment's KVPAX application must leave exactly one breach, keyed by
    // that entry number.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVPAX WHERE [Payment Reference] = ?"), {lost});
    EXPECT_EQ(writeOffBreaches(), QStringList{QStringLiteral("Entry Number %1").arg(lost)});
}

TEST_P(SmallBalanceWriteOffTest, OnlyChargesWithAppliedPayments)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    // The guarantor owes 2.00 on the unpaid charge plus what carrier 1's 47.00 leaves of 50.00,
    // which stays within the maximum. With onlyApplied, only the charge with a payment is written
    // off.
    const std::int64_t unpaid = addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 2.00, QDate(2026, 10, 1));
    const std::int64_t partly = addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 50.0, QDate(2026, 10, 1),
                                              {{"Insurance 1 Amount Paid", -47.0}});
    storeBalances(QStringLiteral("SMIJO000"));
    Request r = request({QStringLiteral("SMIJO000")});
    ChargeOptions options;
    options.onlyApplied = true;
    r.options = options;
    const Outcome o = writeOffWith(r);
    EXPECT_EQ(o.adjustments, 1);
    EXPECT_EQ(Posting::remainder(transaction(unpaid)), Currency::fromCents(200));
    EXPECT_EQ(Posting::remainder(transaction(partly)), Currency());
    expectWhole(QStringLiteral("SMIJO000"));
}

TEST_P(SmallBalanceWriteOffTest, CodeRefusalsAndTheInactiveQuestion)
{
    owing(QStringLiteral("SMIJO000"), 2.00);
    // Reads back the case owing() made, so a second charge can go on it.
    const std::int64_t caseNumber = caseRow(1).integer(QStringLiteral("Case Number"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 1.00, QDate(2026, 10, 2));
    storeBalances(QStringLiteral("SMIJO000"));

    Request r = request({QStringLiteral("SMIJO000")});
    r.showMessages = true;
    // With messages on, each refusal shows its box and the run does not start. This happens for no
    // code, for an unknown code, and for an inactive code answered No.
    r.criteria.code.clear();
    boxes.expectWarning(NoCodeMessage);
    EXPECT_FALSE(writeOffWith(r).started);
    r.criteria.code = QStringLiteral("NOPE");
    boxes.expectWarning(ApplyPosting::unknownCodeMessage(QStringLiteral("NOPE")));
    EXPECT_FALSE(writeOffWith(r).started);
    r.criteria.code = QStringLiteral("OLDWO");
    boxes.expectAsk(ApplyPosting::inactiveCodeQuestion(QStringLiteral("OLDWO")), MessageBoxes::No);
    EXPECT_FALSE(writeOffWith(r).started);
    // verify confirms every scripted box was shown.
    boxes.verify();
    // The No answer left nothing posted under OLDWO.
    EXPECT_TRUE(rowsWithCode(QStringLiteral("SMIJO000"), QStringLiteral("OLDWO")).isEmpty());

    // Yes once posts on both charges without asking again.
    boxes.expectAsk(ApplyPosting::inactiveCodeQuestion(QStringLiteral("OLDWO")), MessageBoxes::Yes);
    const Outcome o = writeOffWith(r);
    boxes.verify();
    EXPECT_EQ(o.adjustments, 2);

    // Nothing left: the empty-result message.
    r.criteria.code = QStringLiteral("SBWO");
    // Both charges were cleared under OLDWO, so the SBWO run finds nothing and shows the
    // NothingWrittenOff message.
    boxes.expectInform(NothingWrittenOff);
    EXPECT_EQ(writeOffWith(r).adjustments, 0);
    boxes.verify();
}

TEST_P(SmallBalanceWriteOffTest, AbortLeavesEachGuarantorWholeOrUntouched)
{
    QStringList charts;
    for (int i = 0; i < 5; ++i) {
        const QString chart = QStringLiteral("CHART%1").arg(i);
        // Each chart owes 1.00 + i on one charge plus 0.50 on a second, so 1.50 for CHART0 up to
        // 5.50 for CHART4.
        const std::int64_t caseNumber = owing(chart, 1.00 + i);
        addOwedCharge(chart, caseNumber, 0.50, QDate(2026, 10, 2));
        storeBalances(chart);
        charts << chart;
    }
    // The progress lets two advances through and refuses the third, so the run ends partway with
    // between one and four guarantors done.
    StoppingProgress stop(2);
    const Outcome o = writeOff(*session, request(charts), stop);
    EXPECT_TRUE(o.aborted);
    EXPECT_GT(o.guarantors, 0);
    EXPECT_LT(o.guarantors, 5);
    for (const QString& chart : charts) {
        const qsizetype adjustments = rowsWithCode(chart, QStringLiteral("SBWO")).size();
        // A chart either has both adjustments and owes nothing, or has none, and its balances hold
        // together either way.
        EXPECT_TRUE(adjustments == 0 || adjustments == 2) << chart.toStdString();
        EXPECT_EQ(owed(chart).isZero(), adjustments == 2) << chart.toStdString();
        expectWhole(chart);
    }
}

TEST_P(SmallBalanceWriteOffTest, ReportTotalsByChartAndCode)
{
    // Before any write-off the report has no lines.
    EXPECT_FALSE(SmallBalanceWriteOffReport(*session).hasLines());
    const std::int64_t first = owing(QStringLiteral("AAA"), 2.00);
    addOwedCharge(QStringLiteral("AAA"), first, 1.50, QDate(2026, 10, 2));
    storeBalances(QStringLiteral("AAA"));
    owing(QStringLiteral("BBB"), 0.75);
    // AAA gets two adjustments, for 2.00 and 1.50, and BBB gets one for 0.75.
    ASSERT_EQ(writeOffWith(request({QStringLiteral("AAA"), QStringLiteral("BBB")})).adjustments, 3);

    const SmallBalanceWriteOffReport report(*session, clock.today(), clock.today());
    EXPECT_TRUE(report.hasLines());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CsvWriter::write(report.document(2), buffer));   // slices of 2 rows: the totals span slices
    QStringList records = QString::fromUtf8(buffer.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Drops a leading byte-order mark so the first record compares as plain text.
    if (!records.isEmpty() && records.front().startsWith(QChar(0xFEFF)))
        records.front().remove(0, 1);
    // Header, three write-offs and the closing rows of each chart, of the code and of the report.
    ASSERT_EQ(records.size(), 1 + 3 + 2 + 1 + 1) << records.join(u'\n').toStdString();
    EXPECT_TRUE(records[0].startsWith(QStringLiteral("Code,Date From,Chart,Name,Document,Amount,Documentation")))
        << records[0].toStdString();
    // The records run in this order: header, AAA's two write-offs, AAA's total of -3.50, BBB's
    // write-off, BBB's total of -0.75, the SBWO total of three for -4.25, and then the report
    // total.
    EXPECT_TRUE(records[3].contains(QStringLiteral("Total: ,,-3.50"))) << records[3].toStdString();
    EXPECT_TRUE(records[5].contains(QStringLiteral("Total: ,,-0.75"))) << records[5].toStdString();
    EXPECT_TRUE(records[6].contains(QStringLiteral("Total of SBWO,Quantity: 3,-4.25"))) << records[6].toStdString();
    EXPECT_TRUE(records[7].contains(QStringLiteral("Total of Small Balance Write-offs,Quantity: 3,-4.25"))) << records[7].toStdString();
}

// Instantiates the suite once per database engine.
TM_ENGINE_TEST_SUITE(SmallBalanceWriteOffTest);

} // namespace
