#include "SampleFixture.h"

#include "LedgerInvariants.h"
#include "PracticeCheck.h"
#include "TcpQuery.h"
#include "TutorialData.h"

#include <QStringList>

namespace {

QString describe(const QList<Breach>& breaches)
{
    QStringList lines;
    for (const Breach& b : breaches)
        lines << b.text();
    return lines.join(u'\n');
}

} // namespace

class PracticeCheckTest : public SampleTest
{
protected:
    void SetUp() override
    {
        SampleTest::SetUp();
        if (IsSkipped())
            return;
        installTutorialData(db());
    }

    // The entry number of the first row the condition finds.
    std::int64_t firstEntry(const char* where, const QList<Value>& params = {})
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT MIN([Entry Number]) FROM KVTRN WHERE ") + QString::fromLatin1(where),
                                params)
            .toInt();
    }
};

// One fault at a time, each made inside a transaction that is rolled back: the check names the
// faulty row and what differs, and nothing else.
TEST_P(PracticeCheckTest, ReportsEachKindOfBreachAtItsRow)
{
    ASSERT_TRUE(PracticeCheck::breaches(db()).isEmpty()) << describe(PracticeCheck::breaches(db())).toStdString();

    // Settled charges: what they owe does not reach the patient's remainder.
    const std::int64_t insured = firstEntry("[Transaction Type] = 'A' AND [Insurance 1 Amount Paid] < 0 AND [Guarantor Paid] = ?", {true});
    const std::int64_t charge = firstEntry("[Transaction Type] = 'A' AND [Adjustment Amount] = 0 AND [Guarantor Paid] = ?", {true});
    const std::int64_t payment = firstEntry("[Transaction Type] = 'I' AND [Amount] < 0");
    const std::int64_t deductible = firstEntry("[Transaction Type] = 'P'");
    const QString chart = TcpQuery::scalar(db(), QStringLiteral("SELECT [Chart Number] FROM KVTRN WHERE [Entry Number] = ?"), {charge})
                              .toString()
                              .trimmed();
    ASSERT_GT(insured, 0);
    ASSERT_GT(payment, 0);
    ASSERT_GT(deductible, 0);
    ASSERT_GT(charge, 0);

    const QString entry = QStringLiteral("Entry Number %1");
    const struct {
        const char* what;
        QString sql;
        QList<Value> params;
        QString kind;
        QString table, key, detail;   // detail: a part of the text
    } faults[] = {
        {"amount paid off its applications",
         QStringLiteral("UPDATE KVTRN SET [Insurance 1 Amount Paid] = [Insurance 1 Amount Paid] - 1 WHERE [Entry Number] = ?"),
         {insured}, LedgerInvariants::PaidAmounts, QStringLiteral("KVTRN"), entry.arg(insured),
         QStringLiteral("Insurance 1 Amount Paid is")},
        {"adjustment amount without its application",
         QStringLiteral("UPDATE KVTRN SET [Adjustment Amount] = -2.5 WHERE [Entry Number] = ?"),
         {charge}, LedgerInvariants::PaidAmounts, QStringLiteral("KVTRN"), entry.arg(charge),
         QStringLiteral("Adjustment Amount is -2.50; its applications sum to")},
        {"unapplied amount off",
         QStringLiteral("UPDATE KVTRN SET [Unapplied Amount] = [Unapplied Amount] + 3 WHERE [Entry Number] = ?"),
         {payment}, LedgerInvariants::Unapplied, QStringLiteral("KVTRN"), entry.arg(payment), QStringLiteral("Unapplied Amount is 3.00")},
        {"deductible with an unapplied amount",
         QStringLiteral("UPDATE KVTRN SET [Unapplied Amount] = -5 WHERE [Entry Number] = ?"),
         {deductible}, LedgerInvariants::Unapplied, QStringLiteral("KVTRN"), entry.arg(deductible),
         QStringLiteral("Unapplied Amount of a deductible is -5.00")},
        {"application of a payment that is gone",
         QStringLiteral("INSERT INTO KVPAX ([Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], [Deposit ID]) "
                        "VALUES (?, ?, 0, 'G', 0)"),
         {std::int64_t(900000001), charge}, LedgerInvariants::OrphanApplication, QStringLiteral("KVPAX"),
         QStringLiteral("Payment Reference 900000001, Charge Reference %1").arg(charge),
         QStringLiteral("no transaction for the payment 900000001")},
        // A payment, not a charge: a charge taken off its claim would also leave that claim short.
        {"claim number without a claim",
         QStringLiteral("UPDATE KVTRN SET [Claim Number] = 999999 WHERE [Entry Number] = ?"),
         {payment}, LedgerInvariants::MissingClaim, QStringLiteral("KVTRN"), entry.arg(payment),
         QStringLiteral("Claim Number 999999 is not in KVCLA")},
        {"statement number without a statement",
         QStringLiteral("UPDATE KVTRN SET [Statement Number] = 999998 WHERE [Entry Number] = ?"),
         {charge}, LedgerInvariants::MissingStatement, QStringLiteral("KVTRN"), entry.arg(charge),
         QStringLiteral("Statement Number 999998 is not in KVSTA")},
        {"stored account total off",
         QStringLiteral("UPDATE KVPAT SET [Patient Reference Balance] = [Patient Reference Balance] + 10 WHERE [Chart Number] = ?"),
         {chart}, LedgerInvariants::PatientBalance, QStringLiteral("KVPAT"), QStringLiteral("Chart ") + chart,
         QStringLiteral("Patient Reference Balance is")},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        Transaction tx(db());
        ASSERT_EQ(TcpQuery::exec(db(), f.sql, f.params), 1);
        // A changed balance of a charge on a statement rightly shows in the statement's status too.
        QList<Breach> breaches = PracticeCheck::breaches(db());
        breaches.removeIf([](const Breach& b) { return b.kind == QLatin1String("statement status"); });
        ASSERT_EQ(breaches.size(), 1) << describe(breaches).toStdString();
        EXPECT_EQ(breaches[0].kind, f.kind);
        EXPECT_EQ(breaches[0].table, f.table);
        EXPECT_EQ(breaches[0].key, f.key);
        EXPECT_TRUE(breaches[0].detail.contains(f.detail)) << breaches[0].text().toStdString();
        tx.rollback();
    }
    EXPECT_TRUE(PracticeCheck::breaches(db()).isEmpty());
}

// A charge changed on its own shows in its amounts paid, in its patient's stored balances, in the
// status and the stored remainder of a statement it is on, and in nothing else; every breach is
// reported, not the first only.
TEST_P(PracticeCheckTest, ReportsEveryBreachNotOnlyTheFirst)
{
    Transaction tx(db());
    const std::int64_t changed = TcpQuery::exec(
        db(), QStringLiteral("UPDATE KVTRN SET [Guarantor Amount Paid] = [Guarantor Amount Paid] - 1 WHERE [Transaction Type] = 'A'"));
    ASSERT_GT(changed, 1);
    std::int64_t paid = 0;
    for (const Breach& b : PracticeCheck::breaches(db())) {
        EXPECT_TRUE(b.kind == LedgerInvariants::PaidAmounts || b.kind == LedgerInvariants::PatientBalance
                    || b.kind == QLatin1String("statement status") || b.kind == QLatin1String("statement remainder"))
            << b.text().toStdString();
        paid += b.kind == LedgerInvariants::PaidAmounts;
    }
    EXPECT_EQ(paid, changed);
}

TM_ENGINE_TEST_SUITE(PracticeCheckTest);
