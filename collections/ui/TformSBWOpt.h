#pragma once

#include "SmallBalanceWriteOff.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class Session;

// "Charge Write-off Options": which charges of a guarantor the write-off takes. The choices are
// remembered per user under "Defaults\Small Balance Writeoff".
class TformSBWOpt final : public QDialog
{
    Q_OBJECT
public:
    TformSBWOpt(Session& session, const QDate& cutoff, QWidget* parent = nullptr);

    SmallBalanceWriteOff::ChargeOptions options() const;
    // Runs the dialog; nullopt for Cancel.
    std::optional<SmallBalanceWriteOff::ChargeOptions> ask();

    static QString settingsKey(const QString& user);

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QCheckBox* ckApplied;
    QCheckBox* ckUseCutoff;

    void btnOkClick();

private:
    void useCutoffChanged();

    Session& m_session;
    QDate m_cutoff;
};
