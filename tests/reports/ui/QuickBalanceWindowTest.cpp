// "Quick Balance" (F11) as the main window opens it: a guarantor's patients with what each owes,
// the switch from a patient to the guarantor, and printing: the run for one chart over the list's
// patients, then the open statements without billing them.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "QtShellUi.h"
#include "TMainForm.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TformQuickBalance.h"
#include "TutorialData.h"
#include "TutorialPractice.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

namespace {

class QuickBalanceWindowTest : public ShellTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
};

TEST_P(QuickBalanceWindowTest, F11ShowsTheGuarantorsPatientsAndPrintsOpenStatementsUnbilled)
{
    registerBalanceWindows();
    TutorialPractice::setGenerator(&installTutorialData);
    auto session = tutorialPractice();
    ASSERT_NE(session, nullptr);
    Connection& db = session->connection();
    // The guarantor of the most cases, and a patient of one of them who is not a guarantor.
    const QString guarantor = TcpQuery::scalar(db, QStringLiteral("SELECT [Guarantor] FROM KVCAS WHERE [Guarantor] IS NOT NULL "
                                                                  "GROUP BY [Guarantor] ORDER BY COUNT(*) DESC, [Guarantor] LIMIT 1"))
                                  .toString().trimmed();
    ASSERT_FALSE(guarantor.isEmpty());
    const QString dependent = TcpQuery::scalar(db, QStringLiteral("SELECT [Chart Number] FROM KVCAS WHERE [Guarantor] = ? AND "
                                                                  "[Chart Number] NOT IN (SELECT [Guarantor] FROM KVCAS WHERE "
                                                                  "[Guarantor] IS NOT NULL) ORDER BY [Chart Number] LIMIT 1"),
                                               {guarantor})
                                  .toString().trimmed();

    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1200, 800);
    main.show();
    QAction* command = main.action(QStringLiteral("QuickBalance"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::Key_F11));
    command->trigger();
    QMdiSubWindow* sub = main.workspace()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* window = qobject_cast<TformQuickBalance*>(sub->widget());
    ASSERT_NE(window, nullptr);

    // A patient's chart switches to the guarantor; the grid and the total are the balance's.
    window->showChart(dependent.isEmpty() ? guarantor : dependent.toLower());
    EXPECT_EQ(window->chartEdit()->text(), guarantor);
    const Balances::QuickBalance expected =
        Balances::guarantorQuickBalance(db, guarantor, session->options().flag(QStringLiteral("Enforce Accept Assignment")));
    ASSERT_EQ(window->grid()->rowCount(), expected.lines.size());
    for (int r = 0; r < expected.lines.size(); ++r) {
        const QStringList cells = expected.lines[r].text().split(u'\t');
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(window->grid()->item(r, c)->text(), cells[c]);
    }
    EXPECT_EQ(window->totalLabel()->text(), expected.totalText());
    EXPECT_FALSE(window->messageLabel()->isVisible());
    saveShot(*sub, QStringLiteral("TformQuickBalance"));

    // Printing warns first; with nothing to put on a statement and no open statement it says so.
    std::optional<Report::Document> shown;
    window->showDocument = [&](Report::Document d) { shown = std::move(d); };
    const QString ofTheList = QStringLiteral("[Chart Number] IN (SELECT [Chart Number] FROM KVCAS WHERE [Guarantor] = ?)");
    TcpQuery::exec(db, QStringLiteral("DELETE FROM KVSTA WHERE [Chart Number] = ?"), {guarantor});
    TcpQuery::exec(db, QStringLiteral("UPDATE KVTRN SET [Statement Number] = 999999 WHERE ") + ofTheList, {guarantor});
    boxes.expectConfirm(TformQuickBalance::PrintWarningId, Balances::QuickBalance::PrintWarning, MessageBoxes::Ok);
    boxes.expectInform(TformQuickBalance::NoStatementsMessage);
    window->print();
    boxes.verify();
    EXPECT_FALSE(shown.has_value());

    // A guarantor who owes: what the patients owe and no statement holds goes on the guarantor's
    // statement through the run for one chart; the statements are shown, and stay unbilled.
    QString owing;
    for (const RowData& g : RowQueries::selectRows(db, QStringLiteral("SELECT DISTINCT [Guarantor] FROM KVCAS WHERE [Guarantor] IS NOT NULL "
                                                                      "ORDER BY [Guarantor]")))
        if (owing.isEmpty()
            && Balances::guarantorQuickBalance(db, g.text(QStringLiteral("Guarantor")).trimmed(), false).total.value_or(Currency()) > Currency())
            owing = g.text(QStringLiteral("Guarantor")).trimmed();
    EXPECT_FALSE(owing.isEmpty());
    window->showChart(owing);
    TcpQuery::exec(db, QStringLiteral("DELETE FROM KVSTA WHERE [Chart Number] = ?"), {owing});
    TcpQuery::exec(db, QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0 WHERE ") + ofTheList, {owing});
    boxes.expectConfirm(TformQuickBalance::PrintWarningId, Balances::QuickBalance::PrintWarning, MessageBoxes::Ok);
    window->print();
    boxes.verify();
    EXPECT_TRUE(shown.has_value() && !shown->blocks.isEmpty());
    EXPECT_GT(TcpQuery::scalar(db, QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Chart Number] = ? AND [Statement Type] = 'R'"), {owing})
                  .toInt(),
              0);
    // Printed again: nothing new to bill, the same statements, their billing figures untouched.
    auto statements = [&] {
        QStringList rows;
        for (const RowData& r : RowQueries::selectRows(db, QStringLiteral("SELECT * FROM KVSTA WHERE [Chart Number] = ? ORDER BY [Statement Number]"),
                                                       {owing}))
            rows << QStringList{r.text(QStringLiteral("Statement Number")), r.text(QStringLiteral("Submission Count")),
                                r.text(QStringLiteral("Last Billing Date")), r.text(QStringLiteral("Status"))}
                        .join(u'|');
        return rows;
    };
    const QStringList made = statements();
    shown.reset();
    boxes.expectConfirm(TformQuickBalance::PrintWarningId, Balances::QuickBalance::PrintWarning, MessageBoxes::Ok);
    window->print();
    boxes.verify();
    EXPECT_TRUE(shown.has_value());
    EXPECT_EQ(statements(), made);

    // A chart nobody has: the message instead of a list, no total, nothing to print.
    window->showChart(QStringLiteral("NOSUCH99"));
    EXPECT_TRUE(window->messageLabel()->isVisibleTo(window));
    EXPECT_EQ(window->grid()->rowCount(), 0);
    EXPECT_TRUE(window->totalLabel()->text().isEmpty());
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, QuickBalanceWindowTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
