#pragma once

#include "RowData.h"

#include <QDialog>
#include <QList>
#include <cstdint>

class ClaimEdit;
class QTableWidget;

// "Add Transactions": the charges that may join the claim, several at a time. Add refuses an empty
// selection and asks before it closes; the claim edit then puts the chosen ones on the claim.
class TformAddTransactions final : public QDialog
{
    Q_OBJECT
public:
    TformAddTransactions(ClaimEdit& edit, const QList<RowData>& candidates, QWidget* parent = nullptr);

    void btnAddClick();
    QList<std::int64_t> selectedEntries() const;

    QTableWidget* grdCandidates;

private:
    ClaimEdit& m_edit;
};
