#pragma once

#include <QDialog>

class Connection;
class QLineEdit;

// Which chart's ledger: typed, or found by name with the chart lookup.
class TformLedgerChart : public QDialog
{
    Q_OBJECT
public:
    TformLedgerChart(Connection& connection, const QString& chart, QWidget* parent = nullptr);

    QString chart() const;
    QLineEdit* chartEdit() const { return m_chart; }
    void lookup();

private:
    Connection& m_c;
    QLineEdit* m_chart = nullptr;
};
