/*
 * Dialog that lists candidate charges and lets several be chosen. Add hands the selected entry
 * numbers to ClaimEdit::confirmAdd and closes only when that answers true; Cancel rejects.
 */
#include "TformAddTransactions.h"

#include "ClaimEdit.h"
#include "ClaimTransactionGrid.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformAddTransactions::TformAddTransactions(ClaimEdit& edit, const QList<RowData>& candidates, QWidget* parent)
    : QDialog(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("TformAddTransactions"));
    setWindowTitle(QStringLiteral("Add Transactions"));
    auto* layout = new QVBoxLayout(this);
    grdCandidates = ClaimTransactionGrid::make(this, "grdCandidates");
    // false leaves out the Ins 1..3 Resp columns.
    ClaimTransactionGrid::fill(grdCandidates, candidates, false);
    layout->addWidget(grdCandidates, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("btnAdd"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(add, &QPushButton::clicked, this, &TformAddTransactions::btnAddClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 320);
}

// Entry numbers in grid row order.
QList<std::int64_t> TformAddTransactions::selectedEntries() const { return ClaimTransactionGrid::selected(grdCandidates); }

void TformAddTransactions::btnAddClick()
{
    // Nothing chosen keeps the dialog open; No to the question too.
    if (m_edit.confirmAdd(selectedEntries()))
        accept();
}
