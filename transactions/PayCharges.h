#pragma once

#include "Applications.h"
#include "Currency.h"
#include "RowData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

class MessageBoxes;

// The logic of TformPayCharges ("Apply Payment to Charges"): one payment or adjustment line of the
// transaction entry window applied to the charges of its case. It works on copies of the window's
// rows; close() hands back what the user did, and writeBack() puts it into the window's row sets.
// Nothing reaches the database until transaction entry saves.
//
// Which charges are offered: every charge line of the window, except that a line of an insurance
// carrier (Who Paid "1" to "3") is offered only the charges that carrier is responsible for; a
// charge the line is already applied to is always offered, so its application can be changed or
// taken off.
//
// How it is written back, so that the window shows before the save what the recomputation after the
// save will find (a charge's amounts paid are the sums of its application rows by payer):
//  - the line's application to a charge is updated, added, or marked deleted when it becomes 0;
//    a carrier line keeps (or gets) an application of 0.00 on a charge whose Complete box is
//    checked, because a carrier's paid flag survives the save only while an application of that
//    carrier exists;
//  - the charge's amount paid of the payer (Adjustment Amount for an adjustment) moves by the
//    change; a copayment line ("J", "K", "L") also moves the charge's Copayment_Amount_Paid and
//    settles Copayment_Paid by the copay rule when the charge requires a copay;
//  - the Complete box is the payer's paid flag: Insurance n Paid for a carrier, Attorney Paid for
//    the attorney, Guarantor Paid otherwise;
//  - the line's Unapplied Amount becomes the dialog's unapplied figure.
class PayCharges
{
public:
    struct Input {
        QString patientName;
        QString payorName;
        bool isAdjustment = false;
        QString type;                  // Transaction Type of the line
        QString whoPaid;               // the line's payer: "1".."3", "G", "A"; may be blank on an adjustment
        Currency amount;
        std::int64_t paymentEntry = 0; // entry number of the line (temporary for an unsaved one)
        std::int64_t depositId = 0;
        bool negateAdjustment = false; // an adjustment's typed amounts are stored negative too
        QList<RowData> charges;        // the window's charge rows
        QList<ApplicationRow> applications;   // the window's application rows
    };

    struct Row {
        std::int64_t chargeEntry = 0;
        bool complete = false;
        Currency charge;               // "Charge"
        QString procedure;             // "Procedure"
        QString document;              // "Document"
        QDate dateFrom;                // "Date From"
        Currency balance;              // "Balance"
        Currency totalPaid;            // "Total Paid"
        Currency thisPayment;          // "This Payment"
        // Not shown.
        bool copayRequired = false;
        bool copayPaid = false;
        std::int64_t statementNumber = 0;
        Currency appliedBefore;        // the line's application when the dialog opened
    };

    struct Result {
        std::int64_t paymentEntry = 0;
        QString type;
        QString applicationPayer;      // Who Paid of the application rows: blank for an adjustment
        QString completeFlag;          // the charge column the Complete box stands for
        std::int64_t depositId = 0;
        Currency unapplied;
        QList<Row> rows;
    };

    PayCharges(MessageBoxes& boxes, Input input);

    // "Apply Payment to Charges" / "Apply Adjustment to Charges".
    QString caption() const;
    // "Payment From: <payor>" / "Adjustment".
    QString payorText() const;
    // "For: <patient>".
    QString forText() const;
    inline static const int FixedWidth = 585;

    const QList<Row>& rows() const { return m_rows; }
    // The cover over an empty grid; empty when there are rows.
    QString coverText() const;
    // "There is 1 charge entry." / "There are %d charge entries.".
    QString footerText() const;

    Currency unapplied() const { return m_unapplied; }
    QString unappliedText() const;     // two decimals
    bool unappliedIsRed() const;       // a payment applied beyond its amount

    bool autoComplete() const { return m_autoComplete; }
    void setAutoComplete(bool on) { m_autoComplete = on; }
    bool showsApplyToCopay() const;

    // The This Payment cell of a row was left with `typed`.
    void setThisPayment(int row, Currency typed);
    void setComplete(int row, bool complete);
    void applyToOldest();
    void applyToCopay();

    // Close: the take-back notice when due, then what to write back.
    Result close();

    // Puts a closed dialog's result into the entry window's rows (see the class comment).
    static void writeBack(const Result& result, QList<RowData>& charges, RowData& payment,
                          QList<ApplicationRow>& applications);

    inline static const QString PaymentCaption = QStringLiteral("Apply Payment to Charges");
    inline static const QString AdjustmentCaption = QStringLiteral("Apply Adjustment to Charges");
    inline static const QString NoChargesText = QStringLiteral("There are no eligible charges to display.");
    inline static const QString ExceedMessage = QStringLiteral("The applied amount exceeds the total amount for this payment.");
    inline static const QString FullyAppliedMessage = QStringLiteral("This Payment has been fully applied.");
    inline static const QString NothingToApplyMessage = QStringLiteral("Unapplied amount is $0.00.  No payments added.");
    inline static const QString CompleteWarningTitle = QStringLiteral("Complete Status Changed");
    inline static const QString CompleteWarning = QStringLiteral(
        "Removing this checkmark may affect the remainder status of this charge.\rIn order to ensure accurate billing, "
        "you will need to remove this charge from\rany remainder statements in Statement Management");
    static QString leftUnappliedMessage(Currency left);
    static QString takeBackMessage(Currency applied);

private:
    void change(int row, Currency newPayment);
    void recompute();
    void applyInOrder(bool copayOnly);
    void takeBackNotice();
    Currency appliedInGrid() const;

    MessageBoxes& m_boxes;
    Input m_in;
    QList<Row> m_rows;
    Currency m_hiddenApplied;   // the line's applications to charges the window does not show
    Currency m_unapplied;
    bool m_autoComplete = false;
};
