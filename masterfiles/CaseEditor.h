#pragma once

#include "MasterFileOptions.h"
#include "RecordLock.h"
#include "RowData.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class Clock;
class Connection;
class MessageBoxes;
class Session;

// The pages of the case window, in the order of its tabs; Personal is the first.
enum class CasePage {
    Personal,        // description, cash case, patient statements, case closed, employment
    Account,         // guarantor, providers, referral, billing and price codes, visits
    Diagnosis,
    Condition,       // illness indicator, pregnancy, accident, dates of the condition
    Miscellaneous,
    Policy1,
    Policy2,
    Policy3,
    Medicaid,
    Comment,
    Institutional,   // the UB-04 data
};

// Where the window puts the user after a refused save or check: the page to bring to the front,
// the field (a KVCAS column) to focus, and the message shown; an empty message when the user stopped
// the save with an answer.
struct CaseFocus {
    CasePage page = CasePage::Personal;
    QString field;
    QString message;
};

// The logic of the case window: one KVCAS row of one patient being created or edited, with the
// patient's row (for Sex) and the guarantor the case had when it was opened. The window binds its
// fields to record() by column name and calls the commands; every message and question goes through
// the message boxes.
class CaseEditor
{
public:
    explicit CaseEditor(Session& session);
    ~CaseEditor();
    CaseEditor(const CaseEditor&) = delete;
    CaseEditor& operator=(const CaseEditor&) = delete;

    // A new case of the patient with its defaults (New Case permission).
    bool newCase(const QString& chartNumber);
    // An existing case (Edit Case permission). False when refused or not found.
    bool open(std::int64_t caseNumber);
    // A new, unsaved case holding the current case's data (Copy Case permission).
    bool copyCase();
    // Deletes the saved case after a confirmation (Delete Case permission); a case that has
    // transactions is refused. The editor is closed afterwards.
    bool deleteCase();

    // Another case of the same patient: the unsaved-change question first (see leaveCase()).
    bool moveToCase(std::int64_t caseNumber);
    // Before the window leaves the case: with unsaved changes, asks whether to save them. Yes saves
    // (and stays when the save is refused), No drops them, Cancel stays. True when the window may go.
    bool leaveCase();

    bool isOpen() const { return m_open; }
    bool isNew() const { return m_isNew; }
    std::int64_t caseNumber() const { return m_caseNumber; }
    QString chartNumber() const { return m_record.text(QStringLiteral("Chart Number")); }
    // The guarantor the case had when it was opened (or last saved).
    const QString& previousGuarantor() const { return m_previousGuarantor; }
    const RowData& patient() const { return m_patient; }

    const RowData& record() const { return m_record; }
    Value value(const QString& column) const { return m_record.value(column); }
    QString text(const QString& column) const { return m_record.text(column); }
    void setValue(const QString& column, const Value& value);
    bool isModified() const;
    void revert() { m_record = m_stored; }

    // Runs the save checks in order and writes the case; nullopt when saved. A change of guarantor
    // that the user confirmed releases the case's transactions from their statements in the same
    // database transaction as the case row.
    std::optional<CaseFocus> save();
    // The last save changed the guarantor of a case that was on statements: a new statement for the
    // new guarantor comes from the next statement run.
    bool guarantorChanged() const { return m_guarantorChanged; }

    // Field commands of the window.
    // Ticking Case Closed on a case with a balance asks first; answers the box's new state.
    bool setCaseClosed(bool closed);
    // The relationship chosen by name for policy 1 to 3: the code and the short relationship follow.
    void setRelationship(int policy, const QString& name);
    // Changing an accept-assignment box of a saved case tells what it will and will not change.
    void setAcceptAssignment(int policy, bool accept);
    // Leaving diagnosis field n (1 to 8): unknown, inactive and repeated codes.
    std::optional<CaseFocus> diagnosisEntered(int n);
    // Leaving the carrier field of policy 1 to 3: an inactive carrier is refused.
    std::optional<CaseFocus> carrierEntered(int policy);
    // The UB-04 page opens only for a saved case.
    bool mayEnterInstitutionalData();

    const MasterFileOptions& options() const { return m_options; }
    void setOptions(const MasterFileOptions& options) { m_options = options; }

    // KVCAS column of diagnosis field n (1 to 8).
    static QString diagnosisColumn(int n);
    static CasePage policyPage(int policy);

    static const QString DescriptionMissing;
    static const QString GuarantorMissing;
    static const QString GuarantorChangedTitle;
    static QString guarantorChangedQuestion(const QString& previous, const QString& current);
    static const QString CashCaseQuestion;
    static const QString MalePregnancy;
    static const QString MaleLmp;
    static QString policyDatesMessage(int policy);
    static const QString CloseCaseQuestion;
    static const QString CloseCaseTitle;
    static const QString BalanceQuestion;
    static const QString BalanceTitle;
    static QString invalidDiagnosisMessage(const QString& code);
    static QString inactiveDiagnosisQuestion(const QString& code);
    static const QString DuplicateDiagnosis;
    static const QString InactiveCarrier;
    static const QString AcceptAssignmentNotice;
    static const QString UnsavedChangesQuestion;
    static const QString InstitutionalNeedsSavedCase;
    static const QString DeleteCaseQuestion;
    static const QString CaseHasTransactions;
    static QString notFoundMessage(std::int64_t caseNumber);

private:
    std::optional<CaseFocus> refuse(CasePage page, const QString& field, const QString& message);
    // The save checks that need no answer from the user about the diagnosis codes.
    std::optional<CaseFocus> checkDiagnoses();
    int duplicateDiagnosis(int n) const;
    bool loadPatient(const QString& chartNumber);
    RowData newCaseDefaults(const QString& chartNumber) const;
    void write(bool releaseStatements);
    RowData readCase(std::int64_t caseNumber);

    Connection& m_c;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    Session& m_session;
    MasterFileOptions m_options;
    LockOwner m_lockOwner{QStringLiteral("Case")};

    bool m_open = false;
    bool m_isNew = false;
    std::int64_t m_caseNumber = 0;
    QString m_previousGuarantor;
    bool m_guarantorChanged = false;
    RowData m_patient;
    RowData m_record;
    RowData m_stored;   // as opened or last saved; for a new case, its defaults
};
