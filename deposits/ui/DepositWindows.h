#pragma once

#include "PaymentApplication.h"

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>

class DepositEntry;
class DepositList;
class MessageBoxes;
namespace Report {
struct Document;
}
class ListGrid;
class ListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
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
    // The charge of a grid row; 0 when there is none.
    std::int64_t chargeAt(int row) const;
    // F12 on the current row.
    void quickApply();
    // The popup's commands on a row.
    void editRejection(int row);
    void closeCase(int row);
    // The grid's popup menu for a row; false (nothing added) on a row without a charge.
    bool fillMenu(QMenu& menu, int row);
    // "List Only..." and "View So Far..." (modal; the window is their parent).
    void listOnly();
    void viewSoFar();
    // A cell typed into: column as the grid names it ("Payment", "Adjustment", ...).
    void typeAmount(int row, const QString& column, const QString& text);
    void refresh();
    QTableWidget* grid() const { return m_grid; }
    QLabel* remainingLabel() const { return m_remaining; }
    // Close: with entries pending, asks before they are abandoned.
    void reject() override;
    // "Save Payments/Adjustments", then the follow-ups the check boxes ask for.
    void save();
    // Where "Print Statement Now" writes the statement (a file dialog; tests answer it). Empty: cancelled.
    std::function<QString(const QString& suggested)> pdfPath;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // "Bill Remaining Insurances Now": the next payers' paper claims the save made ready go to
    // claim output, as Print/Send Claims prints them.
    void billRemainingInsurances(const PaymentApplication::SaveResult& result);
    void printStatementNow(const QString& chart);
    void showMenu(const QPoint& at);

    Session& m_session;
    PaymentApplication m_app;
    QLineEdit* m_chart = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_remaining = nullptr;
    bool m_filling = false;
};

// "List Only": the charges of a range of dates of service, of one document, of one claim.
class TformPayAppListOnly : public QDialog
{
    Q_OBJECT
public:
    TformPayAppListOnly(MessageBoxes& boxes, const PaymentApplication::ListOnly& current, QWidget* parent = nullptr);
    // What the fields hold; nullopt (after a message at the field) when a date or number is bad.
    std::optional<PaymentApplication::ListOnly> criteria();
    QLineEdit* field(const QString& name) const;

private:
    MessageBoxes& m_boxes;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_document = nullptr;
    QLineEdit* m_claim = nullptr;
};

// "View So Far": the transactions the save would create, "Need code!!" where a code is missing.
class TformViewSoFar : public QDialog
{
    Q_OBJECT
public:
    TformViewSoFar(const QList<PaymentApplication::Preview>& lines, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }

private:
    QTableWidget* m_grid = nullptr;
};

// "Deposit Detail": what one deposit was turned into and what it was applied to.
class TformDepositDetail : public QDialog
{
    Q_OBJECT
public:
    TformDepositDetail(Session& session, std::int64_t deposit, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }
    // "Print Grid": the grid in the report preview (print, PDF, CSV); nullptr without the right.
    QWidget* printGrid();

private:
    Session& m_session;
    QTableWidget* m_grid = nullptr;
    QStringList m_lines;   // the deposit's date and amount, above the printed grid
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
    TformDepositDetail* showDetail();
    // The listed deposits as the deposit list report (Print) and as CSV (Export, to `path`; empty:
    // asks for the file). The report goes to `openWindow` (the workspace), or shows on its own.
    QWidget* print();
    bool exportCsv(const QString& path = {});
    void setOpenWindow(std::function<void(QWidget*)> open) { m_openWindow = std::move(open); }

private:
    void updateButtons();
    Report::Document listDocument() const;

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
    std::function<void(QWidget*)> m_openWindow;
};
