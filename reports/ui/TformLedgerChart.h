#pragma once

#include <QDialog>

class QLineEdit;
class Session;

// Which chart's ledger: typed, or found by name with the chart lookup.
class TformLedgerChart : public QDialog
{
    Q_OBJECT
public:
    TformLedgerChart(Session& session, const QString& chart, QWidget* parent = nullptr);

    QString chart() const;
    QLineEdit* chartEdit() const { return m_chart; }
    void lookup();

private:
    Session& m_session;
    QLineEdit* m_chart = nullptr;
};
