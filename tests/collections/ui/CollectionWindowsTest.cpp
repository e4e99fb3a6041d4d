// The collections' windows, offscreen, on each engine: Billing Charges refuses on the faulty field
// and runs; the write-off window presets its fields, asks about stale balances, lists, refuses a
// sort it cannot do and writes off; the options dialog follows its cutoff box and remembers its
// choices. With TOLLMARK_SHOTS set, pictures go to that folder.

#include "CollectionsFixture.h"
#include "GuiApplication.h"
#include "PracticeOptions.h"
#include "SmallBalanceWriteOff.h"
#include "TformBillChrg.h"
#include "TformSBWOpt.h"
#include "TformSBWriteOff.h"
#include "TcpQuery.h"
#include "TformHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Fixture for the collection windows. The GUI application is created once per suite. Each test
// starts with a FIN finance-charge code, an SBWO write-off code, and practice options that name
// SBWO with a small-balance amount of 500 cents.
class CollectionWindowsTest : public CollectionsTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
    void SetUp() override
    {
        CollectionsTest::SetUp();
        // If the base SetUp skipped the test, stop before any code or option is written.
        if (IsSkipped())
            return;
        addCode(QStringLiteral("FIN"), {{"Type", "H"}, {"Description", "Finance charge"}});
        addCode(QStringLiteral("SBWO"), {{"Type", "S"}, {"Description", "Small balance write-off"}});
        // The 500 cents appear as 5.00 in the write-off window's amount box, and SBWO becomes its
        // preset code.
        session->setOptions(PracticeOptions({{QStringLiteral("Patient_Small_Balance_Write-off_Code"), QStringLiteral("SBWO")},
                                             {QStringLiteral("Patient_Small_Balance_Amount"), Currency::fromCents(500)},
                                             {QStringLiteral("Calculate_Patient_Remainder"), std::int64_t(1)}}));
    }
    // Counts transactions posted with the FIN code, which is how these tests see whether Billing
    // Charges wrote anything.
    std::int64_t finCount()
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Procedure Code] = 'FIN'")).toInt();
    }
};

TEST_P(CollectionWindowsTest, BillingChargesRefusesOnTheFieldAndRuns)
{
    const std::int64_t caseNumber = addAccount(QStringLiteral("SMIJO000"));
    addOwedCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, QDate(2026, 10, 1));
    storeBalances(QStringLiteral("SMIJO000"));

    TformBillChrg dialog(*session, work.path());
    dialog.show();
    EXPECT_EQ(dialog.edCreationDate->text(), QStringLiteral("12/12/2026"));
    dialog.cbDays->setCurrentText(QStringLiteral("30"));
    dialog.lucProcedure->setText(QStringLiteral("FIN"));
    // With no rate entered, Start raises NoRate, moves focus to edPercent and posts no FIN
    // transaction.
    boxes.expectError(BillingCharges::NoRate);
    dialog.btnStart->click();
    boxes.verify();
    EXPECT_EQ(dialog.focusWidget(), dialog.edPercent);
    EXPECT_EQ(finCount(), 0);

    // With 1.5 percent and a 1.00 minimum on the single 40.00 charge, Start posts one finance
    // charge, the completion message reports 1, and the dialog accepts.
    dialog.edPercent->setText(QStringLiteral("1.5"));
    dialog.edMinCharge->setText(QStringLiteral("1.00"));
    saveShot(dialog, QStringLiteral("TformBillChrg"));
    boxes.expectInform(BillingCharges::completeMessage(1));
    dialog.btnStart->click();
    boxes.verify();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(finCount(), 1);
}

TEST_P(CollectionWindowsTest, WriteOffListsAndWritesOff)
{
    // Each chart gets an account, a statement and a 3.00 charge tied to that statement. The charge
    // is below the 5.00 amount, so both charts qualify for the write-off list.
    for (const char* chart : {"AAA", "BBB"}) {
        const QString c = QString::fromLatin1(chart);
        const std::int64_t caseNumber = addAccount(c);
        const std::int64_t st = insert(QStringLiteral("KVSTA"), row({{"Chart Number", c}, {"Status", "2"}, {"Statement Type", "S"},
                                                                      {"Submission Count", 1}}));
        addOwedCharge(c, caseNumber, 3.0, QDate(2026, 10, 1), {{"Statement Number", st}});
        storeBalances(c);
    }
    TformSBWriteOff window(*session, QStringLiteral("Test Practice"), {});
    window.show();
    EXPECT_EQ(window.lucWriteoffCode->text(), QStringLiteral("SBWO"));
    EXPECT_EQ(window.edAmount->text(), QStringLiteral("5.00"));

    // Never recalculated on this workstation: asked, and recalculated.
    boxes.expectAsk(SmallBalanceWriteOff::StaleQuestion, MessageBoxes::Ok);
    EXPECT_TRUE(window.btnApplyClick());
    boxes.verify();
    // Rows come sorted by chart, so AAA is first; column 3 holds the balance, 3.00.
    ASSERT_EQ(window.gridWOList->rowCount(), 2);
    EXPECT_EQ(window.gridWOList->item(0, 0)->text(), QStringLiteral("AAA"));
    EXPECT_EQ(window.gridWOList->item(0, 3)->text(), QStringLiteral("3.00"));

    // Column 4 cannot be sorted: the window informs NoSortMessage and leaves the order alone.
    boxes.expectInform(SmallBalanceWriteOff::NoSortMessage);
    window.headerClick(4);
    boxes.verify();
    window.headerClick(0);   // the list is by chart already: the same title again turns it round
    EXPECT_EQ(window.gridWOList->item(0, 0)->text(), QStringLiteral("BBB"));

    // Choosing Delinquent when no payment plans exist informs NoPlansMessage and puts the choice
    // back on All.
    boxes.expectInform(SmallBalanceWriteOff::NoPlansMessage);
    window.rbDelinquent->setChecked(true);
    boxes.verify();
    EXPECT_TRUE(window.rbAll->isChecked());

    // After the reversal, row 0 is BBB, so only BBB is written off. The grid is emptied
    // afterwards, and AAA gets no SBWO transaction.
    window.gridWOList->selectRow(0);
    EXPECT_EQ(window.lblSelected->text(), QStringLiteral("Selected Count: 1"));
    saveShot(window, QStringLiteral("TformSBWriteOff"));
    window.btnWriteOffClick();
    EXPECT_EQ(window.gridWOList->rowCount(), 0);
    EXPECT_EQ(rowsWithCode(QStringLiteral("BBB"), QStringLiteral("SBWO")).size(), 1);
    EXPECT_TRUE(rowsWithCode(QStringLiteral("AAA"), QStringLiteral("SBWO")).isEmpty());

    // Recalculated today: a later cutoff asks no more.
    window.edCutoff->setText(QStringLiteral("12/31/2026"));
    EXPECT_TRUE(window.btnApplyClick());
    // Only AAA is listed again, since BBB no longer qualifies after its write-off.
    EXPECT_EQ(window.gridWOList->rowCount(), 1);
}

TEST_P(CollectionWindowsTest, OptionsFollowTheCutoffBoxAndAreRemembered)
{
    const QDate cutoff(2026, 11, 30);
    {
        TformSBWOpt dialog(*session, cutoff);
        dialog.show();
        // A From date later than the To date is refused with both dates in the message, and the
        // dialog is not accepted.
        dialog.edFrom->setText(QStringLiteral("06/30/2026"));
        dialog.edTo->setText(QStringLiteral("01/01/2026"));
        boxes.expectError(SmallBalanceWriteOff::reversedRangeMessage(QDate(2026, 6, 30), QDate(2026, 1, 1)));
        dialog.btnOkClick();
        boxes.verify();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Ticking the cutoff box disables and clears From and fills To with the cutoff passed to
        // the constructor, 11/30/2026.
        dialog.ckUseCutoff->setChecked(true);
        EXPECT_FALSE(dialog.edFrom->isEnabled());
        EXPECT_TRUE(dialog.edFrom->text().isEmpty());
        EXPECT_EQ(dialog.edTo->text(), QStringLiteral("11/30/2026"));
        dialog.ckApplied->setChecked(true);
        saveShot(dialog, QStringLiteral("TformSBWOpt"));
        dialog.btnOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The cutoff gives the date part, and ticking Applied adds the Payments <> 0 part, joined
        // with "and".
        EXPECT_EQ(dialog.options().filterText(cutoff), QStringLiteral("(Date From <= '11/30/2026') and (Payments <> 0)"));
    }
    // A new dialog restores both ticked boxes, so OK stored the choices.
    TformSBWOpt again(*session, cutoff);
    EXPECT_TRUE(again.ckUseCutoff->isChecked());
    EXPECT_TRUE(again.ckApplied->isChecked());
}

// A plain test with no engine: each window's name becomes its anchor on the keys page.
TEST(CollectionWindowsHelp, F1OpensEachWindowsPage)
{
    for (const char* window : {"TformBillChrg", "TformSBWriteOff"})
        EXPECT_EQ(TformHelp::pageFor(QString::fromLatin1(window)), QStringLiteral("keys.html#") + QString::fromLatin1(window));
}

// Runs each TEST_P above once for every engine the suite macro supplies.
TM_ENGINE_TEST_SUITE(CollectionWindowsTest);

} // namespace
