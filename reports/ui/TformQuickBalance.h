#pragma once

#include "Balances.h"
#include "ReportDocument.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Session;

// "Quick Balance" (F11): what each patient of a guarantor's cases owes now, and the guarantor's
// remainder total. Typing a patient's chart switches to that patient's guarantor. Print runs the
// guarantor's statement run for one chart, then shows the open statements without billing them.
class TformQuickBalance : public QWidget
{
    Q_OBJECT
public:
    inline static const QString Title = QStringLiteral("Quick Balance");
    inline static const QString WarningSetting = QStringLiteral("ShowQuickSTMWarningBalance");
    inline static const QString NoStatementsMessage = QStringLiteral("There are no open statements for this guarantor.");
    // The id under which "Don't show this message again" is remembered for the printing warning.
    static constexpr int PrintWarningId = 3801;

    TformQuickBalance(Session& session, const QString& chart, QWidget* parent = nullptr);

    // Shows the balance of the chart typed (or of its guarantor).
    void showChart(const QString& chart);
    const Balances::QuickBalance& balance() const { return m_balance; }
    QLineEdit* chartEdit() const { return m_chart; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* messageLabel() const { return m_message; }

    // "&Print": the warning (unless turned off), the statement run for the guarantor, then the
    // guarantor's open statements.
    void print();
    // Where the statements go: a preview in the workspace in the program; tests keep the document.
    std::function<void(Report::Document)> showDocument;

private:
    void lookup();

    Session& m_session;
    Balances::QuickBalance m_balance;
    QLineEdit* m_chart = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_print = nullptr;
};

class TFormTransactionEntry;
class TMainForm;

// Registers the Quick Balance command's window with the main window, and the Estimated Balances
// window that transaction entry opens.
void registerBalanceWindows();
void registerEstimatedBalancesWindow();
// The transaction entry window in front, whose chart and case the windows it opens are for.
TFormTransactionEntry* activeTransactionEntry(TMainForm& main);
