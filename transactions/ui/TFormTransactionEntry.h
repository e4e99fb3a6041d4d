#pragma once

#include "EntryGridModel.h"
#include "EntryWindowEnv.h"
#include "ShellUi.h"
#include "TransactionEntry.h"

#include <QDialog>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class TformDocumentSearch;
class TformFindCase;
class TformMultiLinkSelect;
class TformPayCharges;

// "Transaction Details": the National Drug Code of a charge line.
class TformTransactionDetails : public QDialog
{
    Q_OBJECT
public:
    TformTransactionDetails(const TransactionEntry::DrugDetails& details, bool readOnly, QWidget* parent = nullptr);
    TransactionEntry::DrugDetails details() const;
    QLineEdit* codeEdit() const { return m_code; }

private:
    QLineEdit* m_code = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_count = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_prescription = nullptr;
};

// "Transaction Entry": the charges, payments, adjustments and comments of one case of one patient.
// The window binds its widgets to TransactionEntry, which holds the rows until they are saved.
class TFormTransactionEntry : public QWidget, public UnsavedTransactions
{
    Q_OBJECT
public:
    inline static const QString WindowClass = QStringLiteral("FormTransactionEntry");
    inline static const QString DefaultsKey = QStringLiteral("Defaults\\Transaction Entry");
    inline static const QString ChargeGridName = QStringLiteral("GridTxn");
    inline static const QString PaymentGridName = QStringLiteral("gridpayment");

    explicit TFormTransactionEntry(const EntryWindowEnv& env, bool viewOnly = false, QWidget* parent = nullptr);
    ~TFormTransactionEntry() override;

    bool transactionsUnsaved() const override;

    TransactionEntry& logic() { return *m_entry; }
    QLineEdit* chartEdit() const { return m_chart; }
    QComboBox* caseCombo() const { return m_case; }
    QLineEdit* documentEdit() const { return m_document; }
    QTableView* chargeGrid() const { return m_chargeGrid; }
    QTableView* paymentGrid() const { return m_paymentGrid; }
    EntryGridModel* chargeModel() const { return m_chargeModel; }
    EntryGridModel* paymentModel() const { return m_paymentModel; }
    // A figure of the totals panel by its caption ("Balance:", "Policy 1:", ...); empty when none.
    QString totalText(const QString& caption) const;
    QString visitText() const;
    QPushButton* button(const QString& text) const;

    // The chart typed and left; true when it is open.
    bool openChart(const QString& chart);
    bool chooseCaseNumber(qint64 caseNumber);

    // The commands.
    bool saveTransactions(bool updateAll = false);
    void newCharge();
    void deleteCharge();
    void multiLink();
    void newPayment();
    void deletePayment();
    void applyPayment();
    void applyPaymentRow(int row);
    void note();
    void recalculateUnapplied();
    void tax();
    void details();
    void calculateTotals();
    // "Pri&nt Claim": claims for the chart's saved charges, handed to claim output.
    void printClaim();
    inline static const QString SaveBeforeClaims = QStringLiteral("Save the transactions before printing claims for them.");
    // calculateTotals() once the current burst of edits is over.
    void totalsLater();
    // F6 on the document field: a document number of the chart, taken as if typed.
    void searchDocuments();
    // Alt+B: the case of a transaction found by date, code or amount, chosen as from the case list.
    void findCase();

    // The grids' pop-up menu: Add Field... shows a column put away, Remove Field puts one away. The
    // date, the code, the amount and the payer always stay. Kept with the grid's widths and order.
    QStringList hiddenFields(TransactionEntry::Grid grid) const;
    bool addField(TransactionEntry::Grid grid, const QString& column);
    bool removeField(TransactionEntry::Grid grid, const QString& column);
    static bool alwaysShown(const QString& column);

    // How the dialogs are run: modal by default; tests script them.
    // Add Field's choice among the captions of the hidden columns; empty when cancelled.
    std::function<QString(const QStringList& captions)> runChooseField;
    std::function<bool(TformPayCharges&)> runPayCharges;
    std::function<bool(TformMultiLinkSelect&)> runMultiLinkSelect;
    std::function<bool(TformTransactionDetails&)> runDetails;
    std::function<bool(TformDocumentSearch&)> runDocumentSearch;
    std::function<bool(TformFindCase&)> runFindCase;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makeGrid(EntryGridModel* model, const QString& gridName);
    QList<EntryColumn> chargeColumns() const;
    QList<EntryColumn> paymentColumns() const;
    void buildTotals(QWidget* panel);
    QWidget* buildLegend();
    void chartOpened();
    void caseLoaded();
    void refreshRows();
    void refreshLabels();
    void focusRow();
    void currentRowChanged(TransactionEntry::Grid grid, int row);
    void headerClicked(TransactionEntry::Grid grid, int section);
    void fieldMenu(TransactionEntry::Grid grid, int section, const QPoint& globalPos);
    void restoreSort(TransactionEntry::Grid grid);
    void showSortIndicator(TransactionEntry::Grid grid);
    int currentRow(TransactionEntry::Grid grid) const;
    void editRecord(bool isCase, bool isNew);
    void leftChart();
    void saveLayout();
    void applyWhenAsked();

    EntryWindowEnv m_env;
    std::unique_ptr<TransactionEntry> m_entry;
    EntryLookups m_lookups;
    EntryColours m_colours;
    EntryGridModel* m_chargeModel = nullptr;
    EntryGridModel* m_paymentModel = nullptr;
    QTableView* m_chargeGrid = nullptr;
    QTableView* m_paymentGrid = nullptr;
    QLineEdit* m_chart = nullptr;
    QLabel* m_patientName = nullptr;
    QComboBox* m_case = nullptr;
    QLineEdit* m_document = nullptr;
    QCheckBox* m_showAll = nullptr;
    QPushButton* m_visit = nullptr;
    QLabel* m_global = nullptr;
    QLabel* m_collections = nullptr;
    QLabel* m_accountTotal = nullptr;
    QGroupBox* m_estimates = nullptr;
    QCheckBox* m_showEstimates = nullptr;
    QCheckBox* m_showLegend = nullptr;
    QWidget* m_legend = nullptr;
    QSplitter* m_splitter = nullptr;
    QHash<QString, QLabel*> m_totals;
    QList<QPushButton*> m_buttons;
    // The row the user is typing in, so that moving to another row posts it.
    TransactionEntry::Grid m_editGrid = TransactionEntry::Grid::Charges;
    int m_editRow = -1;
    bool m_busy = false;
    bool m_layoutSaved = false;
    bool m_totalsPending = false;
};
