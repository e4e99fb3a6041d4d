/*
 * Holds one KVPAT row while the patient window creates or edits it. The editor keeps two copies of
 * the row: m_record takes the user's edits and m_stored holds the row as opened, defaulted or last
 * saved, and comparing them gives the modified state and the columns to post. newPatient or open
 * must succeed before save and copyAddress do anything. save checks the row, inserts it under a
 * possibly generated chart number or posts only the changed columns, and can carry changed phone
 * numbers into future appointments in the same transaction. After a save it reads the row back so
 * both copies match the database.
 */
#include "PatientEditor.h"

#include "AppointmentPhones.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "Session.h"
#include "RecordChanges.h"
#include "TcpTable.h"

namespace {

const QString Patients = QStringLiteral("KVPAT");
const QString ChartColumn = QStringLiteral("Chart Number");
const QString LastNameColumn = QStringLiteral("Last Name");
const QString FirstNameColumn = QStringLiteral("First Name");
const QString HomePhone = QStringLiteral("Phone 1");
const QString CellPhone = QStringLiteral("Phone 3");

// A generated number taken by another workstation between the look-up and the post is generated
// again; a few rounds settle any real race.
constexpr int PostAttempts = 5;

// Exact matching on the primary index makes findKey succeed only for the whole chart number, not
// for a prefix of it.
void openByChart(TcpTable& t)
{
    t.setTableName(Patients);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
}

} // namespace

const QString PatientEditor::NewCaption = QStringLiteral("Patient / Guarantor: (new)");
const QString PatientEditor::CaptionPrefix = QStringLiteral("Patient / Guarantor: ");
const QString PatientEditor::LastNameMissing = QStringLiteral("You must enter the patient's last name");
const QString PatientEditor::ReplaceAddressQuestion =
    QStringLiteral("Do you want to replace the current address information?");
const QString PatientEditor::NoFreeChartNumber = QStringLiteral(
    "Every chart number that can be made from this name is already in use.\n"
    "Enter a unique chart number.");
const QString PatientEditor::DefaultBillingCode = QStringLiteral("A");
const QString PatientEditor::DefaultBillingCodeDescription = QStringLiteral("Default Billing Code");

QString PatientEditor::duplicateChartMessage(const QString& chartNumber)
{
    return QStringLiteral("Chart number ") + chartNumber + QStringLiteral(" already exists.\n")
           + QStringLiteral("Enter a unique number or leave it blank\n") + QStringLiteral("to automatically generate it.");
}

QString PatientEditor::notFoundMessage(const QString& chartNumber)
{
    return QStringLiteral("Chart number ") + chartNumber.trimmed() + QStringLiteral(" was not found.");
}

// The options are read once here, and only setOptions changes them later.
PatientEditor::PatientEditor(Session& session)
    : m_c(session.connection()), m_clock(session.clock()), m_boxes(session.boxes()), m_session(session),
      m_options(MasterFileOptions::from(session.options())), m_generator(session.connection())
{}

PatientEditor::~PatientEditor() = default;

QString PatientEditor::caption() const
{
    if (!m_open || m_isNew)
        return NewCaption;
    return CaptionPrefix + m_stored.text(LastNameColumn) + QStringLiteral(", ") + m_stored.text(FirstNameColumn);
}

void PatientEditor::setValue(const QString& column, const Value& value)
{
    // The comparison ignores case, so a write to "chart number" on a saved record is also dropped.
    if (!m_isNew && column.compare(ChartColumn, Qt::CaseInsensitive) == 0)
        return;
    m_record.set(column, value);
}

bool PatientEditor::isModified() const
{
    return m_open && !RecordChanges::changedColumns(m_record, m_stored).isEmpty();
}

// Adds the "A" billing code only when KVBCO lacks it, in a transaction of its own, so the new
// record's Billing Code always names an existing code.
void PatientEditor::ensureDefaultBillingCode()
{
    TcpTable t(m_c);
    t.setTableName(QStringLiteral("KVBCO"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    if (t.findKey({DefaultBillingCode}))
        return;
    Transaction tx(m_c);
    t.append();
    t.setValue(QStringLiteral("Code"), DefaultBillingCode);
    t.setValue(QStringLiteral("Description"), DefaultBillingCodeDescription);
    t.setValue(QStringLiteral("Date Created"), m_clock.today());
    t.post();
    tx.commit();
}

bool PatientEditor::newPatient()
{
    if (!m_session.allowed(PermissionItems::NewPatient))
        return false;
    try {
        ensureDefaultBillingCode();
        // Table defaults come first, and the fixed values below override them.
        m_record = RecordChanges::defaults(m_c.tableDef(Patients));
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    m_record.set(QStringLiteral("Billing Code"), DefaultBillingCode);
    m_record.set(QStringLiteral("Patient Type"), QStringLiteral("Patient"));
    m_record.set(QStringLiteral("Sex"), QStringLiteral("Female"));
    m_record.set(QStringLiteral("Country"), QStringLiteral("USA"));
    m_record.set(QStringLiteral("Date Created"), m_clock.today());
    m_record.set(QStringLiteral("Date of Last Payment"), Value());
    m_record.set(QStringLiteral("Last Patient Payment Date"), Value());
    m_record.set(QStringLiteral("Signature on File"), false);
    m_record.set(QStringLiteral("In Collections"), false);
    m_record.set(QStringLiteral("EntityType"), 1);
    m_record.set(QStringLiteral("User Code"), m_session.userCode());
    // Storing the defaulted row as the baseline means a brand-new record counts as unmodified
    // until the user types something.
    m_stored = m_record;
    m_chart.clear();
    m_isNew = true;
    m_open = true;
    return true;
}

RowData PatientEditor::readPatient(const QString& chartNumber)
{
    TcpTable t(m_c);
    openByChart(t);
    // An empty RowData is the "not found" answer that open and copyAddressFromPatient test for.
    if (!t.findKey({chartNumber.trimmed().toUpper()}))
        return {};
    return RowData::fromTable(t);
}

bool PatientEditor::open(const QString& chartNumber)
{
    if (!m_session.allowed(PermissionItems::EditPatient))
        return false;
    RowData row;
    try {
        row = readPatient(chartNumber);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    if (row.isEmpty()) {
        m_boxes.warning(notFoundMessage(chartNumber));
        return false;
    }
    // Both copies start equal, and m_chart keeps the key that updateExisting will look up even
    // while edits are in progress.
    m_record = m_stored = row;
    m_chart = row.text(ChartColumn);
    m_isNew = false;
    m_open = true;
    return true;
}

std::optional<PatientFocus> PatientEditor::insertNew()
{
    // This is decided once: a typed chart number is never replaced by a generated one, even on a
    // retry.
    const bool generated = m_record.isBlank(ChartColumn);
    TcpTable t(m_c);
    t.setTableName(Patients);
    t.open();
    // Each round generates a fresh number when the chart was blank and tries to append. A
    // constraint violation on a generated number starts the next round. When the number cannot be
    // generated, or a typed number is a duplicate, the user gets a message with a focus on the
    // Chart Number field.
    for (int attempt = 1;; ++attempt) {
        if (generated) {
            const std::optional<QString> number = m_generator.generate(
                m_options.numericChartNumbers, m_record.text(LastNameColumn), m_record.text(FirstNameColumn));
            if (!number) {
                m_boxes.warning(NoFreeChartNumber);
                return PatientFocus{PatientPage::NameAddress, ChartColumn, NoFreeChartNumber};
            }
            m_record.set(ChartColumn, *number);
        }
        try {
            Transaction attemptTx(m_c);
            t.append();
            m_record.writeTo(t);
            t.post();
            attemptTx.commit();
            return std::nullopt;
        } catch (const DataError& e) {
            // The failed append is cancelled so that the next round's append starts from browse
            // state.
            if (t.state() != TcpTable::State::Browse)
                t.cancel();
            // Only key clashes are retried. Every other error reaches the catch in save, which
            // shows it.
            if (e.code() != DataError::ConstraintViolation)
                throw;
            if (!generated) {
                const QString text = duplicateChartMessage(m_record.text(ChartColumn));
                m_boxes.warning(text);
                return PatientFocus{PatientPage::NameAddress, ChartColumn, text};
            }
            // If the fifth generated number still clashes, the error is rethrown and save reports
            // it as a database failure.
            if (attempt >= PostAttempts)
                throw;
        }
    }
}

void PatientEditor::updateExisting()
{
    // Only the columns that differ from the stored row are posted. With nothing changed, no lookup
    // or write happens.
    const QStringList changed = RecordChanges::changedColumns(m_record, m_stored);
    if (changed.isEmpty())
        return;
    TcpTable t(m_c);
    openByChart(t);
    // The post uses the editor's own lock owner.
    t.setLockOwner(&m_lockOwner);
    // The row is found again by the saved chart number. If it has gone, the update stops with an
    // error instead of writing nowhere.
    if (!t.findKey({m_chart}))
        throw DataError(DataError::NotPositioned,
                        QStringLiteral("The record of table %1 was deleted by another user.").arg(Patients));
    RecordChanges::postColumns(m_record, changed, t);
}

std::optional<PatientFocus> PatientEditor::save()
{
    // A closed editor answers with an empty focus, which is a refusal with no message.
    if (!m_open)
        return PatientFocus{};
    // A typed number is normalised before the checks, so " ab1 " is tested and saved as "AB1".
    if (m_isNew)
        m_record.set(ChartColumn, m_record.text(ChartColumn).trimmed().toUpper());
    try {
        // This early check gives the duplicate message before any transaction opens. insertNew
        // still catches a clash that arrives between this check and the post.
        if (m_isNew && !m_record.isBlank(ChartColumn) && m_generator.exists(m_record.text(ChartColumn))) {
            const QString text = duplicateChartMessage(m_record.text(ChartColumn));
            m_boxes.warning(text);
            return PatientFocus{PatientPage::NameAddress, ChartColumn, text};
        }
        if (m_record.isBlank(LastNameColumn)) {
            m_boxes.warning(LastNameMissing);
            return PatientFocus{PatientPage::NameAddress, LastNameColumn, LastNameMissing};
        }

        AppointmentPhones::PhoneChange phones;
        AppointmentPhones::Future appointments;
        bool updateAppointments = false;
        // Phones are compared only for a saved record, because appointments are looked up by the
        // saved chart number.
        if (!m_isNew) {
            phones.home = !RecordChanges::sameValue(m_record.value(HomePhone), m_stored.value(HomePhone));
            phones.cell = !RecordChanges::sameValue(m_record.value(CellPhone), m_stored.value(CellPhone));
            phones.homePhone = m_record.text(HomePhone);
            phones.cellPhone = m_record.text(CellPhone);
            if (phones.any()) {
                // Appointments are read, and the question is asked, before the transaction opens,
                // so no transaction is held while the user answers. If there are no future
                // appointments, nothing is asked.
                appointments = AppointmentPhones::futureAppointments(m_c, m_chart, m_clock.now());
                if (appointments.count() > 0)
                    updateAppointments = m_boxes.askYesNo(AppointmentPhones::question(phones),
                                                          AppointmentPhones::QuestionTitle) == MessageBoxes::Yes;
            }
        }

        // The patient row and the appointment phones are written in this one transaction. A
        // refusal from insertNew returns before the commit.
        Transaction tx(m_c);
        if (m_isNew) {
            if (auto refused = insertNew())
                return refused;
        } else {
            updateExisting();
        }
        if (updateAppointments)
            AppointmentPhones::update(m_c, appointments, phones, m_c.serverTime());
        tx.commit();

        // The row is read back under its final chart number (for example a generated one), so
        // m_stored matches the database and isModified is false.
        m_chart = m_record.text(ChartColumn);
        m_isNew = false;
        m_record = m_stored = readPatient(m_chart);
        return std::nullopt;
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return PatientFocus{PatientPage::NameAddress, QString(), e.text()};
    }
}

const QStringList& PatientEditor::addressColumns()
{
    static const QStringList columns = {QStringLiteral("Street 1"), QStringLiteral("Street 2"), QStringLiteral("City"),
                                        QStringLiteral("State"),    QStringLiteral("Zip Code"), QStringLiteral("Country")};
    return columns;
}

bool PatientEditor::copyAddress(const RowData& source)
{
    if (!m_open)
        return false;
    // The country alone (every new record starts with one) is no address worth asking about.
    bool hasAddress = false;
    // Any non-blank address column other than Country counts as an existing address.
    for (const QString& column : addressColumns())
        if (column != QStringLiteral("Country"))
            hasAddress = hasAddress || !m_record.isBlank(column);
    if (hasAddress && m_boxes.askYesNo(ReplaceAddressQuestion) != MessageBoxes::Yes)
        return false;
    // Columns the source lacks keep their current values. Those it has are copied as text.
    for (const QString& column : addressColumns())
        if (source.has(column))
            m_record.set(column, source.text(column));
    return true;
}

bool PatientEditor::copyAddressFromPatient(const QString& chartNumber)
{
    RowData source;
    try {
        source = readPatient(chartNumber);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    // An unknown chart is reported as not found, and nothing is copied.
    if (source.isEmpty()) {
        m_boxes.warning(notFoundMessage(chartNumber));
        return false;
    }
    return copyAddress(source);
}
