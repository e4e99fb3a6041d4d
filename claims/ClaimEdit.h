#pragma once

#include "ClaimCreation.h"
#include "RowData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class Session;
class TcpTable;

// The claim edit window's logic: one claim with its three payer positions held as an edit buffer
// until Save, the transactions on it, and Add / Split / Remove with their refusals and questions
// (through the session's message boxes).
//
// Each move of transactions commits as one unit together with what it implies: the amounts and
// first dates of service of the claims it touched, and the claims-manager queue for a claim that
// was sent. So the practice check stays clean after every move, not only once the window closes.
// Nothing is asked while a unit is open: every question comes before the writing.
class ClaimEdit
{
public:
    // One payer position as the window shows it.
    struct Payer {
        QString carrier, receiver;
        QString status;   // "0".."7" (Pending only on the first position)
        QString method;   // "P" or "E"
        QDate billingDate;
    };

    // nullopt after "Claim key %u not found" when the claim is not on file.
    static std::optional<ClaimEdit> open(Session& session, ClaimCreation::Mode mode, std::int64_t claim);

    std::int64_t number() const { return m_number; }
    ClaimCreation::Mode mode() const { return m_mode; }
    // "Claim: 12" or "Estimate Claim: 12".
    QString caption() const;
    // The claim as it is on file (read-only fields: chart, case, batches, submissions, ...).
    const RowData& record() const { return m_record; }
    QString chart() const { return m_record.text(QStringLiteral("Chart Number")).trimmed(); }
    QString patientName() const { return m_patient; }

    // The edit buffer; written by save().
    const Payer& payer(int position) const { return m_payers[position - 1]; }
    // A carrier other than the current one that is marked inactive is refused with its message and
    // the position keeps its carrier; answers whether the carrier was taken.
    bool setCarrier(int position, const QString& code);
    void setReceiver(int position, const QString& code);
    // Clicking Challenge raises the position's Challenge flag, any other status lowers it. A code
    // the position does not offer is not taken.
    bool setStatus(int position, const QString& code);
    void setMethod(int position, const QString& method);
    void setBillingDate(int position, const QDate& date);
    QString frequencyType() const { return m_frequency; }
    void setFrequencyType(const QString& type) { m_frequency = type.left(1); }
    QString comment() const { return m_comment; }
    void setComment(const QString& text) { m_comment = text; }
    bool challengeRaised(int position) const { return m_challenge[position - 1]; }

    // The pick lists: carriers with Code, Name, Type, EMC Receiver and Inactive; receivers with
    // Code and Name; each in code order.
    QList<RowData> carrierChoices() const;
    QList<RowData> receiverChoices() const;

    // The statuses a position's radio group offers, in order: "0".."7" on the first, "0".."6" on
    // the others.
    static QStringList statusCodes(int position);

    // Save (F3): the buffer with the user's code, a collection item for each position whose
    // Challenge flag is up, and the hand-over to the event rules, as one unit. An engine error
    // (another workstation holding the claim) is shown with the engine's text and nothing is kept.
    bool save();
    bool saved() const { return m_saved; }
    // Whatever happened, the claim's amount and first date of service are brought up to date.
    void close();

    // The transactions on the claim for the grid, in date order, with "Carrier 1".."Carrier 3": the
    // case's carriers.
    QList<RowData> transactions() const;

    // Add, before its dialog: the claims-manager question, the status refusal and the candidates
    // (nullopt, after the message, when Add cannot go on). The candidates are the chart's and case's
    // unbilled charges the primary carrier is responsible for.
    std::optional<QList<RowData>> addCandidates();
    // The dialog's Add button: refuses an empty selection, then asks; true on Yes.
    bool confirmAdd(const QList<std::int64_t>& entries);
    // Puts the entries whose four diagnosis codes are the claim's on it, refusing each other one
    // with its message. Answers how many were added.
    int add(const QList<std::int64_t>& entries);
    // Moves the entries to a new claim copied from this one; the diagnoses of the new claim are
    // those of `current` (the grid's current transaction) when it is among them, else of the first.
    // Answers the new claim's number, or 0 when refused or failed.
    std::int64_t split(const QList<std::int64_t>& entries, std::int64_t current = 0);
    // Releases the entries from the claim; answers whether they were released.
    bool remove(const QList<std::int64_t>& entries);

    static QString notFoundText(std::int64_t claim);
    inline static const QString InactiveCarrier =
        QStringLiteral("This insurance carrier is inactive.  Please select a different one.");
    inline static const QString SentQuestion = QStringLiteral("This claim has been sent via Claims Manager.  Do you want to continue?");
    inline static const QString SendChangesQuestion = QStringLiteral("Do you want to send the changes to the Claims Manager service?");
    inline static const QString AddNotReady =
        QStringLiteral("To add a transaction to a claim the claim must\rbe marked as Ready To Send for all carriers.");
    inline static const QString NoCandidates = QStringLiteral("There are no qualifying transactions to add to this claim.");
    inline static const QString AddNoneSelected = QStringLiteral("You must select at least one transaction to add.");
    inline static const QString DiagnosisMismatch = QStringLiteral(
        "The diagnosis for this transaction are not the same as \rthe diagnosis on the claim.  This transaction cannot be added\r");
    inline static const QString SplitNoneSelected = QStringLiteral("You must select at least one transaction\rto split from this claim.");
    inline static const QString SplitAll = QStringLiteral("You cannot move all transactions to a new claim");
    inline static const QString RemoveNoneSelected = QStringLiteral("You must select at least one transaction to remove.");
    inline static const QString RemoveAll = QStringLiteral("You cannot remove all transactions from a claim");
    static QString addQuestion(qsizetype count);
    static QString splitQuestion(qsizetype count);
    static QString removeQuestion(qsizetype count);

private:
    ClaimEdit(Session& session, ClaimCreation::Mode mode, std::int64_t claim) : m_session(&session), m_mode(mode), m_number(claim) {}
    bool reload();
    QString claimTable() const;
    QString transactionTable() const;
    // The claim's positions sent through the claims-manager service, as on file now.
    QList<int> sentPositions() const;
    // The Claims Manager question when the claim was sent; false on No.
    bool sentMayGoOn(const QList<int>& sent);
    // Of `entries`, those on this claim; and how many the claim carries.
    // The charges a claim is made of (types below "H"): none left would leave it empty.
    std::int64_t carried(std::int64_t claim) const;
    QList<std::int64_t> onClaim(const QList<std::int64_t>& entries, std::int64_t* total) const;
    // After a move, inside its unit: amounts of the claims touched, and each sent position told to
    // the claims-manager service (its flag cleared, its status "1" when `ready`).
    void settle(const QList<std::int64_t>& claims, const QList<int>& sent, bool ready);
    // Puts each entry still `eligible` on claim `to` (0: none) under its record lock, so a
    // transaction another window holds fails the unit with the engine's message. Answers how many.
    int move(const QList<std::int64_t>& entries, std::int64_t to, const std::function<bool(TcpTable&)>& eligible);

    Session* m_session;
    ClaimCreation::Mode m_mode;
    std::int64_t m_number;
    RowData m_record;
    QString m_patient;
    std::array<Payer, 3> m_payers;
    std::array<bool, 3> m_challenge{false, false, false};
    QString m_frequency, m_comment;
    bool m_saved = false;
};
