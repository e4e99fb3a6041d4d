#pragma once

#include <QDialog>

class Connection;
class QLabel;
class QLineEdit;
class QTableWidget;

// Alt+B in the entry window: finding the case of a visit by what the user remembers of one of its
// transactions (the date, the procedure code or the amount, each optional).
class TformFindCase : public QDialog
{
    Q_OBJECT
public:
    TformFindCase(Connection& c, const QString& chart, QWidget* parent = nullptr);

    QLineEdit* dateEdit() const { return m_date; }
    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* amountEdit() const { return m_amount; }
    QTableWidget* list() const { return m_list; }
    // Lists the transactions matching the criteria typed; false (with a hint shown) when the date
    // or the amount cannot be read.
    bool find();
    // The case of the highlighted transaction; 0 when none.
    qint64 caseNumber() const;

private:
    Connection& m_c;
    QString m_chart;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_hint = nullptr;
    QTableWidget* m_list = nullptr;
};
