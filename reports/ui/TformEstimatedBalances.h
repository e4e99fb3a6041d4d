#pragma once

#include "Balances.h"

#include <QHash>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class Session;

// "Estimated Balances": how a case's open charges are expected to split among its policies and the
// guarantor, with the case's charges, adjustments and payments, as the ledger stands.
class TformEstimatedBalances : public QWidget
{
    Q_OBJECT
public:
    inline static const QString Title = QStringLiteral("Estimated Balances");

    TformEstimatedBalances(Session& session, const QString& chart, std::int64_t caseNumber, QWidget* parent = nullptr);

    // Shows the cases of the chart typed and the estimate of the one chosen (the newest when
    // `caseNumber` is not one of its cases).
    void showChart(const QString& chart, std::int64_t caseNumber = 0);
    void showCase(std::int64_t caseNumber);
    const Balances::CaseEstimate& estimate() const { return m_estimate; }
    // A figure by its caption ("Policy 1:", "Guarantor:", ...); empty when none.
    QString figure(const QString& caption) const;
    QLineEdit* chartEdit() const { return m_chart; }
    QComboBox* caseCombo() const { return m_case; }

private:
    void refresh();

    Session& m_session;
    QString m_shownChart;
    Balances::CaseEstimate m_estimate;
    QLineEdit* m_chart = nullptr;
    QLabel* m_name = nullptr;
    QComboBox* m_case = nullptr;
    QLabel* m_collections = nullptr;
    QHash<QString, QLabel*> m_figures;
};
