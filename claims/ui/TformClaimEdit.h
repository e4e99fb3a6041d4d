#pragma once

#include "ClaimEdit.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class Session;

// "Claim: n": the claim's three payer positions on the pages Carrier 1..3, its transactions with
// Add, Split and Remove, and its comment. The window only binds; ClaimEdit holds the rules. Closing
// it, saved or not, brings the claim's amount up to date.
class TformClaimEdit final : public QDialog
{
    Q_OBJECT
public:
    TformClaimEdit(Session& session, ClaimEdit edit, QWidget* parent = nullptr);

    ClaimEdit& edit() { return m_edit; }

    void btnSaveClick();
    void btnAddClick();
    void btnSplitClick();
    void btnRemoveClick();
    // F7: the patient's ledger.
    void showLedger();
    // Ctrl+T in the comment.
    void stamp();
    void done(int result) override;

    // Picks among the candidates with TformAddTransactions; a test may replace it (nullopt: cancelled).
    std::function<std::optional<QList<std::int64_t>>(const QList<RowData>& candidates)> pickTransactions;

    QTabWidget* pages;
    std::array<QComboBox*, 3> lucCarrier{}, lucReceiver{};
    std::array<QButtonGroup*, 3> rgStatus{}, rgMethod{};
    std::array<QLineEdit*, 3> edBillingDate{};
    QLineEdit* edFrequencyType;
    QTableWidget* grdTransactions;
    QPlainTextEdit* memComment;

private:
    QWidget* carrierPage(int position);
    void loadPayer(int position);
    void loadTransactions();

    Session& m_session;
    ClaimEdit m_edit;
};
