#pragma once

#include <QDialog>

class MessageBoxes;
class PayCharges;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// "Apply Payment to Charges": one payment or adjustment line applied to the charges of its case.
// The dialog edits the logic's copy; the entry window takes the result when it closes.
class TformPayCharges : public QDialog
{
    Q_OBJECT
public:
    TformPayCharges(PayCharges& logic, MessageBoxes& boxes, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    // Types an amount into the This Payment cell of a row, as the user would.
    void typeThisPayment(int row, const QString& text);
    QString unappliedText() const;

    enum Column { Complete, Charge, Procedure, Document, DateFrom, Balance, TotalPaid, ThisPayment, ColumnCount };

private:
    void refresh();
    void cellChanged(QTableWidgetItem* item);

    PayCharges& m_logic;
    MessageBoxes& m_boxes;
    QTableWidget* m_grid = nullptr;
    QLabel* m_cover = nullptr;
    QLabel* m_footer = nullptr;
    QLabel* m_unapplied = nullptr;
    QCheckBox* m_auto = nullptr;
    QPushButton* m_copay = nullptr;
    bool m_filling = false;
};
