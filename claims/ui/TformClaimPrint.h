#pragma once

#include "ClaimPrintSend.h"

#include <QDialog>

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
};

// The claims a run held back, one per line with its reason; the text can be copied or saved.
class TformHeldBackClaims final : public QDialog
{
    Q_OBJECT
public:
    TformHeldBackClaims(const QList<HeldBackClaim>& claims, QWidget* parent = nullptr);
    QPlainTextEdit* text;
};

// Runs a billing choice with its progress window and shows the outcome as "Print/Send Claims"
// does: the summary (or the failure), a receiver program that could not start, the claims held
// back. Paper forms go to PDF in the choice's folder.
ClaimBillingResult runClaimPrintSend(Session& session, ClaimPrintSend& logic, const ClaimPrintSend::Choice& choice,
                                     QWidget* parent);
