#pragma once

#include "StatementEdit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class Session;

// "Edit Statement: n": the statement's fields on "&General", its charges on "&Transactions" with
// Add, Split and Remove. The window only binds; StatementEdit holds the rules.
class TformStatementEdit final : public QDialog
{
    Q_OBJECT
public:
    TformStatementEdit(Session& session, StatementEdit edit, QWidget* parent = nullptr);

    void btnSaveClick();
    void btnAddClick();
    void btnSplitClick();
    void btnRemoveClick();
    // The entry numbers of the selected charges.
    QList<std::int64_t> selectedEntries() const;

    // Picks among the candidates ("Select Statement Transactions"); the test replaces it.
    std::function<QList<std::int64_t>(const QList<RowData>& candidates)> pickTransactions;

    QTabWidget* pages;
    QComboBox* cbStatus;
    QComboBox* cbMethod;
    QLineEdit* edBillingDate;
    QLineEdit* edBatch;
    QLineEdit* edSubmissionCount;
    QLineEdit* edInitialBillingDate;
    QTableWidget* grdTransactions;

private:
    void loadGeneral();
    void loadTransactions();
    QList<std::int64_t> choose(const QList<RowData>& candidates);

    Session& m_session;
    StatementEdit m_edit;
    QLabel* m_header;
};
