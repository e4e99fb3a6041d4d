// The balance, remainder-aging and log reports on both engines: what each lists agrees with the
// rule it is built on (the Quick Balance, the patient-due condition, the carrier lines, the logs'
// own rows), their buckets and totals add up, and the catalogue narrows the logs as asked.

#include "ReportSessionFixture.h"

#include "AgingColumns.h"
#include "AuditTriggers.h"
#include "Balances.h"
#include "DepositBalanceReports.h"
#include "InsuranceAgingReport.h"
#include "RemainderAgingReport.h"
#include "ReportCatalog.h"
#include "SecurityReports.h"
#include "TcpQuery.h"

namespace {

class BalanceAndLogReportsTest : public ReportSessionTest
{
protected:
    QList<RemainderAgingReport::Line> remainderLines(RemainderAgingReport::Kind kind, int slice = 1000)
    {
        auto cursor = RemainderAgingReport(*session, kind).lines(slice);
        QList<RemainderAgingReport::Line> out;
        RemainderAgingReport::Line line;
        while (cursor->next(line))
            out << line;
        return out;
    }

    QStringList partTexts(const Report::Document& d, Report::PageItem::Part part)
    {
        QStringList out;
        for (const Report::PageItem& item : texts(d))
            if (item.part == part)
                out << item.text;
        return out;
    }

    // A charge the guarantor owes now: every carrier has finished with it.
    std::int64_t patientDueCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more = {})
    {
        const std::int64_t entry = addCharge(chart, caseNumber, amount, {{"Insurance 1 Paid", true}});
        for (const auto& [column, value] : more)
            TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [%1] = ? WHERE [Entry Number] = ?").arg(QLatin1String(column)),
                           {value, entry});
        return entry;
    }
};

TEST_P(BalanceAndLogReportsTest, RemainderAgingAgesWhatTheGuarantorOwesFromTheFirstStatement)
{
    addPatient(QStringLiteral("REM00001"), QStringLiteral("Remainder"), QStringLiteral("Rita"), {{"Phone 1", "(555)000-1111"}});
    addPatient(QStringLiteral("REM00002"), QStringLiteral("Remainder"), QStringLiteral("Rob"));
    const std::int64_t c1 = addCase(QStringLiteral("REM00001"));
    const std::int64_t c2 = addCase(QStringLiteral("REM00002"));
    // First statement days before the report date, and the bucket with the defaults: the 30/31 and
    // 60/61 edges; a charge never billed is current however old.
    const struct {
        int statementDaysAgo;   // -1: never billed
        double amount;
        int bucket;
    } cases[] = {{30, 10.0, 0}, {31, 20.0, 1}, {60, 40.0, 1}, {61, 80.0, 2}, {91, 160.0, 3}, {-1, 320.0, 0}};
    for (const auto& c : cases) {
        const Columns noStatement = {{"Date From", today().addDays(-400)}};
        if (c.statementDaysAgo < 0)
            patientDueCharge(QStringLiteral("REM00001"), c1, c.amount, noStatement);
        else
            patientDueCharge(QStringLiteral("REM00001"), c1, c.amount,
                             {{"Date From", today().addDays(-400)}, {"Date of First Statement", today().addDays(-c.statementDaysAgo)}});
    }
    // Partly paid by the guarantor: the remainder is aged. Still waiting on the carrier: not the
    // guarantor's yet, so neither report counts it; the applied-payment aging does.
    patientDueCharge(QStringLiteral("REM00002"), c2, 100.0, {{"Guarantor Amount Paid", -35.0}, {"Date of First Statement", today().addDays(-5)}});
    addCharge(QStringLiteral("REM00002"), c2, 500.0, {{"Date From", today().addDays(-10)}});

    const QList<RemainderAgingReport::Line> detail = remainderLines(RemainderAgingReport::Kind::RemainderDetail);
    ASSERT_EQ(detail.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].statementDaysAgo);
        EXPECT_EQ(detail[i].bucket, cases[i].bucket);
        EXPECT_EQ(detail[i].remainder, Currency::fromCents(qRound64(cases[i].amount * 100)));
    }
    EXPECT_EQ(detail.back().remainder, Currency::fromCents(6500));
    EXPECT_EQ(detail.back().applied, Currency::fromCents(-3500));

    // What each chart's lines add up to is the chart's patient remainder, and the slices join up.
    for (const QString chart : {QStringLiteral("REM00001"), QStringLiteral("REM00002")}) {
        Currency sum;
        for (const auto& line : remainderLines(RemainderAgingReport::Kind::RemainderDetail, 2))
            if (line.chart == chart)
                sum += line.remainder;
        EXPECT_EQ(sum, Balances::patientRemainder(db(), chart, false)) << chart.toStdString();
    }
    const RemainderAgingReport summary(*session, RemainderAgingReport::Kind::Remainder);
    EXPECT_EQ(summary.totals(), QList<Currency>({Currency::fromCents(39500), Currency::fromCents(6000), Currency::fromCents(8000),
                                                 Currency::fromCents(16000), Currency::fromCents(69500)}));
    // One line per chart on the page, the totals line and the summary under it.
    const Report::Document d = summary.document();
    EXPECT_EQ(partTexts(d, Report::PageItem::Part::Total),
              QStringList({"Report Aging Totals", "395.00", "60.00", "80.00", "160.00", "695.00"}));
    const QList<QStringList> csv = csvRecords(d);
    ASSERT_GE(csv.size(), 3);
    EXPECT_EQ(csv[1].mid(0, 3), QStringList({"REM00001", "Remainder, Rita", "(555)000-1111"}));
    EXPECT_EQ(csv[2].mid(3), QStringList({"65.00", "0.00", "0.00", "0.00", "65.00"}));
    QStringList all;
    for (const Report::PageItem& item : texts(d))
        all << item.text;
    EXPECT_TRUE(all.contains(QStringLiteral("Percent of Aging Total")));
    EXPECT_TRUE(all.contains(QStringLiteral("Unbilled charges are listed as current.")));

    // Applied-payment aging: every open charge by date of service, what was applied beside it.
    const QList<RemainderAgingReport::Line> applied = remainderLines(RemainderAgingReport::Kind::AppliedPayment);
    ASSERT_EQ(applied.size(), std::size(cases) + 2);
    EXPECT_EQ(applied[0].bucket, 3);   // served 400 days ago
    EXPECT_EQ(applied.back().remainder, Currency::fromCents(50000));
    EXPECT_EQ(applied.back().bucket, 0);
    Currency open;
    for (const auto& line : applied) {
        EXPECT_EQ(line.charge + line.applied, line.remainder);
        open += line.remainder;
    }
    EXPECT_EQ(open, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount] + [Guarantor Amount Paid] + [Insurance 1 Amount Paid]) FROM KVTRN"))
                        .toCurrency());
    EXPECT_EQ(RemainderAgingReport(*session, RemainderAgingReport::Kind::AppliedPayment).totals().back(), open);
}

TEST_P(BalanceAndLogReportsTest, RemainderAgingBucketsFollowChangedColumnSettings)
{
    setOption(QStringLiteral("Pat Aging Column 1 End"), 15);
    setOption(QStringLiteral("Pat Aging Column 2"), 45);
    setOption(QStringLiteral("Pat Aging Column 3"), 75);
    addPatient(QStringLiteral("SET00001"), QStringLiteral("Settings"), QStringLiteral("Sue"));
    const std::int64_t c = addCase(QStringLiteral("SET00001"));
    const struct {
        int days, bucket;
    } cases[] = {{15, 0}, {16, 1}, {45, 1}, {46, 2}, {75, 2}, {76, 3}};
    for (const auto& k : cases)
        patientDueCharge(QStringLiteral("SET00001"), c, 1.0 + k.days, {{"Date of First Statement", today().addDays(-k.days)}});
    const QList<RemainderAgingReport::Line> lines = remainderLines(RemainderAgingReport::Kind::RemainderDetail);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i].bucket, cases[i].bucket) << cases[i].days;
    EXPECT_EQ(RemainderAgingReport(*session, RemainderAgingReport::Kind::Remainder).columns().captions(),
              QStringList({"0-15", "16-45", "46-75", "76+"}));
}

TEST_P(BalanceAndLogReportsTest, InsuranceSummaryIsTheSumOfTheCarriersLines)
{
    insert(QStringLiteral("KVINS"), row({{"Code", "MED"}, {"Name", "Medicare"}}));
    insert(QStringLiteral("KVINS"), row({{"Code", "BCB"}, {"Name", "Blue Cross"}}));
    addPatient(QStringLiteral("INSA0000"), QStringLiteral("Insured"), QStringLiteral("Ann"));
    addPatient(QStringLiteral("INSB0000"), QStringLiteral("Insured"), QStringLiteral("Bob"));
    const std::int64_t med = addCase(QStringLiteral("INSA0000"));
    const std::int64_t bcb = addCase(QStringLiteral("INSB0000"), {{"Insurance Carrier #1", "BCB"}});
    addCharge(QStringLiteral("INSA0000"), med, 120.0, {{"Date From", today().addDays(-120)}});
    addCharge(QStringLiteral("INSA0000"), med, 121.0, {{"Date From", today().addDays(-121)}, {"Insurance 1 Amount Paid", -21.0}});
    addCharge(QStringLiteral("INSA0000"), med, 30.0, {{"Date From", today().addDays(-30)}});
    addCharge(QStringLiteral("INSB0000"), bcb, 31.0, {{"Date From", today().addDays(-31)}});
    addCharge(QStringLiteral("INSB0000"), bcb, 999.0, {{"Date From", today().addDays(-31)}, {"Insurance 1 Paid", true}});

    const InsuranceAgingReport report(*session, 1);
    QMap<QString, QList<Currency>> fromLines;
    auto cursor = report.lines();
    InsuranceAgingReport::Line line;
    while (cursor->next(line)) {
        QList<Currency>& sums = fromLines[line.carrier];
        sums.resize(5);
        sums[line.bucket] += line.amount;
    }
    const QList<InsuranceAgingReport::CarrierTotal> carriers = report.carrierTotals();
    ASSERT_EQ(carriers.size(), 2);
    EXPECT_EQ(carriers[0].carrier, QStringLiteral("BCB"));
    EXPECT_EQ(carriers[1].name, QStringLiteral("Medicare"));
    for (const auto& c : carriers)
        EXPECT_EQ(c.buckets, fromLines.value(c.carrier)) << c.carrier.toStdString();
    const Report::Document d = ReportCatalog::build(*session, *ReportCatalog::find(QStringLiteral("primary insurance aging summary")), {});
    EXPECT_EQ(d.title, QStringLiteral("Primary Insurance Aging Summary"));
    EXPECT_EQ(partTexts(d, Report::PageItem::Part::Total),
              QStringList({"Report Aging Totals", "30.00", "31.00", "0.00", "120.00", "100.00", "281.00"}));
}

TEST_P(BalanceAndLogReportsTest, QuickBalanceListAgreesWithTheQuickBalanceOfEachGuarantor)
{
    // A family: the guarantor's own case and a child's, and a second guarantor who owes nothing.
    addPatient(QStringLiteral("FAM00001"), QStringLiteral("Family"), QStringLiteral("Frank"), {{"Middle Initial", "Q"}});
    addPatient(QStringLiteral("FAM00002"), QStringLiteral("Family"), QStringLiteral("Fay"));
    addPatient(QStringLiteral("PAID0001"), QStringLiteral("Paid"), QStringLiteral("Pat"));
    const std::int64_t own = addCase(QStringLiteral("FAM00001"), {{"Guarantor", "FAM00001"}});
    const std::int64_t child = addCase(QStringLiteral("FAM00002"), {{"Guarantor", "FAM00001"}});
    const std::int64_t child2 = addCase(QStringLiteral("FAM00002"), {{"Guarantor", "FAM00001"}});
    const std::int64_t paid = addCase(QStringLiteral("PAID0001"), {{"Guarantor", "PAID0001"}});
    patientDueCharge(QStringLiteral("FAM00001"), own, 40.0);
    patientDueCharge(QStringLiteral("FAM00002"), child, 25.5, {{"Adjustment Amount", -5.5}});
    patientDueCharge(QStringLiteral("FAM00002"), child2, 10.0);
    addCharge(QStringLiteral("FAM00002"), child, 300.0);   // waiting on the carrier
    patientDueCharge(QStringLiteral("PAID0001"), paid, 50.0, {{"Guarantor Amount Paid", -50.0}});
    // A case whose patient row is gone shows "Missing", as in the window.
    const std::int64_t gone = addCase(QStringLiteral("GONE0001"), {{"Guarantor", "FAM00001"}});
    patientDueCharge(QStringLiteral("GONE0001"), gone, 7.0);

    for (bool enforce : {false, true}) {
        SCOPED_TRACE(enforce);
        setOption(QStringLiteral("Enforce Accept Assignment"), enforce);
        const QList<QuickBalanceListReport::Line> lines = QuickBalanceListReport(*session).lines(1);
        const Balances::QuickBalance window = Balances::guarantorQuickBalance(db(), QStringLiteral("FAM00001"), enforce);
        QStringList fromList, fromWindow;
        for (const auto& l : lines)
            fromList << l.guarantor + u' ' + l.chart + u' ' + l.name + u' ' + l.amount.toString();
        for (const auto& l : window.lines)
            if (l.amount != Currency())
                fromWindow << window.guarantor + u' ' + l.chart + u' ' + l.name.simplified() + u' ' + l.amount.toString();
        EXPECT_EQ(fromList, fromWindow);
        EXPECT_EQ(fromList.size(), 3);
    }
    // Under each guarantor its remainder total, the window's total.
    const Balances::QuickBalance window = Balances::guarantorQuickBalance(db(), QStringLiteral("FAM00001"), true);
    ASSERT_TRUE(window.total.has_value());
    EXPECT_EQ(*window.total, Currency::fromCents(7700));
    EXPECT_EQ(partTexts(QuickBalanceListReport(*session).document(), Report::PageItem::Part::Subtotal),
              QStringList({"Guarantor Remainder Total FAM00001  Family, Frank Q", "77.00"}));
}

TEST_P(BalanceAndLogReportsTest, UnappliedDepositsListsWhatIsLeftOfEachDeposit)
{
    const struct {
        const char* payor;
        double payment, unapplied;
    } deposits[] = {{"Able, \"Ann\"", 100.0, 40.25}, {"Settled Sam", 60.0, 0.0}, {"Medicare", 1200.0, 1200.0}, {"Refund", -20.0, -20.0}};
    for (const auto& dep : deposits)
        insert(QStringLiteral("KVDEP"), row({{"Deposit Date", QDate(2026, 12, 1)}, {"Payor Name", dep.payor}, {"Payor Type", "Patient"},
                                             {"Payment Amount", dep.payment}, {"Unapplied Amount", dep.unapplied}}));
    const QList<UnappliedDepositsReport::Line> lines = UnappliedDepositsReport(*session).lines(1);
    QStringList payors;
    Currency sum;
    for (const auto& l : lines) {
        payors << l.payorName;
        sum += l.unapplied;
    }
    EXPECT_EQ(payors, QStringList({"Able, \"Ann\"", "Medicare", "Refund"}));
    EXPECT_EQ(sum, TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Unapplied Amount]) FROM KVDEP")).toCurrency());
    const Report::Document d = UnappliedDepositsReport(*session).document();
    const QList<QStringList> csv = csvRecords(d);
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[1][3], QStringLiteral("Able, \"Ann\""));
    EXPECT_EQ(partTexts(d, Report::PageItem::Part::Total), QStringList({"Total", "1,280.00", "1,220.25"}));
}

TEST_P(BalanceAndLogReportsTest, LogsNarrowByDateUserAndTable)
{
    for (const char* table : {"KVLIO", "KVPER"})
        db().createTable(findSchemaTable(QString::fromLatin1(table))->def);
    const struct {
        const char* user;
        const char* inOut;
        QDate date;
        bool ok;
        const char* note;
    } log[] = {{"ANN", "In", QDate(2026, 11, 30), true, "Success"},
               {"BOB", "In", QDate(2026, 12, 1), false, "Invalid password"},
               {"BOB", "In", QDate(2026, 12, 1), true, "Success"},
               {"ann", "Out", QDate(2026, 12, 2), true, ""},
               {"ANN", "In", QDate(2026, 12, 3), true, "Success"}};
    for (const auto& l : log)
        insert(QStringLiteral("KVLIO"), row({{"User", l.user}, {"In Out", l.inOut}, {"Date", l.date}, {"Successful", l.ok},
                                             {"Time", QTime(8, 0)}, {"Note", l.note}}));
    const struct {
        QDate from, to;
        const char* user;
        QStringList notes;
    } cases[] = {{{}, {}, "", {"Success", "Invalid password", "Success", "", "Success"}},
                 {QDate(2026, 12, 1), QDate(2026, 12, 2), "", {"Invalid password", "Success", ""}},
                 {QDate(2026, 12, 1), {}, "Ann", {"", "Success"}},
                 {QDate(2026, 12, 4), {}, "", {}}};
    for (const auto& c : cases) {
        QStringList notes;
        for (const auto& l : SecurityReports::loginLines(*session, {c.from, c.to, {}, QString::fromLatin1(c.user)}))
            notes << l.note;
        EXPECT_EQ(notes, c.notes) << c.from.toString().toStdString() << ' ' << c.user;
    }
    const QList<QStringList> csv = csvRecords(SecurityReports::loginDocument(*session, {QDate(2026, 12, 1), QDate(2026, 12, 1), {}, {}}));
    ASSERT_EQ(csv.size(), 3);
    EXPECT_EQ(csv[1], QStringList({"12/01/2026", "08:00:00", "BOB", "In", "No", "Invalid password"}));

    // The permission table by window with the levels that may run each process.
    insert(QStringLiteral("KVPER"), row({{"Item Number", 113}, {"Window", "Reports"}, {"Process", "Data Audit Report"},
                                         {"Level 1", true}, {"Level 2", true}, {"Level 3", true}, {"Level 4", false}, {"Level 5", false}}));
    insert(QStringLiteral("KVPER"), row({{"Item Number", 5}, {"Window", "Lists"}, {"Process", "Patients"},
                                         {"Level 1", true}, {"Level 2", false}, {"Level 3", false}, {"Level 4", false}, {"Level 5", false}}));
    const QList<QStringList> perms = csvRecords(SecurityReports::permissionsDocument(*session));
    ASSERT_EQ(perms.size(), 3);
    EXPECT_EQ(perms[1], QStringList({"Lists", "5", "Patients", "X", "", "", "", ""}));
    EXPECT_EQ(perms[2], QStringList({"Reports", "113", "Data Audit Report", "X", "X", "X", "", ""}));

    // The audit log as its triggers write it: changes to the audited tables, who made them.
    AuditTriggers(db()).check();
    addPatient(QStringLiteral("AUD00001"), QStringLiteral("Audit"), QStringLiteral("Ada"));
    db().setUserCode(QStringLiteral("CLERK"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [First Name] = 'Ida' WHERE [Chart Number] = 'AUD00001'"));
    const std::int64_t caseNumber = addCase(QStringLiteral("AUD00001"));
    db().setUserCode(QStringLiteral("ADMIN"));
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVCAS WHERE [Case Number] = ?"), {caseNumber});
    const QDate day = QDate::currentDate();   // the triggers stamp the server's time
    const struct {
        QString table, user;
        QDate from;
        QStringList seen;
    } audits[] = {{QStringLiteral("kvpat"), {}, day, {"KVPAT UPDATE CLERK"}},
                  {{}, QStringLiteral("admin"), day, {"KVCAS DELETE ADMIN"}},
                  {QStringLiteral("KVCAS"), QStringLiteral("CLERK"), day, {}},
                  {{}, {}, day.addDays(1), {}}};
    for (const auto& a : audits) {
        QStringList seen;
        for (const auto& l : SecurityReports::auditLines(*session, {a.from, a.from, a.table, a.user}))
            if (l.event != u"INSERT")
                seen << l.table + u' ' + l.event + u' ' + l.user;
        EXPECT_EQ(seen, a.seen) << a.table.toStdString() << ' ' << a.user.toStdString();
    }
    const auto lines = SecurityReports::auditLines(*session, {day, day, QStringLiteral("KVPAT"), QStringLiteral("CLERK")});
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].values.contains(QStringLiteral("Ada")));   // the row as it was before

    // The catalogue: only the logs take a user, only the audit log a table.
    const auto audit = ReportCatalog::find(QStringLiteral("Data Audit Report"));
    const auto login = ReportCatalog::find(QStringLiteral("Login/Logout Report"));
    const auto aging = ReportCatalog::find(QStringLiteral("Patient Remainder Aging"));
    ASSERT_TRUE(audit && login && aging);
    ReportCatalog::Request byTable{day, day, false, QStringLiteral("KVPAT"), {}};
    ReportCatalog::Request byUser{day, day, false, {}, QStringLiteral("ANN")};
    EXPECT_EQ(ReportCatalog::check(*audit, byTable), QString());
    EXPECT_EQ(ReportCatalog::check(*login, byUser), QString());
    EXPECT_EQ(ReportCatalog::check(*login, byTable), ReportCatalog::TakesNoTableOrUser);
    EXPECT_EQ(ReportCatalog::check(*aging, {{}, day, false, {}, QStringLiteral("ANN")}), ReportCatalog::TakesNoTableOrUser);
    ReportCatalog::remember(*settings, *audit, QStringLiteral("ann"), byTable);
    EXPECT_EQ(ReportCatalog::remembered(*settings, *audit, QStringLiteral("ANN"), day).table, QStringLiteral("KVPAT"));
}

TM_ENGINE_TEST_SUITE(BalanceAndLogReportsTest);

} // namespace
