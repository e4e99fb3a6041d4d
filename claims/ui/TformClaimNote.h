#pragma once

#include "ClaimNote.h"

#include <QDialog>

class QPlainTextEdit;
class Session;

// The claim's comment: OK saves it, Cancel leaves it; Ctrl+T stamps the date and the user.
class TformClaimNote final : public QDialog
{
    Q_OBJECT
public:
    TformClaimNote(Session& session, ClaimNote note, QWidget* parent = nullptr);

    QPlainTextEdit* memComment;
    void btnOkClick();
    void stamp();

private:
    Session& m_session;
    ClaimNote m_note;
};
