#pragma once

#include "ClaimPrintSend.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class Session;

// "Print/Send Claims": the billing method, the payer, the receiver for electronic claims, the form
// for paper ones and the folder the output goes to. OK refuses what cannot run with its message.
class TformClaimPrint final : public QDialog
{
    Q_OBJECT
public:
    TformClaimPrint(Session& session, ClaimPrintSend& logic, QWidget* parent = nullptr);

    ClaimPrintSend::Choice choice() const;
    // For a reprint: paper forms only, the payer position chosen with the form.
    void paperOnly();
    // For the estimate claims: paper forms only, the caption kept; the choice carries the flag.
    void estimatesOnly();
    void btnOkClick();

    QButtonGroup* method;      // ids: 0 Paper, 1 Electronic, 2 Claims Manager
    QComboBox* cbPosition;     // Primary, Secondary, Tertiary
    QComboBox* cbReceiver;     // receiver codes as item data
    QRadioButton* rbFullForm;
    QRadioButton* rbDataOnly;
    QLineEdit* edFolder;

private:
    void enableParts();
    Session& m_session;
    ClaimPrintSend& m_logic;
    bool m_estimates = false;
};

// The claims a run held back, one per line with its reason; the text can be copied or saved.
class TformHeldBackClaims final : public QDialog
{
    Q_OBJECT
public:
    TformHeldBackClaims(const QList<HeldBackClaim>& claims, QWidget* parent = nullptr);
    QPlainTextEdit* text;
};

// Runs the chosen output with progress over `parent` and shows what came of it: the summary or the
// failure, the receiver program's error, the claims held back. `save` writes paper forms (a PDF
// file by default; a printer's painting when the choice goes to a printer).
ClaimBillingResult billClaims(Session& session, QWidget* parent, ClaimPrintSend& logic, const ClaimPrintSend::Choice& choice,
                              ClaimForm::Output::Save save = {});

// The chosen output of Print/Send or Reprint. Paper: the forms of the claims it would bill in the
// report preview (the claims held back listed beside it); the preview's Print, through the print
// dialog, or Save as PDF bills exactly those claims as their pages go out, and a preview closed
// without either bills nothing. Electronic: billed at once. `billed` runs after a billing.
// Answers the preview window, or nullptr when none opened.
QWidget* outputClaims(Session& session, QWidget* parent, const ClaimPrintSend& logic, const ClaimPrintSend::Choice& choice,
                      std::function<void()> billed = {});

// "Pri&nt Claim" of transaction entry: the creation run restricted to `chart` (its unbilled charges
// with a carrier responsible), then the Print/Send dialog for exactly the claims it made.
void printClaimsForChart(Session& session, QWidget* parent, const QString& chart);

