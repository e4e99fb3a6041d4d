#pragma once

#include "StatementPrint.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class Session;

// "Print/Send Statements" (or "Print Statement for <chart>"): paper or electronic, the electronic
// format, and the two check boxes, all kept per user; the practice's folder for electronic files
// is shown.
class TformStatementPrint final : public QDialog
{
    Q_OBJECT
public:
    TformStatementPrint(Session& session, const QString& chart = {}, QWidget* parent = nullptr);

    bool electronic() const;
    StatementPrint::SendOptions options() const;
    void btnOkClick();

    QRadioButton* rbPaper;
    QRadioButton* rbElectronic;
    QGroupBox* gbElectronic;
    QButtonGroup* rgFormat;
    QLineEdit* edFolder;
    QCheckBox* ckExcludePaid;
    QCheckBox* ckUpdate;

private:
    Session& m_session;
};
