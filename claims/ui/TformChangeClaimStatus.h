#pragma once

#include "ClaimStatusChange.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class Session;

// "Change Claim Status/Billing Method": what to change and on which claims. No choice is made in
// the radio groups when it opens, except the carrier (All); OK refuses a change without a 'from' or
// a 'to'.
class TformChangeClaimStatus final : public QDialog
{
    Q_OBJECT
public:
    TformChangeClaimStatus(Session& session, std::int64_t currentBatch, QWidget* parent = nullptr);

    // The change as chosen; the selected claims are the caller's.
    ClaimStatusChange change() const;
    void btnOkClick();

    QRadioButton* rbBatch;
    QRadioButton* rbSelected;
    QLineEdit* edBatch;
    QButtonGroup* statusFrom;   // ids 0..7 the statuses, 8 "Any status type"
    QButtonGroup* statusTo;     // ids 0..7
    QButtonGroup* carrier;      // ids 1..3, 0 All
    QButtonGroup* methodFrom;   // 0 Paper, 1 Electronic
    QButtonGroup* methodTo;

private:
    Session& m_session;
};
