#pragma once

#include "ChartNumberGenerator.h"
#include "MasterFileOptions.h"
#include "RecordLock.h"
#include "RowData.h"

#include <QString>
#include <QStringList>
#include <optional>

class Clock;
class Connection;
class MessageBoxes;
class Session;

// The pages of the patient window.
enum class PatientPage { NameAddress, OtherInformation, PaymentPlan, CustomData };

// Where the window puts the user after a refused save or check: the page to bring to the front,
// the field (a KVPAT column) to focus, and the message shown; an empty message when the user
// stopped the save with an answer, or when a database failure has no field.
struct PatientFocus {
    PatientPage page = PatientPage::NameAddress;
    QString field;
    QString message;
};

// The logic of the patient window: one KVPAT row (a patient or a guarantor) being created or
// edited. The window binds its fields to record() by column name and calls the commands; every
// message and question goes through the message boxes.
class PatientEditor
{
public:
    explicit PatientEditor(Session& session);
    ~PatientEditor();
    PatientEditor(const PatientEditor&) = delete;
    PatientEditor& operator=(const PatientEditor&) = delete;

    // A new record with its defaults (New Patient permission). Creates the billing code "A" when the
    // practice has none. False when refused.
    bool newPatient();
    // An existing record (Edit Patient permission). False when refused or not found.
    bool open(const QString& chartNumber);

    bool isOpen() const { return m_open; }
    bool isNew() const { return m_isNew; }
    // The saved chart number; empty for a new record until it is saved.
    const QString& chartNumber() const { return m_chart; }
    // "Patient / Guarantor: (new)", or "Patient / Guarantor: " + last name + ", " + first name.
    QString caption() const;

    const RowData& record() const { return m_record; }
    Value value(const QString& column) const { return m_record.value(column); }
    QString text(const QString& column) const { return m_record.text(column); }
    // The chart number of a saved record is its key and stays as it is.
    void setValue(const QString& column, const Value& value);
    bool chartNumberEditable() const { return m_isNew; }
    bool isModified() const;
    // Back to the record as it was opened or last saved.
    void revert() { m_record = m_stored; }

    // Posts the record: a blank chart number is generated, a typed one must be new, the last name is
    // required. For a saved patient whose home or cell phone changed, offers to carry the new
    // numbers into the future appointments (written with the patient, in one transaction).
    // nullopt when saved.
    std::optional<PatientFocus> save();

    // Copying an address (from the guarantor, or an address-book entry) over a current address
    // asks first. Copies the columns of addressColumns() that the source has; false when declined.
    bool copyAddress(const RowData& source);
    bool copyAddressFromPatient(const QString& chartNumber);
    static const QStringList& addressColumns();

    const MasterFileOptions& options() const { return m_options; }
    void setOptions(const MasterFileOptions& options) { m_options = options; }

    static const QString NewCaption;
    static const QString CaptionPrefix;
    static const QString LastNameMissing;
    static const QString ReplaceAddressQuestion;
    static const QString NoFreeChartNumber;
    static const QString DefaultBillingCode;
    static const QString DefaultBillingCodeDescription;
    static QString duplicateChartMessage(const QString& chartNumber);
    static QString notFoundMessage(const QString& chartNumber);

private:
    void ensureDefaultBillingCode();
    RowData readPatient(const QString& chartNumber);
    // Appends the new record; answers a refusal to show, or nullopt when posted.
    std::optional<PatientFocus> insertNew();
    void updateExisting();

    Connection& m_c;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    Session& m_session;
    MasterFileOptions m_options;
    ChartNumberGenerator m_generator;
    LockOwner m_lockOwner{QStringLiteral("Patient / Guarantor")};

    bool m_open = false;
    bool m_isNew = false;
    QString m_chart;
    RowData m_record;
    RowData m_stored;   // as opened or last saved; for a new record, its defaults
};
