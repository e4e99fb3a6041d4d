#pragma once

#include "SmallBalanceWriteOff.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class Session;

// "Small Balance Write-off": the criteria, the preview list (one row per statement), and Write off
// for all or the selected rows, with the optional report. One window at a time (the workspace
// brings an open one forward).
class TformSBWriteOff final : public QWidget
{
    Q_OBJECT
public:
    // practice: the practice's name, under which this workstation remembers when the remainder
    // balances were last recalculated. openWindow shows the report preview in the workspace.
    TformSBWriteOff(Session& session, QString practice, std::function<void(QWidget*)> openWindow, QWidget* parent = nullptr);

    SmallBalanceWriteOff::Criteria criteria() const;
    const QList<SmallBalanceWriteOff::Row>& rows() const { return m_rows; }
    const std::optional<SmallBalanceWriteOff::ChargeOptions>& chargeOptions() const { return m_options; }
    void setChargeOptions(std::optional<SmallBalanceWriteOff::ChargeOptions> options) { m_options = std::move(options); }

    QLineEdit* lucWriteoffCode;
    QLineEdit* edAmount;
    QLineEdit* edCutoff;
    QLineEdit* edSubmissionCount;
    QRadioButton* rbAll;
    QRadioButton* rbDelinquent;
    QTableWidget* gridWOList;
    QLabel* lblSelected;
    QRadioButton* rbWriteAll;
    QRadioButton* rbWriteSelected;
    QCheckBox* ckCreateNote;
    QCheckBox* ckPrintReport;
    QPushButton* btnApply;
    QPushButton* btnClear;
    QPushButton* btnOptions;
    QPushButton* btnWriteOff;

    // false when the user cancelled the balance question (the window then closes).
    bool btnApplyClick();
    void btnClearClick();
    void btnOptionsClick();
    void btnWriteOffClick();
    void headerClick(int section);

private:
    void fill();
    void delinquentChosen();
    void selectionChanged();
    SmallBalanceWriteOff::Column columnAt(int section) const;

    Session& m_session;
    QString m_practice;
    std::function<void(QWidget*)> m_openWindow;
    QList<SmallBalanceWriteOff::Row> m_rows;
    SmallBalanceWriteOff::Sort m_sort;
    std::optional<SmallBalanceWriteOff::ChargeOptions> m_options;
};
