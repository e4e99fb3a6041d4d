#pragma once

#include "ChartStatement.h"
#include "Currency.h"
#include "PatientLock.h"
#include "RecordLock.h"
#include "RowData.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class BatchProgress;
class Session;
namespace ApplyPosting {
class Poster;
}

// The logic of "Apply Payment/Adjustments to Charges": one deposit turned into payments and
// adjustments on the charges of one patient. The user's amounts wait as pending entries (one per
// charge touched) until Save, which writes them all in one database transaction: either every
// posting, paid amount, claim and statement status, patient balance and the deposit's new unapplied
// amount is stored, or nothing is and the entries stay for another try.
class PaymentApplication
{
public:
    // What the deposit list hands over (read from the KVDEP row).
    struct Deposit {
        std::int64_t entry = 0;
        QDate date;
        QString payorType;      // "Patient", "Insurance", "Capitation", "Attorney"
        QString carrier, chart, attorney;
        QString payorName, checkNumber;
        Currency unapplied;
        QString paymentCode, adjustmentCode, withholdCode, takeBackCode, deductibleCode, copaymentCode;
        std::int64_t cardEntry = 0;

        bool insurance() const;
        static std::optional<Deposit> read(Session& s, std::int64_t entry);
    };

    enum class Column { Payment, Deductible, Withhold, Allowed, Adjustment, TakeBack, Copay };

    // One charge's pending amounts, as stored: payments and adjustments negative.
    struct Entry {
        std::int64_t charge = 0;
        QString payer;          // "1".."3", "A", "G"
        Currency payment, deductible, withhold, allowed, adjustment, takeBack, copay;
        bool allowedTyped = false;
        bool complete = false;
        QString rejection;
        bool empty() const;
    };

    // A charge of the patient as the grid shows it.
    struct ChargeRow {
        RowData charge;
        QString payer;          // the position the deposit's payer holds on the charge; empty: none
        QString payerText;      // "Primary Carrier", "Secondary Carrier", "Tertiary Carrier", "Attorney", "Guarantor"
    };

    // Per-user check boxes, kept under Defaults\Payment Application.
    struct Choices {
        bool billRemainingInsurances = false;
        bool printStatements = false;
        bool alertClaimsDone = false;
        bool alertStatementsDone = false;
        bool writeOffBalance = false;   // not kept
    };

    PaymentApplication(Session& session, const Deposit& deposit);
    ~PaymentApplication();
    PaymentApplication(const PaymentApplication&) = delete;
    PaymentApplication& operator=(const PaymentApplication&) = delete;

    // Only one application window per workstation: false (and a message) while another is open.
    static bool isOpen();

    const Deposit& deposit() const { return m_dep; }
    Deposit& codes() { return m_dep; }   // the codes at the bottom of the window may be changed
    Choices& choices() { return m_choices; }
    void saveChoices();

    // ---- the patient: locked while the window works on it (another workstation, or another
    // window here, holding it is refused with its message). For a patient deposit a chart that is
    // not the guarantor of the patient's case asks first. Pending entries of the previous patient
    // must be abandoned first.
    bool choosePatient(const QString& chart);
    const QString& chart() const { return m_chart; }
    void setShowUnpaidOnly(bool on);
    void setShowRemainderOnly(bool on);
    // The charges shown, in the order Date From, Entry Number.
    const QList<ChargeRow>& charges() const { return m_rows; }
    void reload();

    // ---- the pending entries
    // Typed amounts follow the sign rule: stored as the negative of their absolute value (the
    // allowed amount is kept as typed). False (with a message) on a charge the payer does not hold.
    bool setAmount(std::int64_t charge, Column column, Currency typed);
    void setComplete(std::int64_t charge, bool complete);
    void setRejection(std::int64_t charge, const QString& code);
    const Entry* entry(std::int64_t charge) const;
    const QList<Entry>& entries() const { return m_entries; }
    bool hasPending() const;
    void clearPending();

    // The deposit's unapplied amount with the pending payments, take-backs and copayments.
    Currency remaining() const;
    // The charge's balance with its pending amounts.
    Currency remainder(std::int64_t charge) const;

    // Pays the shown charges oldest first from what remains; the co-pay form only charges that
    // still owe their copayment, into the Co-pay column.
    void applyToOldest();
    void applyToCopay();

    // The allowed amount from the primary's payment and the covered share; asks before replacing a
    // different stored one (and then computes the disallowed adjustment). Answers whether it changed.
    bool calculateAllowed(std::int64_t charge);
    // The adjustment the carrier disallowed: -(charge - allowed), 0 when the charge is below it.
    bool calculateDisallowed(std::int64_t charge, bool afterAllowedChange = false);

    // F12 on a charge of an insurance deposit: the primary's expected payment (the allowed amount
    // times the covered share of the procedure's insurance category) as the payment and the charge
    // above the allowed amount as the write-off; with less left than expected it asks to apply
    // what remains as the payment alone. Answers whether the row changed.
    bool quickApply(std::int64_t charge);

    // "C&lose Case" of the grid's popup: the charge's case is closed; a case whose charges still
    // hold a balance asks first, as the case window does. Answers whether it was closed.
    bool closeCase(std::int64_t charge);

    // "List Only...": only the charges dated within [from, to], of one document, of one claim
    // (a null date, an empty document or claim 0 does not restrict).
    struct ListOnly {
        QDate from, to;
        QString document;
        std::int64_t claim = 0;
        bool operator==(const ListOnly&) const = default;
    };
    void setListOnly(const ListOnly& only);
    const ListOnly& listOnly() const { return m_listOnly; }

    // Close with pending entries asks; false keeps the window open.
    bool canClose();

    struct SaveResult {
        bool saved = false;
        QList<std::int64_t> created;          // the new transactions
        QList<std::int64_t> claimsDone;       // claims marked done
        QList<std::int64_t> statementsDone;   // statements marked done
        std::int64_t writtenOff = 0;          // small-balance write-off adjustments ("Write off Balance Now")
        // The claims whose next payer is billed on paper and now Ready To Send: what "Bill
        // Remaining Insurances Now" hands to claim output, by the position to bill.
        struct NextClaim {
            std::int64_t claim = 0;
            int position = 2;
            bool operator==(const NextClaim&) const = default;
        };
        QList<NextClaim> nextClaims;
        QList<std::int64_t> claimsToBill(int position) const;
    };
    SaveResult save();

    // "Print Statement Now", after a save: the statement run for the patient's chart, or the
    // patient's last statement if the user wants it.
    ChartStatement::ToPrint statementToPrint(const QString& chart, BatchProgress& progress);

    // ---- texts
    inline static const QString NothingToApplyText = QStringLiteral("Unapplied amount is $0.00.  No payments added.");
    inline static const QString FullyAppliedText = QStringLiteral("This Deposit has been fully applied.");
    static QString leftUnappliedText(Currency left);
    inline static const QString ExceedsQuestion =
        QStringLiteral("The applied amount exceeds the total amount\nfor this payment.  Do you want to continue?");
    inline static const QString NeedCodeText = QStringLiteral("Need code!!");
    inline static const QString NothingCreatedText = QStringLiteral("No payments or adjustments were created.");
    inline static const QString DepositInUseText = QStringLiteral("The current record is in use.  This process cannot complete.");
    inline static const QString AbandonQuestion = QStringLiteral("Do you want to abandon your changes?");
    inline static const QString OneWindowText = QStringLiteral("The payment application window is already open.");
    static QString allowedQuestion(Currency amount);
    static QString notGuarantorQuestion(const QString& payorName, const QString& payorChart);
    static QString claimsDoneText(const QList<std::int64_t>& claims, const QString& position);
    static QString statementsDoneText(const QList<std::int64_t>& statements);
    static QString claimLockedText(std::int64_t claim);
    static QString notHeldText();
    inline static const QString ChargeBelowAllowedText = QStringLiteral("The charge is less than the allowed amount. Quick apply aborted.");
    inline static const QString SecondaryEstimateText =
        QStringLiteral("The estimated amount cannot be calculated for the secondary policy.");
    inline static const QString TertiaryEstimateText =
        QStringLiteral("The estimated amount cannot be calculated for the tertiary policy.");
    static QString quickApplyQuestion(Currency expected, Currency remaining);
    // "Claim Rejection Message: (new)" for a row without a code, else "Claim Rejection Message: " + code.
    static QString rejectionCaption(const QString& code);

    // Lines the save would create; "Need code!!" marks an amount without its code.
    struct Preview {
        std::int64_t charge = 0;
        QString what;     // "Payment", "Co-pay", "Deductible", "Adjustment", "Withhold", "Take Back"
        QString code;
        Currency amount;
        bool needCode = false;
    };
    QList<Preview> viewSoFar() const;

private:
    struct Posted;
    Entry& entryFor(const ChargeRow& row);
    const ChargeRow* row(std::int64_t charge) const;
    QString positionOf(const RowData& charge, const RowData& caseRow) const;
    void applyOldest(bool copay);
    std::optional<RowData> caseOf(const RowData& charge) const;
    void post(ApplyPosting::Poster& poster, const Entry& e, const RowData& charge, SaveResult& result, QString& position);
    void claimDoneCheck(std::int64_t claim, int position, SaveResult& result);
    void tellClaimsManager(std::int64_t claim);
    void updateAllowedTable(const RowData& charge, Currency allowed);

    Session& m_s;
    Deposit m_dep;
    Choices m_choices;
    LockOwner m_owner{QStringLiteral("Payment Application")};
    PatientLock m_patientLock;
    QString m_chart;
    bool m_unpaidOnly = false;
    bool m_remainderOnly = false;
    ListOnly m_listOnly;
    QList<ChargeRow> m_rows;
    QList<Entry> m_entries;
    mutable QHash<std::int64_t, RowData> m_cases;
    bool m_claimLocked = false;
    QSet<std::int64_t> m_managerTold;   // claims the claims-manager service was told about in this save
};
