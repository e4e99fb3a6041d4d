#pragma once

#include "StatementManagement.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class Session;

// "Change Statement Status/Billing Method": the pairs of status and billing method and the scope
// (the selected statements or a batch). OK stays in the dialog until both pairs are whole.
class TformChangeStatementStatus final : public QDialog
{
    Q_OBJECT
public:
    TformChangeStatementStatus(Session& session, std::int64_t currentBatch, QWidget* parent = nullptr);

    StatementManagement::StatusChange change() const;
    void btnOkClick();

    QRadioButton* rbSelected;
    QRadioButton* rbBatch;
    QLineEdit* edBatch;
    QButtonGroup* statusFrom;
    QButtonGroup* statusTo;
    QButtonGroup* methodFrom;
    QButtonGroup* methodTo;

private:
    Session& m_session;
};
