#pragma once

#include "BillingCharges.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// "Billing Charges": the criteria of a billing-charge run. Start runs the checks in order (the
// focus goes to the faulty field), the questions, and the run with its progress; the window
// closes once a run has been made.
class TformBillChrg final : public QDialog
{
    Q_OBJECT
public:
    // logFolder: the practice's data folder, where the run's log is kept.
    TformBillChrg(Session& session, QString logFolder, QWidget* parent = nullptr);

    BillingCharges::Criteria criteria() const;
    const BillingCharges::Outcome& lastOutcome() const { return m_outcome; }

    QLineEdit* lucChartFrom;
    QLineEdit* lucChartTo;
    QLineEdit* edBillCodeFrom;
    QLineEdit* edBillCodeTo;
    QLineEdit* edCaseIndicator;
    QLineEdit* edCreationDate;
    QComboBox* cbDays;
    QLineEdit* edMinBalance;
    QLineEdit* edMinCharge;
    QLineEdit* edMaxCharge;
    QLineEdit* edPercent;
    QLineEdit* lucProcedure;
    QCheckBox* ckExclude;
    QPushButton* btnStart;
    QPushButton* btnCancel;

    void btnStartClick();

private:
    QWidget* fieldOf(BillingCharges::Field field) const;

    Session& m_session;
    QString m_logFolder;
    BillingCharges::Outcome m_outcome;
};
