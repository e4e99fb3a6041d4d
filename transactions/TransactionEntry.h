#pragma once

#include "Applications.h"
#include "Balances.h"
#include "EntryOptions.h"
#include "PostingRules.h"
#include "RecordLock.h"
#include "RowData.h"
#include "Session.h"
#include "TransactionTypes.h"
#include "VisitCounter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Connection;
class MessageBoxes;
class MultiLinkSelect;
class PayCharges;
class TcpTable;
namespace EntryRules {
class RowReader;
}

// Columns the window's rows carry besides those of KVTRN.
namespace EntryColumns {
inline const QString DidEdit = QStringLiteral("Did Edit");                     // changed since load or last save
inline const QString NewEntryNumber = QStringLiteral("New Entry Number");       // temporary number of an unsaved row
inline const QString OldAmount = QStringLiteral("Old Amount");                  // values at load
inline const QString OldProcedureCode = QStringLiteral("Old Procedure Code");
inline const QString OldClaimNumber = QStringLiteral("Old Claim Number");
inline const QString OldCheckNumber = QStringLiteral("Old Check Number");
inline const QString TotalAmount = QStringLiteral("Total Amount");              // computed: Amount
inline const QString UnitAmount = QStringLiteral("Unit Amount");                // computed
inline const QString Remainder = QStringLiteral("Remainder");                   // computed
inline const QString Modifiers = QStringLiteral("Modifiers");                   // the four modifiers joined with blanks
inline const QString InCollections = QStringLiteral("In Collections");          // copied from the patient

// KVTRN columns the logic names often.
inline const QString Amount = QStringLiteral("Amount");
inline const QString Type = QStringLiteral("Transaction Type");
inline const QString Code = QStringLiteral("Procedure Code");
inline const QString DateFrom = QStringLiteral("Date From");
inline const QString DateTo = QStringLiteral("Date To");
inline const QString Unapplied = QStringLiteral("Unapplied Amount");
inline const QString WhoPaid = QStringLiteral("Who Paid");
inline const QString EntryNumber = QStringLiteral("Entry Number");
inline const QString ClaimNumber = QStringLiteral("Claim Number");
} // namespace EntryColumns

// The logic of TFormTransactionEntry ("Transaction Entry"): charges, payments, adjustments and
// comments of one case of one patient, held in the window's own row sets until the user saves.
//
// The window binds its two grids to charges() and payments() and calls the commands below; every
// question and message goes through MessageBoxes. Row indexes are those of the lists as they stand;
// a command that adds or removes rows changes them, and focus() tells which row the grid should show.
//
// Editing follows the grid: setValue() on a row starts editing it (posting another row that was
// being edited), post() posts the row into the row set with the posting rules, cancel() undoes the
// edit (an inserted row goes away). Commands post a pending edit first.
class TransactionEntry
{
public:
    enum class Grid { Charges, Payments };
    enum class ChartResult {
        Opened,     // the chart is open, its patient locked, its default case chosen
        NotFound,   // no such patient
        Inactive,   // refused: the patient is inactive
        Locked,     // refused: the patient is open elsewhere (the table layer's message was shown)
        Stayed,     // the user stayed on the chart that was open
    };
    struct Focus {
        Grid grid = Grid::Charges;
        int row = -1;
    };
    enum class RowColour {
        Normal,
        NoPayment,              // "No Payment Color"
        PartiallyPaid,          // "Partially Paid Color"
        OverpaidCharge,         // "Overpaid Charge Color"
        UnappliedPayment,       // "Unapplied Payment Color"
        PartiallyApplied,       // "Partially Applied Payment Color"
        OverappliedPayment,     // "Overapplied Payment Color"
    };
    // The "National Drug Code" page of "Transaction Details".
    struct DrugDetails {
        QString code;                  // NDCCode
        Currency unitPrice;            // NDCUnitPrice
        double unitCount = 0;          // NDCUnitCount
        QString unitMeasurement;       // NDCUnitMeasurement: "F2", "GR", "ML", "UN" or blank
        QString prescriptionNumber;    // NDCPrescriptionNumber
        bool operator==(const DrugDetails&) const = default;
    };
    // What the last save did besides writing the rows.
    struct SaveReport {
        QStringList deletedCharges;          // "Entry: n Procedure: code Amount: 0.00", one per deleted charge
        QList<std::int64_t> claimsUpdated;   // claims whose amount and first date were brought up to date
        QList<std::int64_t> claimsDeleted;   // claims left without transactions
        bool patientDue = false;             // some charge of the window is now owed by the guarantor
    };


    // The user, the program date and the permissions are asked of the session at each use.
    explicit TransactionEntry(Session& session, bool viewOnly = false);
    // Releases the patient lock; nothing is asked or saved.
    ~TransactionEntry();
    TransactionEntry(const TransactionEntry&) = delete;
    TransactionEntry& operator=(const TransactionEntry&) = delete;

    inline static const QString Caption = QStringLiteral("Transaction Entry");
    bool viewOnly() const { return m_viewOnly; }
    const EntryOptions& options() const { return m_options; }
    // The owner of the patient lock (its description is the window's caption).
    const LockOwner& lockOwner() const { return m_owner; }
    QDate programDate() const;

    // ---- chart

    // Leaves the open chart (with the questions of leaving), then opens `chart`: the patient row is
    // locked while the chart stays open (not in view-only mode), its cases listed and the default
    // case chosen.
    ChartResult chooseChart(const QString& chart);
    // Leaves the chart: false when the user stays. The lock is released otherwise.
    bool closeChart();
    // The window closes: the same questions; false keeps it open.
    bool close() { return closeChart(); }
    bool hasChart() const { return !m_chart.isEmpty(); }
    const QString& chart() const { return m_chart; }
    const RowData& patient() const { return m_patient; }
    // The patient's cases in case-number order.
    const QList<RowData>& cases() const { return m_cases; }

    // ---- case

    // Leaves the rows of the open case (with the questions), loads the case and its rows and shows
    // the case alert and notes. False when the user stays or the case is not the chart's.
    bool chooseCase(std::int64_t caseNumber);
    bool hasCase() const { return m_caseNumber != 0; }
    std::int64_t caseNumber() const { return m_caseNumber; }
    const RowData& caseRow() const { return m_case; }
    // The alert shown when the case was chosen (empty when none was due).
    const QString& caseAlert() const { return m_alert; }
    const VisitCounter& visitCounter() const { return m_visit; }
    QString visitLabel() const { return m_visit.label(); }
    // "Adjust Visit Counter": the counter set by hand, stored in the case at once.
    void adjustVisitCounter(int counter);
    const Posting::GlobalPeriod& globalPeriod() const { return m_global; }
    // "Global Coverage Until: " + end date; empty without a held period.
    QString globalCoverageLabel() const;

    // ---- document number and Show All

    // The document field: with serialized superbills the number is checked against KVSTR (and may
    // be bound to the chart). Without Show All, the rows of the new document are loaded (after the
    // questions of leaving). False: the number was not taken.
    bool setDocumentNumber(const QString& number);
    const QString& typedDocumentNumber() const { return m_typedDocument; }
    // The window's current document number: the one typed, else the default of the program date.
    QString documentNumber() const;
    bool setShowAll(bool on);
    bool showAll() const { return m_showAll; }

    // ---- row sets

    const QList<RowData>& charges() const { return m_sets.charges; }
    const QList<RowData>& payments() const { return m_sets.payments; }
    const QList<ApplicationRow>& applications() const { return m_sets.applications; }
    const RowData& row(Grid grid, int row) const;
    // Some row edited or deleted and not saved.
    bool hasPendingChanges() const;
    // The totals panel's figures with the lines as they stand in the window, saved or not.
    Balances::CaseEstimate estimate() const;
    Focus focus() const { return m_focus; }
    void setFocus(Grid grid, int row) { m_focus = {grid, row}; }
    // The grids' column titles, for the messages that name them ("Date From" / "Date" by default).
    void setColumnTitle(Grid grid, const QString& column, const QString& title);
    QString columnTitle(Grid grid, const QString& column) const;
    RowColour colour(Grid grid, int row) const;

    // ---- editing

    // A new charge / payment line with every default; it is being inserted. Answers its row, or -1
    // in view-only mode or without a case.
    int newCharge();
    int newPayment();
    // A cell typed: code entry applies the code's defaults, amounts take their sign rules, a
    // diagnosis code its description; the row is marked edited.
    void setValue(Grid grid, int row, const QString& column, const Value& value);
    void setChargeValue(int row, const QString& column, const Value& value) { setValue(Grid::Charges, row, column, value); }
    void setPaymentValue(int row, const QString& column, const Value& value) { setValue(Grid::Payments, row, column, value); }
    bool isEditing() const { return m_edit.has_value(); }
    void post();
    void cancel();

    // "Delete" of either grid, with its question; false when the user said No.
    bool deleteCharge(int row);
    bool deletePayment(int row);
    // "Recalculate Unapplied".
    void recalculateUnapplied(int paymentRow);
    // "&Tax": a tax line for the taxable total gathered so far, with the dates of `chargeRow` (or of
    // the next new line when -1). False when none was added.
    bool addTaxLine(int chargeRow = -1);
    Currency taxableTotal() const { return m_taxable; }

    // "Details".
    DrugDetails drugDetails(int chargeRow) const;
    // False in view-only mode or for a unit of measurement not offered.
    bool setDrugDetails(int chargeRow, const DrugDetails& details);
    // "F2 International Unit", "GR Gram", "ML Milliliter", "UN Unit".
    static const QStringList& drugUnitChoices();
    // "Note": opening a line's documentation. In view-only mode, while the patient is open in
    // another window, the user is told it opens for viewing only; false then (read only).
    bool openDocumentation();

    // ---- applying a payment

    // "Apply": the payment application dialog for a payment or adjustment line, or nullptr after a
    // refusal message.
    std::unique_ptr<PayCharges> startApply(int paymentRow);
    // The dialog closed: its applications and unapplied amount go into the row sets.
    void finishApply(int paymentRow, PayCharges& dialog);
    // The payment the user chose to apply when asked while leaving; -1 when none.
    int paymentToApply() const { return m_paymentToApply; }

    // ---- multilink

    // "MultiLink": the choosing dialog preset to the last Date From entered (or the program date);
    // nullptr when the user may not or no case is open.
    std::unique_ptr<MultiLinkSelect> startMultiLink();
    // One new charge line per link code; stops at a link code that is not a charge code (lines
    // already added stay). Answers the number of lines added.
    int createFromMultiLink(const MultiLinkSelect& choice);

    // ---- sorting

    // False (after "You cannot sort the grid by this field.") for a column that is not sortable.
    bool sortBy(Grid grid, const QString& column, bool descending);
    // "Date From;Entry Number", "Amount:D;Entry Number".
    QString sortIndex(Grid grid) const;

    // ---- saving and leaving

    // "Save Transactions" (F3), or "Update All" with every displayed line. Validates, then writes
    // everything in one database transaction; false when validation failed, nothing was changed, or
    // a write failed (then nothing of the save stays and the rows keep their edit marks).
    bool save(bool updateAll = false);
    bool updateAll() { return save(true); }
    const SaveReport& lastSave() const { return m_lastSave; }
    bool patientDue() const { return m_lastSave.patientDue; }
    // The questions before the chart changes or the window closes; true when it may go on (rows
    // saved or discarded). False keeps the chart, with focus on the row concerned.
    bool leave();

    // ---- messages
    static QString inactivePatientMessage(const QString& chart);
    static QString copayMessage(Currency amount);
    static QString superbillAssignedMessage(const QString& chart);
    static QString assignDocumentQuestion(bool superbill, const QString& number, const QString& chart);
    static QString viewOnlyMessage(const QString& chart);
    inline static const QString ContinueSuperbillQuestion = QStringLiteral("Do you want to continue with this superbill?");
    inline static const QString MissingSuperbillMessage = QStringLiteral(
        "The superbill number entered does not exist.\rThese transactions will not be assigned to a superbill.");
    inline static const QString GlobalCoverageTitle = QStringLiteral("Global Coverage");
    inline static const QString GlobalCoverageMessage = QStringLiteral(
        "This charge falls within this case\u2019s global period.  \rIf an amount other than zero is entered, this "
        "entry will print on a claim.");
    inline static const QString DeleteChargeQuestion = QStringLiteral("Are you sure you want to delete this charge?");
    inline static const QString DeletePaymentQuestion = QStringLiteral("Are you sure you want to delete this payment?");
    inline static const QString DeleteCommentQuestion = QStringLiteral("Are you sure you want to delete this comment?");
    inline static const QString PayerChangeQuestion = QStringLiteral(
        "Changing the payment type or the who paid will affect any charges that this payment is applied to.\rDo you "
        "want to continue?");
    inline static const QString NoValidPaymentMessage = QStringLiteral("There is no valid payment selected");
    inline static const QString NoChargesToApplyMessage =
        QStringLiteral("There are no charge transactions in the selected range to apply this payment to");
    inline static const QString MustApplyMessage =
        QStringLiteral("There are payments that must be completely applied before continuing.");
    inline static const QString ApplyNowQuestion =
        QStringLiteral("There are payments that are not completely applied.  Apply now?");
    inline static const QString DeletedSaveQuestion =
        QStringLiteral("There are transactions that have been deleted.  Save now?");
    inline static const QString NotSavedQuestion = QStringLiteral("There are transactions that are not saved.  Save now?");
    inline static const QString NothingSavedMessage = QStringLiteral("No transactions have been changed/saved.");
    inline static const QString CannotSortMessage = QStringLiteral("You cannot sort the grid by this field.");
    static QString notAChargeMessage(const QString& code);

private:
    struct RowSets {
        QList<RowData> charges, payments;
        QList<ApplicationRow> applications;
        QList<RowData> deletedCharges, deletedPayments;   // saved rows deleted in the window
    };
    struct Editing {
        Grid grid = Grid::Charges;
        int row = -1;
        bool inserting = false;
        RowData before;
        Posting::GlobalPeriod period;
    };
    // What validation decided that the save must carry out.
    struct Validated {
        QList<int> offClaim;   // charge rows to take off their claim
        // Codes, providers, diagnoses and superbills looked up once per save.
        QHash<QString, std::optional<RowData>> codes, providers, diagnoses, superbills;
    };

    // chart and case
    void releaseChart();
    void loadRows();
    QString buildCaseAlert();
    void showCaseNotes();
    bool checkSuperbill(const QString& number);

    // rows
    QList<RowData>& list(Grid grid) { return grid == Grid::Charges ? m_sets.charges : m_sets.payments; }
    const QList<RowData>& list(Grid grid) const { return grid == Grid::Charges ? m_sets.charges : m_sets.payments; }
    bool validRow(Grid grid, int row) const { return row >= 0 && row < list(grid).size(); }
    void beginEdit(Grid grid, int row);
    void touched(RowData& row);
    void refreshComputed(RowData& row, Grid grid) const;
    RowData newLine(Grid grid);
    int appendLine(Grid grid, RowData line);
    void setChargeColumn(RowData& row, const QString& column, const Value& value, bool inserting);
    void setPaymentColumn(RowData& row, const QString& column, const Value& value, bool inserting);
    bool confirmPayerChange(RowData& payment, const RowData& candidate);
    void postCharge(int row, const Editing& edit);
    void appendTaxLine(const RowData& tax);
    RowData* chargeByEntry(std::int64_t entry);
    RowData* paymentByEntry(std::int64_t entry);
    QString payorName(const RowData& payment) const;
    const EntryRules::RowReader& reader();

    // validation and save
    bool validate(bool updateAll, Validated& out);
    bool validateRow(Grid grid, int row, bool& futureAnswered, bool& futureAnswer, Validated& out);
    // The save's steps in their order (TransactionEntrySave.cpp); SaveState is what one save works
    // on and gathers.
    struct SaveState;
    void writeSave(SaveState& s);
    void saveDeletedCharges(SaveState& s);
    void saveDeletedPayments(SaveState& s);
    void saveCheckNumbers(SaveState& s);
    void saveLine(SaveState& s, RowData& row, bool charge);
    void saveCase(SaveState& s);
    void saveApplications(SaveState& s);
    void addTask(const SaveState& s, const QString& area, std::int64_t entry, const QString& text);

    Session& m_s;
    Connection& m_c;
    MessageBoxes& m_boxes;
    bool m_viewOnly = false;
    EntryOptions m_options;
    LockOwner m_owner;
    std::unique_ptr<RecordLock> m_lock;
    std::unique_ptr<EntryRules::RowReader> m_reader;
    // Positions of the columns the window reads and writes on every row: every row of the window
    // is a copy of the reader's blank row, so they hold for all of them.
    struct Positions {
        int amount = -1, units = -1, type = -1, entry = -1, code = -1, claim = -1, check = -1;
        int didEdit = -1, newEntry = -1, oldAmount = -1, oldCode = -1, oldClaim = -1, oldCheck = -1;
        int totalAmount = -1, unitAmount = -1, remainder = -1, modifiers = -1, inCollections = -1;
        int paid[6] = {-1, -1, -1, -1, -1, -1};   // the amounts paid and Adjustment Amount
    } m_pos;
    std::int64_t m_patientRowid = 0;

    QString m_chart;
    RowData m_patient;
    QList<RowData> m_cases;
    std::int64_t m_caseNumber = 0;
    RowData m_case;
    QString m_alert;
    VisitCounter m_visit;
    Posting::GlobalPeriod m_global;
    QString m_typedDocument;
    bool m_showAll = false;
    bool m_superbillMissing = false;
    bool m_copayShown = false;

    RowSets m_sets;
    QHash<std::int64_t, RowData> m_loaded;   // saved rows as they were loaded, by entry number
    QList<ApplicationRow> m_loadedApplications;
    EntryNumbers::TemporaryCounter m_counter;
    std::optional<Editing> m_edit;
    Focus m_focus;
    int m_paymentToApply = -1;
    Currency m_taxable;

    QDate m_lastDateFrom, m_lastDateTo;
    QStringList m_lastDiagnoses;
    QString m_sortColumn[2] = {QStringLiteral("Date From"), QStringLiteral("Date From")};
    bool m_sortDescending[2] = {false, false};
    QHash<QString, QString> m_titles[2];

    SaveReport m_lastSave;
};
