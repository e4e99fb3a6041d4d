/*
 * Edits one row of KVCAS for the case window. It keeps two copies of the case: m_record, which the
 * window's setters change, and m_stored, the row as last read or the defaults a new case began
 * from. isModified and write compare these two column by column. newCase, open and copyCase load
 * the pair and set m_open, m_isNew and m_caseNumber. Field handlers and save return a CaseFocus
 * naming the page and field to go back to, or nothing when the input passes. save runs its checks
 * and questions in a fixed order; write then commits the row, and the statement release when
 * needed, in one transaction and rereads the row.
 */
#include "CaseEditor.h"

#include "CaseAccounts.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PatientLock.h"
#include "PermissionItems.h"
#include "Session.h"
#include "RecordChanges.h"
#include "RelationshipCodes.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

namespace {

const QString Cases = QStringLiteral("KVCAS");
const QString CaseNumberColumn = QStringLiteral("Case Number");
const QString ChartColumn = QStringLiteral("Chart Number");
const QString Description = QStringLiteral("Description");
const QString Guarantor = QStringLiteral("Guarantor");
const QString CashCase = QStringLiteral("Cash Case");
const QString PrintStatements = QStringLiteral("Print Patient Statements");
const QString Pregnancy = QStringLiteral("Pregnancy Indicator");
const QString Illness = QStringLiteral("Illness Indicator");
const QString CaseClosed = QStringLiteral("Case Closed");

// The policy number fills %1, so "Insurance Carrier #%1" with policy 2 becomes "Insurance Carrier
// #2".
QString policyColumn(const char* name, int policy)
{
    return QString::fromLatin1(name).arg(policy);
}

// Cases carry three policies; per-policy handlers ignore any other number.
bool validPolicy(int policy) { return policy >= 1 && policy <= 3; }

// An exact-match lookup on the case-number index, shared by readCase, deleteCase and write so that
// all three find the same row.
void openByCaseNumber(TcpTable& t)
{
    t.setTableName(Cases);
    t.setIndexName(QStringLiteral("IDXCASENUMBER"));
    t.setExactMatch(true);
    t.open();
}

// The code is trimmed and uppercased to match the key column requested with the upper-case flag.
// No match gives nullopt.
std::optional<RowData> findByCode(Connection& c, const QString& table, const QString& column, const QString& code)
{
    return RowQueries::selectOne(
        c, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, RowQueries::keyColumn(c, table, column, true)),
        {code.trimmed().toUpper()});
}

} // namespace

const QString CaseEditor::DescriptionMissing = QStringLiteral("A description has not been entered for this case.");
const QString CaseEditor::GuarantorMissing = QStringLiteral("A guarantor has not been entered for this case.");
const QString CaseEditor::GuarantorChangedTitle = QStringLiteral("Guarantor Changed");
const QString CaseEditor::CashCaseQuestion =
    QStringLiteral("Turning off patient statements for cash cases, renders the case unbillable.\rDo you want to continue?");
const QString CaseEditor::MalePregnancy =
    QStringLiteral("This patient is a male.  A male patient cannot have pregnancy checked.");
const QString CaseEditor::MaleLmp = QStringLiteral("Male patients cannot have LMP as an illness indicator.");
const QString CaseEditor::CloseCaseQuestion = QStringLiteral("Are you sure you wish to close this case?");
const QString CaseEditor::CloseCaseTitle = QStringLiteral("Confirm Close Case");
const QString CaseEditor::BalanceQuestion =
    QStringLiteral("The case has a non-zero balance. Are you sure you wish to close it?");
const QString CaseEditor::BalanceTitle = QStringLiteral("Non-zero Case Balance");
const QString CaseEditor::DuplicateDiagnosis = QStringLiteral("You have two diagnosis set for the same diagnosis code.");
const QString CaseEditor::InactiveCarrier =
    QStringLiteral("This insurance carrier is inactive.  Please select a different one.");
const QString CaseEditor::AcceptAssignmentNotice = QStringLiteral(
    "Changing the accept assignment will only affect new transactions.\rCurrent transactions must be saved again in "
    "order for these changes to be applied.");
const QString CaseEditor::UnsavedChangesQuestion =
    QStringLiteral("The case information has changed. Do you want to save your changes?");
const QString CaseEditor::InstitutionalNeedsSavedCase =
    QStringLiteral("A new case must be saved before you can enter the UB04 field information.");
const QString CaseEditor::DeleteCaseQuestion = QStringLiteral("Are you sure you want to delete this case?");
const QString CaseEditor::CaseHasTransactions =
    QStringLiteral("This case has transactions and cannot be deleted.");

// "\r" breaks the message into lines, and the previous guarantor is named twice.
QString CaseEditor::guarantorChangedQuestion(const QString& previous, const QString& current)
{
    const QString cr = QStringLiteral("\r");
    return QStringLiteral("Changing the guarantor from ") + previous + QStringLiteral(" to ") + current
           + QStringLiteral(" will delete all existing ") + cr + QStringLiteral("statements linked to this case and guarantor ")
           + previous + QStringLiteral(". A new statement ") + cr + QStringLiteral("will be created for this case with ")
           + current + QStringLiteral(" as the guarantor.") + cr + cr + QStringLiteral("Do you want to continue?");
}

QString CaseEditor::policyDatesMessage(int policy)
{
    return QStringLiteral("The Policy %1 end date is before the Policy %1 start date.").arg(policy);
}

QString CaseEditor::invalidDiagnosisMessage(const QString& code)
{
    return QStringLiteral("Diagnosis code ") + code + QStringLiteral(" is invalid.  This Case will not be saved ")
           + QStringLiteral("until this diagnosis code is corrected.");
}

QString CaseEditor::inactiveDiagnosisQuestion(const QString& code)
{
    return QStringLiteral("Diagnosis code ") + code + QStringLiteral(" is inactive.  ")
           + QStringLiteral("Do you wish to use it anyway?");
}

QString CaseEditor::notFoundMessage(std::int64_t caseNumber)
{
    return QStringLiteral("Case %1 was not found.").arg(caseNumber);
}

// Numbers 1 to 4 give "Diagnosis 3" style columns; 5 and up give "Diagnosis_Code5" style columns.
QString CaseEditor::diagnosisColumn(int n)
{
    return n <= 4 ? QStringLiteral("Diagnosis %1").arg(n) : QStringLiteral("Diagnosis_Code%1").arg(n);
}

// Any number other than 2 or 3 maps to the first policy page.
CasePage CaseEditor::policyPage(int policy)
{
    return policy == 3 ? CasePage::Policy3 : policy == 2 ? CasePage::Policy2 : CasePage::Policy1;
}

CaseEditor::CaseEditor(Session& session)
    : m_c(session.connection()), m_clock(session.clock()), m_boxes(session.boxes()), m_session(session),
      m_options(MasterFileOptions::from(session.options()))
{}

CaseEditor::~CaseEditor() = default;

// The column test ignores case, so "chart number" is refused as well.
void CaseEditor::setValue(const QString& column, const Value& value)
{
    // The key and the patient are the case's identity.
    if (column.compare(CaseNumberColumn, Qt::CaseInsensitive) == 0 || column.compare(ChartColumn, Qt::CaseInsensitive) == 0)
        return;
    m_record.set(column, value);
}

bool CaseEditor::isModified() const
{
    // A closed editor never reports changes, whatever its copies hold.
    return m_open && !RecordChanges::changedColumns(m_record, m_stored).isEmpty();
}

// Warns first, then returns the focus with the same text. Callers pass the result straight back to
// the window.
std::optional<CaseFocus> CaseEditor::refuse(CasePage page, const QString& field, const QString& message)
{
    m_boxes.warning(message);
    return CaseFocus{page, field, message};
}

// A missing patient leaves m_patient empty. save then sees no sex, and its corrections for male
// patients do not fire.
bool CaseEditor::loadPatient(const QString& chartNumber)
{
    std::optional<RowData> p = TransactionLookup::findPatient(m_c, chartNumber);
    m_patient = p ? *p : RowData();
    return p.has_value();
}

// Table defaults, overridden for the chart and for the relationship fields of all three policies.
// The chart is uppercased here, unlike the trimmed-only key CaseAccounts uses.
RowData CaseEditor::newCaseDefaults(const QString& chartNumber) const
{
    RowData r = RecordChanges::defaults(m_c.tableDef(Cases));
    r.set(ChartColumn, chartNumber.trimmed().toUpper());
    for (int policy = 1; policy <= 3; ++policy) {
        r.set(policyColumn("Insured Relationship #%1", policy), NewCaseRelationship);
        r.set(policyColumn("Insured Relationship Code #%1", policy), NewCaseRelationshipCode);
    }
    r.set(QStringLiteral("Price Code"), QStringLiteral("A"));
    r.set(QStringLiteral("User Code"), m_session.userCode());
    r.set(QStringLiteral("Date Created"), m_clock.today());
    r.set(CashCase, false);
    return r;
}

// An empty RowData signals "not found", which open turns into a warning.
RowData CaseEditor::readCase(std::int64_t caseNumber)
{
    TcpTable t(m_c);
    openByCaseNumber(t);
    if (!t.findKey({caseNumber}))
        return {};
    return RowData::fromTable(t);
}

bool CaseEditor::newCase(const QString& chartNumber)
{
    if (!m_session.allowed(PermissionItems::NewCase))
        return false;
    try {
        loadPatient(chartNumber);
        // Both copies start equal, so a fresh case counts as unmodified until a field changes.
        m_record = m_stored = newCaseDefaults(chartNumber);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    m_isNew = true;
    m_open = true;
    // Case number 0 and an empty previous guarantor mark the case unsaved, so save skips the
    // guarantor-change question.
    m_caseNumber = 0;
    m_previousGuarantor.clear();
    m_guarantorChanged = false;
    return true;
}

bool CaseEditor::open(std::int64_t caseNumber)
{
    if (!m_session.allowed(PermissionItems::EditCase))
        return false;
    RowData row;
    try {
        row = readCase(caseNumber);
        if (row.isEmpty()) {
            m_boxes.warning(notFoundMessage(caseNumber));
            return false;
        }
        loadPatient(row.text(ChartColumn));
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    // Editor state changes only after both reads succeed, so a failed open leaves the previous
    // case in place.
    m_record = m_stored = row;
    m_isNew = false;
    m_open = true;
    m_caseNumber = caseNumber;
    // Trimmed baseline that save compares the edited guarantor against.
    m_previousGuarantor = row.text(Guarantor).trimmed();
    m_guarantorChanged = false;
    return true;
}

bool CaseEditor::copyCase()
{
    if (!m_open || !m_session.allowed(PermissionItems::CopyCase))
        return false;
    // The copy keeps the edited values, not the stored ones, and drops the key, the modification
    // date and the closed flag.
    RowData copy = m_record;
    copy.set(CaseNumberColumn, Value());
    copy.set(QStringLiteral("Date Created"), m_clock.today());
    copy.set(QStringLiteral("User Code"), m_session.userCode());
    copy.set(QStringLiteral("Date Modified"), Value());
    copy.set(CaseClosed, false);
    try {
        // Against the defaults, so that the copy counts as unsaved work.
        m_stored = newCaseDefaults(chartNumber());
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    m_record = copy;
    m_isNew = true;
    m_caseNumber = 0;
    m_previousGuarantor.clear();
    m_guarantorChanged = false;
    return true;
}

bool CaseEditor::deleteCase()
{
    if (!m_open || !m_session.allowed(PermissionItems::DeleteCase))
        return false;
    // An unsaved case has nothing in the database; closing the editor is enough.
    if (m_isNew) {
        m_open = false;
        return true;
    }
    try {
        if (CaseAccounts::hasTransactions(m_c, chartNumber(), m_caseNumber)) {
            m_boxes.warning(CaseHasTransactions);
            return false;
        }
        // No is the default button, so an accidental Enter keeps the case.
        if (m_boxes.askYesNo(DeleteCaseQuestion, {}, MessageBoxes::No) != MessageBoxes::Yes)
            return false;
        // The case row and its satellite rows are removed under one transaction and committed
        // together.
        Transaction tx(m_c);
        TcpTable t(m_c);
        openByCaseNumber(t);
        t.setLockOwner(&m_lockOwner);
        // If another user already removed the row, the satellite deletes still run.
        if (t.findKey({m_caseNumber}))
            t.remove();
        // The case's satellites go with it.
        using RowQueries::keyColumn;
        const QString custom = QStringLiteral("KVCCD"), institutional = QStringLiteral("KVUBF");
        // KVCCD rows are matched by case number alone; KVUBF rows by chart and case number.
        if (m_c.hasTable(custom))
            TcpQuery::exec(m_c, QStringLiteral("DELETE FROM KVCCD WHERE %1 = ?").arg(keyColumn(m_c, custom, CaseNumberColumn)),
                           {m_caseNumber});
        if (m_c.hasTable(institutional))
            TcpQuery::exec(m_c, QStringLiteral("DELETE FROM KVUBF WHERE %1 = ? AND [Case Number] = ?")
                                    .arg(keyColumn(m_c, institutional, ChartColumn, true)),
                           {chartNumber().toUpper(), m_caseNumber});
        tx.commit();
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    m_open = false;
    m_isNew = false;
    m_caseNumber = 0;
    m_record = m_stored = RowData();
    return true;
}

bool CaseEditor::leaveCase()
{
    if (!isModified())
        return true;
    // Yes saves and succeeds only if save raised no refusal; No discards the edits through revert;
    // Cancel keeps the user on this case.
    const MessageBoxes::Button answer = m_boxes.ask(UnsavedChangesQuestion, {},
                                                    MessageBoxes::Buttons(MessageBoxes::Yes) | MessageBoxes::No | MessageBoxes::Cancel,
                                                    MessageBoxes::Yes);
    if (answer == MessageBoxes::Yes)
        return !save().has_value();
    if (answer == MessageBoxes::No) {
        revert();
        return true;
    }
    return false;
}

bool CaseEditor::moveToCase(std::int64_t caseNumber)
{
    // The other case is opened only after this one has been saved or discarded.
    return leaveCase() && open(caseNumber);
}

// Returns the first other field holding the same code, ignoring case, or 0. With Diagnosis 2 and
// Diagnosis_Code5 both "J10", field 2 yields 5 and field 5 yields 2.
int CaseEditor::duplicateDiagnosis(int n) const
{
    const QString code = m_record.text(diagnosisColumn(n)).trimmed();
    if (code.isEmpty())
        return 0;
    for (int other = 1; other <= m_options.numberOfDiagnosis; ++other)
        if (other != n && m_record.text(diagnosisColumn(other)).trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return other;
    return 0;
}

std::optional<CaseFocus> CaseEditor::diagnosisEntered(int n)
{
    // Up to eight fields are checked here, whatever the configured count.
    if (!m_open || n < 1 || n > 8)
        return std::nullopt;
    const QString column = diagnosisColumn(n);
    const QString code = m_record.text(column).trimmed();
    if (code.isEmpty())
        return std::nullopt;
    try {
        const std::optional<RowData> diagnosis = findByCode(m_c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), code);
        if (!diagnosis)
            return refuse(CasePage::Diagnosis, column, invalidDiagnosisMessage(code));
        // If the user declines an inactive code, the field is cleared and focus returns with an
        // empty message, so no further warning is shown.
        if (diagnosis->flag(QStringLiteral("Inactive"))
            && m_boxes.askYesNo(inactiveDiagnosisQuestion(code)) != MessageBoxes::Yes) {
            m_record.set(column, Value());
            return CaseFocus{CasePage::Diagnosis, column, QString()};
        }
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return CaseFocus{CasePage::Diagnosis, column, e.text()};
    }
    if (duplicateDiagnosis(n))
        return refuse(CasePage::Diagnosis, column, DuplicateDiagnosis);
    return std::nullopt;
}

std::optional<CaseFocus> CaseEditor::checkDiagnoses()
{
    // Codes that do not exist are checked first; duplicates only after every code is known.
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n) {
        const QString code = m_record.text(diagnosisColumn(n)).trimmed();
        if (!code.isEmpty() && !findByCode(m_c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), code))
            return refuse(CasePage::Diagnosis, diagnosisColumn(n), invalidDiagnosisMessage(code));
    }
    // The later of two equal fields gets the focus.
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n) {
        const int other = duplicateDiagnosis(n);
        // In the J10 example, field 2 finds 5 and passes, while field 5 finds 2 and is refused.
        if (other && other < n)
            return refuse(CasePage::Diagnosis, diagnosisColumn(n), DuplicateDiagnosis);
    }
    return std::nullopt;
}

std::optional<CaseFocus> CaseEditor::carrierEntered(int policy)
{
    if (!m_open || !validPolicy(policy))
        return std::nullopt;
    const QString column = policyColumn("Insurance Carrier #%1", policy);
    const QString code = m_record.text(column).trimmed();
    if (code.isEmpty())
        return std::nullopt;
    try {
        const std::optional<RowData> carrier = findByCode(m_c, QStringLiteral("KVINS"), QStringLiteral("Code"), code);
        // An unknown carrier code passes; only an existing inactive carrier is refused.
        if (carrier && carrier->flag(QStringLiteral("Inactive")))
            return refuse(policyPage(policy), column, InactiveCarrier);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return CaseFocus{policyPage(policy), column, e.text()};
    }
    return std::nullopt;
}

void CaseEditor::setRelationship(int policy, const QString& name)
{
    if (!validPolicy(policy))
        return;
    // Both the code and the short relationship text are derived from the same name, so they cannot
    // disagree.
    m_record.set(policyColumn("Insured Relationship Code #%1", policy), relationshipCode(name));
    m_record.set(policyColumn("Insured Relationship #%1", policy), shortRelationship(name));
}

void CaseEditor::setAcceptAssignment(int policy, bool accept)
{
    if (!validPolicy(policy))
        return;
    const QString column = policyColumn("Accept Assignment #%1", policy);
    const bool before = m_record.flag(column);
    m_record.set(column, accept);
    // A new case has no transactions the change could miss.
    if (before != accept && !m_isNew)
        m_boxes.inform(AcceptAssignmentNotice);
}

bool CaseEditor::setCaseClosed(bool closed)
{
    if (!m_open)
        return false;
    // The balance is checked only when a saved case that is stored open is being closed. A new
    // case, or one already stored closed, is set directly.
    if (closed && !m_isNew && !m_stored.flag(CaseClosed)) {
        Currency balance;
        try {
            balance = CaseAccounts::closingBalance(m_c, chartNumber(), m_caseNumber);
        } catch (const DataError& e) {
            m_boxes.error(e.text());
            m_record.set(CaseClosed, false);
            return false;
        }
        // The default Currency counts as a zero balance. An error or a No answer resets the flag,
        // so the window's checkbox can follow the return value.
        if (balance != Currency()
            && m_boxes.ask(BalanceQuestion, BalanceTitle, MessageBoxes::Buttons(MessageBoxes::Yes) | MessageBoxes::No,
                           MessageBoxes::No)
                   != MessageBoxes::Yes) {
            m_record.set(CaseClosed, false);
            return false;
        }
    }
    m_record.set(CaseClosed, closed);
    return closed;
}

bool CaseEditor::mayEnterInstitutionalData()
{
    if (!m_open)
        return false;
    // Institutional data needs the case number, which exists only after the first save.
    if (m_isNew) {
        m_boxes.warning(InstitutionalNeedsSavedCase);
        return false;
    }
    return true;
}

std::optional<CaseFocus> CaseEditor::save()
{
    // A closed editor gets an empty focus rather than nullopt, so the caller does not treat it as
    // saved.
    if (!m_open)
        return CaseFocus{};
    try {
        if (m_record.isBlank(Description))
            return refuse(CasePage::Personal, Description, DescriptionMissing);
        if (m_record.isBlank(Guarantor))
            return refuse(CasePage::Account, Guarantor, GuarantorMissing);

        const QString guarantor = m_record.text(Guarantor).trimmed();
        bool releaseStatements = false;
        // The question comes only when a saved case's guarantor really changes, ignoring case, and
        // the previous guarantor still has unfinished statements on this case. Cancel is the
        // default.
        if (!m_isNew && !m_previousGuarantor.isEmpty()
            && m_previousGuarantor.compare(guarantor, Qt::CaseInsensitive) != 0
            && CaseAccounts::openStatementsOfCase(m_c, chartNumber(), m_caseNumber, m_previousGuarantor) > 0) {
            if (m_boxes.ask(guarantorChangedQuestion(m_previousGuarantor, guarantor), GuarantorChangedTitle,
                            MessageBoxes::Buttons(MessageBoxes::Ok) | MessageBoxes::Cancel, MessageBoxes::Cancel)
                != MessageBoxes::Ok)
                return CaseFocus{CasePage::Account, Guarantor, QString()};
            releaseStatements = true;
        }

        // A cash case with statements turned off needs confirmation; No sends the focus to the
        // statements field.
        if (m_record.flag(CashCase) && !m_record.flag(PrintStatements)
            && m_boxes.askYesNo(CashCaseQuestion) != MessageBoxes::Yes)
            return CaseFocus{CasePage::Personal, PrintStatements, QString()};

        // Sex conflicts are corrected with a warning and the save continues, unlike the refusals
        // above.
        const bool male = m_patient.text(QStringLiteral("Sex")).trimmed().toUpper() == QStringLiteral("MALE");
        if (male && m_record.flag(Pregnancy)) {
            m_boxes.warning(MalePregnancy);
            m_record.set(Pregnancy, false);
        }
        if (male && m_record.text(Illness).trimmed().toUpper() == QStringLiteral("LMP")) {
            m_boxes.warning(MaleLmp);
            m_record.set(Illness, Value());
        }

        // Each policy is checked only when both dates are valid, and equal dates pass.
        for (int policy = 1; policy <= 3; ++policy) {
            const QString endColumn = policyColumn("Policy #%1 End Date", policy);
            const QDate start = m_record.date(policyColumn("Policy #%1 Start Date", policy));
            const QDate end = m_record.date(endColumn);
            if (end.isValid() && start.isValid() && end < start)
                return refuse(policyPage(policy), endColumn, policyDatesMessage(policy));
        }

        // The whole-case diagnosis check runs on every save, because field handlers run only when
        // a field is entered.
        if (auto refused = checkDiagnoses())
            return refused;

        // Asked only when the case is being closed now, not on every save of a closed case.
        if (m_record.flag(CaseClosed) && !m_stored.flag(CaseClosed)
            && m_boxes.ask(CloseCaseQuestion, CloseCaseTitle, MessageBoxes::Buttons(MessageBoxes::Yes) | MessageBoxes::No,
                           MessageBoxes::No)
                   != MessageBoxes::Yes)
            m_record.set(CaseClosed, false);

        // Releasing the statements changes the chart's transactions: the patient must be free.
        PatientLock patientLock(m_c, &m_lockOwner);
        // The lock is requested only when transactions will change; an ordinary save does not need
        // the patient free.
        if (releaseStatements && !patientLock.acquire(chartNumber(), m_boxes))
            return CaseFocus{CasePage::Account, Guarantor, patientLock.refusal()};
        write(releaseStatements);
        // Records whether the last successful save released statements.
        m_guarantorChanged = releaseStatements;
        return std::nullopt;
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return CaseFocus{CasePage::Personal, QString(), e.text()};
    }
}

void CaseEditor::write(bool releaseStatements)
{
    // Releasing statements and writing the case share this transaction, so a failed case write
    // cannot leave the statements released on their own.
    Transaction tx(m_c);
    if (releaseStatements)
        CaseAccounts::releaseStatements(m_c, chartNumber(), m_caseNumber, m_c.now());
    TcpTable t(m_c);
    std::int64_t caseNumber = m_caseNumber;
    if (m_isNew) {
        t.setTableName(Cases);
        t.open();
        t.append();
        // A failed write cancels the pending append before the error propagates, so the table is
        // not left in insert mode.
        try {
            m_record.writeTo(t);
            t.post();
        } catch (...) {
            t.cancel();
            throw;
        }
        // The new row's key is the auto-increment value just assigned.
        caseNumber = m_c.lastAutoInc();
    } else {
        // Only changed columns are posted, which leaves other users' edits to untouched columns in
        // place.
        const QStringList changed = RecordChanges::changedColumns(m_record, m_stored);
        if (!changed.isEmpty()) {
            openByCaseNumber(t);
            t.setLockOwner(&m_lockOwner);
            if (!t.findKey({m_caseNumber}))
                throw DataError(DataError::NotPositioned,
                                QStringLiteral("The record of table %1 was deleted by another user.").arg(Cases));
            RecordChanges::postColumns(m_record, changed, t);
        }
    }
    // The commit happens even when no column changed, since a statement release may still be
    // pending.
    tx.commit();

    m_caseNumber = caseNumber;
    m_isNew = false;
    // Rereading makes m_stored match the database, so isModified is false right after a save, and
    // refreshes the guarantor baseline.
    m_record = m_stored = readCase(caseNumber);
    m_previousGuarantor = m_record.text(Guarantor).trimmed();
}
