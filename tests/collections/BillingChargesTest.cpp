/*
 * Checks the billing charge run. chargeFor applies a percentage rate with an optional minimum and
 * maximum, and run posts one charge for each account whose past-due amount qualifies. The fixture
 * builds each account from owed charges, payments and stored balances. It then calls run with a
 * Request from request(), whose creation date is the fixture clock's today and whose log goes to
 * the work folder, and passes a progress object that either stays silent or stops partway.
 * Expected message boxes are queued on boxes before a run and checked after it; tests then read
 * the posted FIN rows, patient balances, the log file and the returned Outcome.
 */
#include "BillingCharges.h"

#include "Balances.h"
#include "BatchProgress.h"
#include "CollectionsFixture.h"
#include "RecordLock.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace BillingCharges;

TEST(BillingChargeAmount, RateWithinMinimumAndMaximum)
{
    // Each case gives a past-due amount, the optional bounds and the charge expected at 1.5
    // percent.
    struct Case {
        const char* what;
        const char* pastDue;
        const char* minimum;   // "" for none
        const char* maximum;
        const char* charge;
    };
    // At 1.5 percent, 40.00 gives 0.60; a 1.00 minimum lifts it to 1.00, a 0.50 maximum caps it,
    // and with both bounds the minimum wins. 200.00 gives 3.00, capped at 2.50; 23.00 gives 0.345,
    // rounded up to 0.35; nothing past due gives 0.00 despite the minimum.
    const Case cases[] = {
        {"the rate alone", "40.00", "", "", "0.60"},
        {"a minimum lifts it", "40.00", "1.00", "", "1.00"},
        {"a maximum caps it", "40.00", "", "0.50", "0.50"},
        {"a lifting minimum wins over the maximum", "40.00", "1.00", "0.50", "1.00"},
        {"a charge above the minimum is capped", "200.00", "1.00", "2.50", "2.50"},
        {"half a cent rounds up", "23.00", "", "", "0.35"},   // 0.345
        {"nothing past due stays nothing", "0.00", "1.00", "", "0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Criteria c;
        c.creationDate = QDate(2026, 12, 12);
        c.days = QStringLiteral("30");
        c.rate = QStringLiteral("1.5");
        c.procedure = QStringLiteral("FIN");
        c.minimumCharge = QString::fromLatin1(k.minimum);
        c.maximumCharge = QString::fromLatin1(k.maximum);
        // check must accept the criteria before terms reads them; its message is shown if it
        // refuses.
        ASSERT_FALSE(check(c).refused()) << check(c).message.toStdString();
        EXPECT_EQ(chargeFor(*Currency::parse(QString::fromLatin1(k.pastDue)), terms(c)), *Currency::parse(QString::fromLatin1(k.charge)));
    }
}

class BillingChargesTest : public CollectionsTest
{
protected:
    // The base SetUp may skip the test, in which case no codes are added. FIN is the code the runs
    // post, and its description, place of service 11 and category F appear on the posted row.
    // OLDFIN is inactive and serves the refusal case.
    void SetUp() override
    {
        CollectionsTest::SetUp();
        if (IsSkipped())
            return;
        addCode(QStringLiteral("FIN"), {{"Type", "H"}, {"Description", "Finance charge"}, {"Default Place Service 1", "11"},
                                        {"Insurance Category", "F"}});
        addCode(QStringLiteral("OLDFIN"), {{"Type", "H"}, {"Inactive", true}});
    }

    // The criteria every run starts from: 30 days at 1.5 percent posting FIN, the log in the work
    // folder and no message boxes. Tests change fields of the returned copy.
    Request request()
    {
        Request r;
        r.criteria.creationDate = clock.today();   // 12/12/2026; the cut-off is 11/12/2026
        r.criteria.days = QStringLiteral("30");
        r.criteria.rate = QStringLiteral("1.5");
        r.criteria.procedure = QStringLiteral("FIN");
        r.logFolder = work.path();
        r.showMessages = false;
        return r;
    }

    Outcome runWith(const Request& r)
    {
        SilentProgress quiet;
        // SilentProgress lets the run go through to the end.
        return run(*session, r, quiet);
    }

    // The billing charges posted to a chart, as amounts.
    QList<Currency> charges(const QString& chart)
    {
        QList<Currency> out;
        for (const RowData& row : rowsWithCode(chart, QStringLiteral("FIN")))
            out << row.money(QStringLiteral("Amount"));
        return out;
    }

    QStringList logLines()
    {
        // A log file that cannot be opened gives an empty list, and blank lines are dropped.
        QFile f(QDir(work.path()).filePath(LogFileName));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The clock's today, 12/12/2026, less the 30 days set in request().
    const QDate cutoff{2026, 11, 12};
};

TEST_P(BillingChargesTest, PastDueRules)
{
    struct Case {
        const char* chart;
        const char* what;
        const char* charge;   // nullptr: none
    };
    // Only ONDAY, HISTORY and PARTPAID are charged, each 0.60 on 40.00 past due. HISTORY's 100.00
    // FIN charge from October is left out, and PARTPAID's 100.00 less its 60.00 payment leaves
    // 40.00. CREDIT owes 40.00 on one case, but a 100.00 credit on another puts the account as a
    // whole in credit.
    const Case cases[] = {
        {"ONDAY", "a charge dated on the cut-off is past due", "0.60"},
        {"DAYAFTER", "a charge dated the day after is not", nullptr},
        {"INSOPEN", "a carrier has not finished", nullptr},
        {"NOSTMT", "never on a statement", nullptr},
        {"NOTGUAR", "the guarantor is not responsible", nullptr},
        {"CREDIT", "the account as a whole is a credit", nullptr},
        {"HISTORY", "last month's billing charge is not counted", "0.60"},
        {"PARTPAID", "only the remainder is past due", "0.60"},
    };
    const std::int64_t onDay = addAccount(QStringLiteral("ONDAY"));
    addOwedCharge(QStringLiteral("ONDAY"), onDay, 40.0, cutoff);
    const std::int64_t after = addAccount(QStringLiteral("DAYAFTER"));
    addOwedCharge(QStringLiteral("DAYAFTER"), after, 40.0, cutoff.addDays(1));
    const std::int64_t open = addAccount(QStringLiteral("INSOPEN"));
    // Insurance 1 Paid is false, so a carrier has not finished with the charge.
    addOwedCharge(QStringLiteral("INSOPEN"), open, 40.0, QDate(2026, 10, 1), {{"Insurance 1 Paid", false}});
    const std::int64_t noStatement = addAccount(QStringLiteral("NOSTMT"));
    addOwedCharge(QStringLiteral("NOSTMT"), noStatement, 40.0, QDate(2026, 10, 1), {{"Date of Last Statement", Value()}});
    const std::int64_t notGuarantor = addAccount(QStringLiteral("NOTGUAR"));
    addOwedCharge(QStringLiteral("NOTGUAR"), notGuarantor, 40.0, QDate(2026, 10, 1), {{"Guarantor Responsible", false}});
    // One case owes 40.00 past due, the other holds a credit of 100.00.
    const std::int64_t credit = addAccount(QStringLiteral("CREDIT"));
    addOwedCharge(QStringLiteral("CREDIT"), credit, 40.0, QDate(2026, 10, 1));
    // The credit payment goes on a second case added for it.
    addPayment(QStringLiteral("CREDIT"), addCase(QStringLiteral("CREDIT")), QStringLiteral("J"), -100.0, QStringLiteral("G"),
               {{"Date From", QDate(2026, 9, 1)}});
    const std::int64_t history = addAccount(QStringLiteral("HISTORY"));
    addOwedCharge(QStringLiteral("HISTORY"), history, 40.0, QDate(2026, 10, 1));
    addOwedCharge(QStringLiteral("HISTORY"), history, 100.0, QDate(2026, 10, 2),
                  {{"Transaction Type", "H"}, {"Procedure Code", "FIN"}});
    const std::int64_t partPaid = addAccount(QStringLiteral("PARTPAID"));
    addOwedCharge(QStringLiteral("PARTPAID"), partPaid, 100.0, QDate(2026, 10, 1), {{"Guarantor Amount Paid", -60.0}});
    addPayment(QStringLiteral("PARTPAID"), partPaid, QStringLiteral("J"), -60.0, QStringLiteral("G"),
               {{"Date From", QDate(2026, 10, 5)}, {"Unapplied Amount", 0.0}});
    for (const Case& k : cases)
        storeBalances(QString::fromLatin1(k.chart));

    const Outcome o = runWith(request());
    EXPECT_TRUE(o.failure.isEmpty()) << o.failure.toStdString();
    // Three charges are created: ONDAY, HISTORY and PARTPAID.
    EXPECT_EQ(o.created, 3);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QList<Currency> fin = charges(QString::fromLatin1(k.chart));
        // HISTORY's first FIN row is the 100.00 charge added above; only the new one is compared.
        if (QLatin1String(k.chart) == QLatin1String("HISTORY"))
            fin.removeFirst();   // last month's
        if (k.charge)
            EXPECT_EQ(fin, QList<Currency>{*Currency::parse(QString::fromLatin1(k.charge))});
        else
            EXPECT_TRUE(fin.isEmpty());
    }
}

TEST_P(BillingChargesTest, PostsTheChargeRowBalancesAndLog)
{
    // The case's assigned provider becomes the charge's attending provider, and its Accept
    // Assignment #2 of false carries over to the charge.
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"), {{"Assigned Provider", "DR7"}, {"Accept Assignment #2", false}});
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));
    // The program date is set two days before the clock's today so that the two dates can be told
    // apart in the posted row.
    session->setProgramDate(QDate(2026, 12, 10));
    Request r = request();
    r.showMessages = true;
    // With showMessages on, the run ends with this message, and the count follows the carriage
    // return.
    boxes.expectInform(QStringLiteral("Billing charges complete!\r1 billing charges have been created."));
    const Outcome o = runWith(r);
    boxes.verify();
    ASSERT_EQ(o.created, 1);

    const QList<RowData> rows = rowsWithCode(QStringLiteral("SMIJO000"), QStringLiteral("FIN"));
    ASSERT_EQ(rows.size(), 1);
    const RowData& t = rows.front();
    EXPECT_EQ(t.integer(QStringLiteral("Case Number")), caseNumber);
    EXPECT_EQ(t.text(QStringLiteral("Attending Provider")), QStringLiteral("DR7"));
    EXPECT_EQ(t.date(QStringLiteral("Date From")), clock.today());
    EXPECT_EQ(t.date(QStringLiteral("Date To")), clock.today());
    EXPECT_EQ(t.money(QStringLiteral("Amount")), Currency::fromCents(60));
    EXPECT_EQ(t.text(QStringLiteral("Transaction Type")), QStringLiteral("H"));
    EXPECT_EQ(t.text(QStringLiteral("Description")), QStringLiteral("Finance charge"));
    EXPECT_EQ(t.text(QStringLiteral("Procedure Description")), QStringLiteral("Finance charge"));
    EXPECT_EQ(t.text(QStringLiteral("Document Number")), QStringLiteral("2612100000"));
    EXPECT_EQ(t.text(QStringLiteral("Place of Service")), QStringLiteral("11"));
    EXPECT_EQ(t.text(QStringLiteral("Insurance Category")), QStringLiteral("F"));
    EXPECT_EQ(t.text(QStringLiteral("User Code")), QStringLiteral("CLERK"));
    EXPECT_EQ(t.date(QStringLiteral("Date Created")), clock.today());
    EXPECT_TRUE(t.flag(QStringLiteral("Guarantor Responsible")));
    // The charge is the guarantor's alone: no carrier is responsible, and every carrier is marked
    // paid.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(t.flag(QStringLiteral("Insurance %1 Responsible").arg(n)));
        EXPECT_TRUE(t.flag(QStringLiteral("Insurance %1 Paid").arg(n)));
    }
    EXPECT_TRUE(t.flag(QStringLiteral("Accept Assignment 1")));
    EXPECT_FALSE(t.flag(QStringLiteral("Accept Assignment 2")));
    EXPECT_EQ(t.integer(QStringLiteral("Claim Number")), 0);
    EXPECT_EQ(t.integer(QStringLiteral("Statement Number")), 0);

    // The stored balances are what the posting rules compute with the new charge.
    const RowData p = patient(QStringLiteral("SMIJO000"));
    const Balances::PatientBalances want = Balances::patientBalances(db(), QStringLiteral("SMIJO000"), false);
    // 40.00 owed plus the 0.60 charge gives a stored 40.60, which matches the computed account
    // total.
    EXPECT_EQ(p.money(QStringLiteral("Patient Reference Balance")), Currency::fromCents(4060));
    EXPECT_EQ(p.money(QStringLiteral("Patient Reference Balance")), want.accountTotal);
    EXPECT_EQ(p.money(QStringLiteral("Patient_Remainder_Balance")), want.patientRemainder);

    // The start and end lines carry the clock's time, and there is one line per charge between the
    // column headings and the end line.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("Started: 12/12/2026 09:30:00"), LogColumns,
                                       QStringLiteral("SMIJO000 %1 DR7 12/12/2026 0.60 FIN Finance charge H").arg(caseNumber),
                                       QStringLiteral("Ended: 12/12/2026 09:30:00")}));
}

TEST_P(BillingChargesTest, ExclusionBoxLooksAtPaymentsOfThePastDuePeriod)
{
    struct Case {
        const char* chart;
        QDate paid;
        bool box;
        bool charged;
    };
    // The past-due period runs from the cut-off, 11/12/2026, to the creation date, 12/12/2026.
    // With the box on, a payment on either end of it stops the charge and one on 11/11 does not;
    // without the box, a payment does not matter.
    const Case cases[] = {
        {"ONCREATE", QDate(2026, 12, 12), true, false},
        {"ONCUTOFF", QDate(2026, 11, 12), true, false},
        {"BEFORE", QDate(2026, 11, 11), true, true},
        {"NOBOX", QDate(2026, 12, 12), false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chart);
        const QString chart = QString::fromLatin1(k.chart);
        const std::int64_t caseNumber = addAccount(chart);
        addOwedCharge(chart, caseNumber, 40.0, QDate(2026, 10, 1));
        addPayment(chart, caseNumber, QStringLiteral("J"), -5.0, QStringLiteral("G"), {{"Date From", k.paid}});
        storeBalances(chart);
        Request r = request();
        // Each run covers its own chart only, so earlier charts are not charged again.
        r.criteria.fromChart = r.criteria.toChart = chart;
        r.criteria.excludePaid = k.box;
        // The repeat is marked as already confirmed, since all four runs share one creation date.
        r.repeatConfirmed = true;
        runWith(r);
        EXPECT_EQ(charges(chart).size(), k.charged ? 1 : 0);
    }
}

TEST_P(BillingChargesTest, RefusalsPostNothing)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));
    struct Case {
        const char* what;
        std::function<void(Criteria&)> change;
        QString message;
        Field focus;
    };
    // Each change spoils one field and also blanks the next field checked, so each case proves
    // which check comes first: the date before days, days before rate, and rate before procedure.
    // A rate of spaces counts as no rate.
    const Case cases[] = {
        {"no date", [](Criteria& c) { c.creationDate = QDate(); c.days.clear(); }, NoCreationDate, Field::CreationDate},
        {"no days", [](Criteria& c) { c.days.clear(); c.rate.clear(); }, NoDays, Field::Days},
        {"no rate", [](Criteria& c) { c.rate = QStringLiteral("  "); c.procedure.clear(); }, NoRate, Field::Rate},
        {"no procedure", [](Criteria& c) { c.procedure.clear(); }, NoProcedure, Field::Procedure},
        {"0 days", [](Criteria& c) { c.days = QStringLiteral("0"); }, BadDays, Field::Days},
        {"letters for days", [](Criteria& c) { c.days = QStringLiteral("abc"); }, BadDays, Field::Days},
        {"letters for the rate", [](Criteria& c) { c.rate = QStringLiteral("x"); }, BadRate, Field::Rate},
        {"a negative rate", [](Criteria& c) { c.rate = QStringLiteral("-1.5"); }, BadRate, Field::Rate},
        {"a maximum that is no amount", [](Criteria& c) { c.maximumCharge = QStringLiteral("1,5x"); },
         badAmountMessage(QStringLiteral("Maximum Billing Charge"), QStringLiteral("1,5x")), Field::MaximumCharge},
        {"reversed charts", [](Criteria& c) { c.fromChart = QStringLiteral("Z"); c.toChart = QStringLiteral("A"); }, RangeRefusal,
         Field::ChartRange},
        {"reversed billing codes", [](Criteria& c) { c.fromBillingCode = QStringLiteral("B"); c.toBillingCode = QStringLiteral("A"); },
         RangeRefusal, Field::BillingCodeRange},
        {"an unknown code", [](Criteria& c) { c.procedure = QStringLiteral("NOPE"); },
         QStringLiteral("Code \"NOPE\" cannot be found. No transaction can be saved"), Field::Procedure},
        {"an inactive code", [](Criteria& c) { c.procedure = QStringLiteral("OLDFIN"); }, inactiveProcedureMessage(QStringLiteral("OLDFIN")),
         Field::Procedure},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Request r = request();
        r.showMessages = true;
        k.change(r.criteria);
        boxes.expectError(k.message);
        const Outcome o = runWith(r);
        boxes.verify();
        EXPECT_FALSE(o.started);
        EXPECT_EQ(o.focus, k.focus);
    }
    // No refused run posts anything or creates the log.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Transaction Type] = 'H'")).toInt(), 0);
    EXPECT_FALSE(QFile::exists(QDir(work.path()).filePath(LogFileName)));
}

TEST_P(BillingChargesTest, QuestionsBeforeTheRun)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));
    Request r = request();
    r.showMessages = true;

    // Another creation date: Yes goes back to the date and runs nothing.
    r.criteria.creationDate = QDate(2026, 12, 1);
    // A creation date other than today brings DateQuestion; Yes sends the focus back to the date,
    // and nothing runs.
    boxes.expectAsk(DateQuestion, MessageBoxes::Yes);
    Outcome o = runWith(r);
    boxes.verify();
    EXPECT_FALSE(o.started);
    EXPECT_EQ(o.focus, Field::CreationDate);
    EXPECT_TRUE(charges(QStringLiteral("SMIJO000")).isEmpty());

    // No goes ahead and posts the charge.
    boxes.expectAsk(DateQuestion, MessageBoxes::No);
    boxes.expectInform(completeMessage(1));
    runWith(r);
    boxes.verify();
    ASSERT_EQ(charges(QStringLiteral("SMIJO000")).size(), 1);

    // The same date again would bill the case twice: asked, and No posts nothing.
    const QString again = repeatQuestion(QDate(2026, 12, 1), QStringLiteral("FIN"));
    boxes.expectAsk(DateQuestion, MessageBoxes::No);
    boxes.expectAsk(again, MessageBoxes::No);
    o = runWith(r);
    boxes.verify();
    EXPECT_FALSE(o.started);
    EXPECT_EQ(charges(QStringLiteral("SMIJO000")).size(), 1);

    // Both questions are asked again, and Yes to the repeat question posts a second charge on the
    // same date.
    boxes.expectAsk(DateQuestion, MessageBoxes::No);
    boxes.expectAsk(again, MessageBoxes::Yes);
    boxes.expectInform(completeMessage(1));
    runWith(r);
    boxes.verify();
    EXPECT_EQ(charges(QStringLiteral("SMIJO000")).size(), 2);
}

TEST_P(BillingChargesTest, AnUnwritableLogStopsTheRunBeforePosting)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));
    // A folder that is not there, and a log that opens but takes nothing (a full disk).
    const QString full = QDir(work.path()).filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    // The log name is linked to /dev/full, where writes fail for lack of space on Linux.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), QDir(full).filePath(LogFileName)));
    // In both folders the run must refuse before posting, with a failure message that names the
    // log.
    for (const QString& folder : {QDir(work.path()).filePath(QStringLiteral("no such folder")), full}) {
        SCOPED_TRACE(folder.toStdString());
        Request r = request();
        r.logFolder = folder;
        const Outcome o = runWith(r);
        EXPECT_FALSE(o.started);
        EXPECT_TRUE(o.failure.startsWith(QStringLiteral("The billing charges log"))) << o.failure.toStdString();
        EXPECT_TRUE(charges(QStringLiteral("SMIJO000")).isEmpty());
    }
}

TEST_P(BillingChargesTest, AbortLeavesWholeLoggedUnits)
{
    const int accounts = 6;
    for (int i = 0; i < accounts; ++i) {
        const QString chart = QStringLiteral("CHART%1").arg(i);
        addOwedCharge(chart, addAccount(chart), 40.0 + i, QDate(2026, 10, 1));
        storeBalances(chart);
    }
    // StoppingProgress stops the run partway; the checks only need some, but not all, of the six
    // accounts charged.
    StoppingProgress stop(5);
    const Outcome o = run(*session, request(), stop);
    EXPECT_TRUE(o.aborted);
    EXPECT_GT(o.created, 0);
    EXPECT_LT(o.created, accounts);
    const std::int64_t posted =
        TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Procedure Code] = 'FIN'")).toInt();
    // Each charge counted in created is on the table, so a stop leaves no half-posted charge.
    EXPECT_EQ(posted, o.created);
    // One log line per posted charge, between the run's first two lines and its last.
    EXPECT_EQ(logLines().size(), posted + 3);
    // Every chart's stored balance equals its computed total, whether or not the stop reached it.
    for (int i = 0; i < accounts; ++i) {
        const QString chart = QStringLiteral("CHART%1").arg(i);
        EXPECT_EQ(patient(chart).money(QStringLiteral("Patient Reference Balance")),
                  Balances::accountTotal(db(), chart))
            << chart.toStdString();
    }
}

TEST_P(BillingChargesTest, ALockedChartKeepsItsBalanceAndSaysSo)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));
    // The patient's record number is found through the primary index so that a record lock can be
    // taken on it.
    TcpTable pat(db());
    pat.setTableName(QStringLiteral("KVPAT"));
    pat.setIndexName(QStringLiteral("PRIMARY"));
    pat.open();
    ASSERT_TRUE(pat.findKey({QStringLiteral("SMIJO000")}));
    LockOwner entryWindow{QStringLiteral("Transaction Entry")};
    // The lock is held by another owner, as a Transaction Entry window would hold it.
    RecordLock held(db(), QStringLiteral("KVPAT"), pat.recNo(), &entryWindow);
    ASSERT_TRUE(held.acquired());

    // The charge is still posted, but the locked chart keeps its stored 40.00 balance, is counted
    // in chartsLocked, and its log line ends with Chart Locked.
    const Outcome o = runWith(request());
    EXPECT_EQ(o.created, 1);
    EXPECT_EQ(o.chartsLocked, 1);
    EXPECT_EQ(patient(QStringLiteral("SMIJO000")).money(QStringLiteral("Patient Reference Balance")), Currency::fromCents(4000));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" FIN Finance charge H Chart Locked"))) << lines[2].toStdString();
}

// Instantiates the fixture's tests for every engine.
TM_ENGINE_TEST_SUITE(BillingChargesTest);

} // namespace
