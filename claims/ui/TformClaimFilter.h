#pragma once

#include "ClaimList.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class MessageBoxes;

// "List Only Claims That Match": the conditions of Claim Management's list. Apply refuses a date
// it cannot read, with the focus on it.
class TformClaimFilter final : public QDialog
{
    Q_OBJECT
public:
    TformClaimFilter(const ClaimFilter& filter, MessageBoxes& boxes, QWidget* parent = nullptr);

    static const QString BadDate;

    ClaimFilter filter() const;
    void btnApplyClick();
    // "&Defaults": every condition cleared.
    void clear();

    QLineEdit* lucChart;
    QLineEdit* edCreated;
    QButtonGroup* rgPosition;
    QLineEdit* lucCarrier;
    QLineEdit* lucReceiver;
    QButtonGroup* rgMethod;
    QComboBox* cbStatus;
    QLineEdit* edBatch;
    QLineEdit* edBillingDate;
    QCheckBox* ckExcludeDone;

private:
    void load(const ClaimFilter& filter);

    MessageBoxes& m_boxes;
};
