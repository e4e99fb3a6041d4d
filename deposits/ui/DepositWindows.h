#pragma once

#include "PaymentApplication.h"

#include <QDialog>
#include <QWidget>
#include <cstdint>

class DepositEntry;
class DepositList;
class ListGrid;
class ListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Session;

// The deposit list and entry and payment application windows, registered with the main window's
// "Enter Deposits/Payments" command.
void registerDepositWindows();

// "Deposit Entry": one deposit, new or on file. Save checks the fields in order and puts the focus
// on the first one refused.
class TformDepositEntry : public QDialog
{
    Q_OBJECT
public:
    TformDepositEntry(Session& session, std::int64_t entryNumber, QWidget* parent = nullptr);
    ~TformDepositEntry() override;

    DepositEntry& logic() { return *m_entry; }
    // Takes what the fields hold; true when the deposit was saved.
    bool save();
    QLineEdit* field(const QString& column) const;

private:
    void show(const RowData& record);
    void payorChanged();

    Session& m_session;
    std::unique_ptr<DepositEntry> m_entry;
    QComboBox* m_payorType = nullptr;
    QComboBox* m_method = nullptr;
    QLabel* m_payorLabel = nullptr;
    QLabel* m_checkLabel = nullptr;
    QLabel* m_unapplied = nullptr;
    QHash<QString, QLineEdit*> m_fields;
};

// "Apply Payment/Adjustments to Charges": one deposit applied to the charges of one patient.
class TformPaymentApplication : public QDialog
{
    Q_OBJECT
public:
    TformPaymentApplication(Session& session, const PaymentApplication::Deposit& deposit, QWidget* parent = nullptr);
    ~TformPaymentApplication() override;

    PaymentApplication& logic() { return m_app; }
    bool choosePatient(const QString& chart);
    // A cell typed into: column as the grid names it ("Payment", "Adjustment", ...).
    void typeAmount(int row, const QString& column, const QString& text);
    void refresh();
    QTableWidget* grid() const { return m_grid; }
    QLabel* remainingLabel() const { return m_remaining; }
    // Close: with entries pending, asks before they are abandoned.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void save();

    Session& m_session;
    PaymentApplication m_app;
    QLineEdit* m_chart = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_remaining = nullptr;
    bool m_filling = false;
};

// "Deposit List": the deposits of a day or of all days, with their commands.
class TformDepositList : public QWidget
{
    Q_OBJECT
public:
    explicit TformDepositList(Session& session, QWidget* parent = nullptr);
    ~TformDepositList() override;

    QSize sizeHint() const override { return QSize(900, 480); }
    DepositList& logic() { return *m_list; }
    ListGrid* grid() const { return m_grid; }
    void refresh();
    std::int64_t currentEntry() const;

    void newDeposit();
    void editDeposit();
    void deleteDeposit();
    // Opens payment application for the current deposit (one such window at a time).
    TformPaymentApplication* applyDeposit();

private:
    void updateButtons();

    Session& m_session;
    std::unique_ptr<DepositList> m_list;
    QLineEdit* m_date = nullptr;
    QCheckBox* m_showAll = nullptr;
    QCheckBox* m_unappliedOnly = nullptr;
    QComboBox* m_sort = nullptr;
    ListGrid* m_grid = nullptr;
    ListModel* m_model = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_detail = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};
