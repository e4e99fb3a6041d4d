#pragma once

#include "Currency.h"
#include "RowData.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
struct LockOwner;

// Balances derived from the transaction rows on demand: nothing here is kept incrementally, and
// two of them (account total, patient remainder) are copied into the patient row after each save.
namespace Balances {

// What the guarantor now owes on a chart: the remainders of its patient-due charges ("A" to "H"),
// one aggregate query. A chart number with an apostrophe answers 0 without a query.
Currency patientRemainder(Connection& c, const QString& chart, bool enforceAcceptAssignment);

enum class AccountRows {
    All,     // every row of the chart (the ledger's account total)
    Typed,   // rows with a Transaction Type (the entry window's, and what a save stores)
};
// Sum of Amount over the chart's rows.
Currency accountTotal(Connection& c, const QString& chart, AccountRows rows = AccountRows::All);
QString accountTotalText(Currency total);   // "##,##0.00"

// Sum of Amount over the transactions of every case that names the guarantor, whoever the patient.
Currency familyTotal(Connection& c, const QString& guarantor);
QString familyTotalText(Currency total);    // "Family Total: " + "##,##0.00"

// Year-to-date deductible of a case: the case's Annual Deductible once Deductible Met is set;
// otherwise what the case's deductible lines ("P") applied to charges of the year (0: the year of
// `today`), as a positive amount.
Currency ytdDeductible(Connection& c, const QString& chart, std::int64_t caseNumber, int year, const QDate& today);

// The estimated split of a case's open charges among its policies and the guarantor.
struct CaseEstimate {
    Currency charges, adjustments, payments;
    Currency policy1, policy2, policy3, guarantor;
    Currency estimatedAdjustment;
    Currency ytdDeductible;
    Currency accountTotal;     // the patient's stored Patient Reference Balance
    bool inCollections = false;

    Currency subtotal() const { return charges + adjustments; }
    Currency balance() const { return charges + adjustments + payments; }

    // "$0.00" (a negative amount shows "-$1.00").
    static QString format(Currency amount);
    // The labelled figures as the totals panel shows them: "Charges:", "Adjustments:", "Subtotal:",
    // "Payment:", "Balance:", "Policy 1:", "Policy 2:", "Policy 3:", "Guarantor:", "Adjustment:",
    // "YTD:", "Account Total".
    QList<QPair<QString, QString>> lines() const;
};
// The lines a window holds that are not (or not so) in the ledger yet: `rows` are its lines, saved
// or new; `replaced` the entry numbers of saved lines it holds edited or deleted, whose ledger rows
// the estimate leaves out.
struct ShownLines {
    QList<RowData> rows;
    QSet<std::int64_t> replaced;
};
// All zero when the chart or the case is not given. With `shown`, the figures are those of the
// ledger as the window's lines would leave it.
CaseEstimate caseEstimate(Connection& c, const QString& chart, std::int64_t caseNumber, const QDate& today,
                          const ShownLines* shown = nullptr);

// The "Quick Balance" of a guarantor: what each patient of the guarantor's cases owes now.
struct QuickBalanceLine {
    QString chart;
    QString name;          // "Last, First M", or "Missing" when the patient row is absent
    Currency amount;
    QString text() const;  // chart, name and amount ("%.2f") separated by tabs
};
struct QuickBalance {
    QString guarantor;             // the chart the list is for (the patient's guarantor when switched)
    QString message;               // shown instead of a list; empty when there is a list
    QList<QuickBalanceLine> lines;
    std::optional<Currency> total; // empty with a message
    QString totalText() const;     // "$" + "%.2f"; empty with a message

    inline static const QString NoCasesMessage = QStringLiteral("There are no cases for this patient");
    inline static const QString NotGuarantorMessage = QStringLiteral("This is not a guarantor's account.");
    inline static const QString ColumnTitles = QStringLiteral("Chart Number\tPatient Name\tAmount");
    inline static const QString TotalCaption = QStringLiteral("Guarantor Remainder Total: $");
    inline static const QString PrintWarning = QStringLiteral(
        "Printing statements from the Quick Balance window does not affect statements in Statement Management "
        "or update the submission count.");
};
QuickBalance guarantorQuickBalance(Connection& c, const QString& chart, bool enforceAcceptAssignment);

// The balance fields of a patient row that posting keeps.
struct PatientBalances {
    Currency accountTotal;                   // Patient Reference Balance
    Currency patientRemainder;               // Patient_Remainder_Balance
    QDate lastPaymentDate;                   // Date of Last Payment
    Currency lastPaymentAmount;              // Last Payment Amount
    QDate lastPatientPaymentDate;            // Last Patient Payment Date
    Currency lastPatientPaymentAmount;       // Last Patient Payment Amount
    bool operator==(const PatientBalances&) const = default;
};
PatientBalances patientBalances(Connection& c, const QString& chart, bool enforceAcceptAssignment);
// Computes and stores them in the patient row, in one unit. `lockOwner`: the owner that holds the
// patient's edit lock (the entry window), so the update goes through its lock; nullptr when none.
// Answers the figures stored; a chart without a patient row stores nothing.
PatientBalances updatePatientBalances(Connection& c, const QString& chart, bool enforceAcceptAssignment,
                                      const LockOwner* lockOwner = nullptr);

} // namespace Balances
