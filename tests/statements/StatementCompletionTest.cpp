/*
 * Checks that a statement's status follows the balance of the charges bound to it: a zero balance
 * marks it Done ("4"), and a non-zero one reopens a Done statement as Sent ("2") if it has a
 * billing date, or as Ready to Send ("1") if not. SetUp gives every test one patient and case;
 * statement() builds a statement whose bound charges owe a chosen amount, and check() or
 * afterChargeChanged() then applies the rule, showing its message through scripted boxes when
 * asked.
 */
#include "PostingFixture.h"
#include "ScriptedMessageBoxes.h"
#include "StatementCompletion.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using namespace StatementCompletion;

class StatementCompletionTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // Stops when the base fixture skipped the test, before anything is written.
        if (IsSkipped())
            return;
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        caseNumber = addCase(chart);
    }

    // A statement with two charges bound to it that still owe `owed` together.
    std::int64_t statement(const char* status, bool billed, double owed)
    {
        RowData s = row({{"Chart Number", chart}, {"Status", status}, {"Statement Type", "S"}});
        if (billed)
            s.set(QStringLiteral("Last Billing Date"), QDate(2026, 11, 1));
        const std::int64_t n = insert(QStringLiteral("KVSTA"), s);
        // The first charge is fully paid, 100 - 100 = 0; the second owes 60 - 50 + (owed - 10) =
        // owed, e.g. owed 12.5 gives an adjustment of 2.5.
        addCharge(chart, caseNumber, 100.0, {{"Statement Number", n}, {"Guarantor Amount Paid", -100.0}});
        addCharge(chart, caseNumber, 60.0,
                  {{"Statement Number", n}, {"Insurance 1 Amount Paid", -50.0}, {"Adjustment Amount", owed - 10.0}});
        // This charge is on no statement, so its 999 must never reach the statement's balance.
        addCharge(chart, caseNumber, 999.0);   // on no statement
        return n;
    }

    QString status(std::int64_t n)
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT [Status] FROM KVSTA WHERE [Statement Number] = ?"), {n})
            .toString()
            .trimmed();
    }

    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;
};

TEST_P(StatementCompletionTest, StatusFollowsTheBalanceWithItsMessages)
{
    struct Case {
        const char* what;
        const char* before;
        bool billed;
        double owed;
        const char* after;
        const char* message;   // %1: statement number
    };
    // A credit also counts as not paid off: -3.0 reopens the statement as Ready to Send. A
    // statement already in the matching status shows nothing and reports no change.
    const Case cases[] = {
        {"paid off", "2", true, 0.0, "4", "Statement number:  %1 has been marked \"done\" on 12/12/2026."},
        {"paid off, never sent", "1", false, 0.0, "4", "Statement number:  %1 has been marked \"done\" on 12/12/2026."},
        {"reopened after billing", "4", true, 12.5, "2", "Statement Number %1 Done status has been changed to Sent."},
        {"reopened before billing", "4", false, -3.0, "1",
         "Statement Number %1 Done status has been changed to Ready to Send."},
        {"still owing", "2", true, 12.5, "2", nullptr},
        {"still done", "4", true, 0.0, "4", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::int64_t n = statement(k.before, k.billed, k.owed);
        ScriptedMessageBoxes boxes;
        // %1 takes the statement number the database assigned.
        const QString message = k.message ? QString::fromUtf8(k.message).arg(n) : QString();
        if (k.message)
            boxes.expectInform(message);
        // true lets the message be shown; the result carries the message either way.
        const Result r = check(db(), n, true, boxes, clock.today());
        boxes.verify();
        EXPECT_EQ(status(n), QString::fromLatin1(k.after));
        EXPECT_EQ(r.changed, k.message != nullptr);
        EXPECT_EQ(r.message, message);
    }
}

TEST_P(StatementCompletionTest, QuietCheckAndUnknownStatements)
{
    const std::int64_t n = statement("2", true, 0.0);
    ScriptedMessageBoxes boxes;   // expects nothing
    // With showing turned off no box may appear, yet the status is written and the result still
    // carries the done message.
    const Result r = check(db(), n, false, boxes, clock.today());
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.newStatus, QStringLiteral("4"));
    EXPECT_EQ(r.message, doneMessage(n, clock.today()));
    EXPECT_EQ(status(n), QStringLiteral("4"));

    // An unknown number and 0 both change nothing.
    EXPECT_FALSE(check(db(), 9999, true, boxes, clock.today()).changed);
    EXPECT_FALSE(check(db(), 0, true, boxes, clock.today()).changed);

    // After a saved change to a charge on the statement the user is told.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Amount] = 150 WHERE [Statement Number] = ? AND [Amount] = 100"),
                   {n});
    boxes.expectInform(reopenedMessage(n, true));
    EXPECT_TRUE(afterChargeChanged(db(), n, boxes, clock.today()).changed);
    boxes.verify();
    EXPECT_EQ(status(n), QStringLiteral("2"));
}

TM_ENGINE_TEST_SUITE(StatementCompletionTest);

} // namespace
