#pragma once

#include "ClaimCreation.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QRadioButton;
class Session;

// "Create Claims": the criteria of a creation run. Create checks them in the program's order and
// stays open with the focus on the faulty field; the provider radio is kept per workstation.
class TformCreateClaims final : public QDialog
{
    Q_OBJECT
public:
    explicit TformCreateClaims(Session& session, QWidget* parent = nullptr);

    // The criteria as typed (dates that do not read as dates are empty).
    ClaimCriteria criteria() const;
    // Runs the dialog; nullopt for Cancel.
    std::optional<ClaimCriteria> ask();

    QLineEdit* edBegDate;
    QLineEdit* edEndDate;
    QLineEdit* lucBegChart;
    QLineEdit* lucEndChart;
    QLineEdit* edInsCarrier;
    QLineEdit* edBillCode;
    QLineEdit* edCaseIndicator;
    QLineEdit* edTransLocation;
    QRadioButton* rbAssigned;
    QRadioButton* rbAttending;
    QLineEdit* edProvider;
    QLineEdit* edAmount;

    void btnCreateClick();

private:
    Session& m_session;
};
