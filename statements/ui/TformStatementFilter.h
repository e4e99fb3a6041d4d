#pragma once

#include "StatementList.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// "List Only Statements That Match": the conditions of Statement Management's list.
class TformStatementFilter final : public QDialog
{
    Q_OBJECT
public:
    TformStatementFilter(const StatementFilter& filter, QWidget* parent = nullptr);

    StatementFilter filter() const;
    // "&Defaults": every condition cleared.
    void clear();

    QLineEdit* lucChart;
    QLineEdit* edCreated;
    QButtonGroup* rgMethod;
    QButtonGroup* rgStatus;
    QCheckBox* ckExcludeDone;
    QLineEdit* edBatch;
    QLineEdit* edBillingDate;
    QComboBox* cbCountOperator;
    QLineEdit* edSubmissionCount;

private:
    void load(const StatementFilter& filter);
};
