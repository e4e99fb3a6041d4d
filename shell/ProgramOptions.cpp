/*
 * Loads, checks and saves a practice's program options: the one row of the options table plus the
 * options kept in the practice settings, described for the options dialog by a fixed list of
 * controls grouped into pages. load() copies every column of that row into m_values, remembers the
 * column names in m_columns and then adds the setting-backed options, so load() must run before
 * setValue() or save(). m_saved holds the values as last loaded or saved, and save() compares
 * against it to decide which settings to write and which notices to show. save() runs check()
 * first, then writes changed columns, changed settings and the audit triggers in one transaction,
 * and only after that updates m_saved and m_revision. The audit list is a newline-separated memo
 * in which a blank value means every table and every delete. setAudited() keeps that list in page
 * order, and applyAuditList() turns it into database triggers.
 */
#include "ProgramOptions.h"

#include "PracticeOptions.h"
#include "AuditTriggers.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PracticeDatabase.h"
#include "PracticeSettings.h"
#include "TcpQuery.h"
#include "TcpTable.h"

namespace {
// The single-row table of program options. Both load() and save() work on its first record and
// throw when there is none.
const QString OptionsTable = QStringLiteral("KVOPT");
// Memo column that parseAuditList() reads and setAudited() writes. A blank value means every entry
// is audited, and NothingAudited means none is.
const QString AuditColumn = QStringLiteral("Audit Tables");
// `Audit Tables` of a practice that audits nothing (an empty list reads as "never chosen").
const QString NothingAudited = QStringLiteral("(none)");

using Kind = ProgramOptions::Control::Kind;
using Page = ProgramOptions::Page;
} // namespace

// Used both as the column of the last Billing control and as a key of settingOptions(). load()
// fills it from the practice settings, and save() writes it back there only when it changed.
const QString ProgramOptions::ElectronicStatementFolder = QStringLiteral("Electronic Statement Folder");
// The notices break their lines with '\r'. save() shows this one after a successful write when
// "Use Color-coding" or "Use Patient Flags" changed.
const QString ProgramOptions::ColorCodingNotice = QStringLiteral(
    "The color code settings have been modified.  Close\rand reopen all windows for the changes to take affect.");
const QString ProgramOptions::HideInactiveNotice = QStringLiteral(
    "The Hide Inactive/Closed Items setting has changed.  Close\rand reopen all windows for the changes to take affect.");
// save() shows this when Auto Log Off is on and the caller reports the practice has no users. The
// save still goes ahead.
const QString ProgramOptions::AutoLogOffNotice = QStringLiteral(
    "The HIPAA Auto Log Off feature has been selected, but will not be available until security is setup for this practice.");

// Tab order of the options dialog. Each page has a caption in pageCaption().
QList<ProgramOptions::Page> ProgramOptions::pages()
{
    return {Page::General, Page::DataEntry, Page::PaymentApplication, Page::AgingReports,
            Page::Hipaa,   Page::ColorCoding, Page::Billing,          Page::Audit};
}

// The '&' marks the mnemonic letter. The eight letters (G, E, P, A, I, C, B, u) differ from one
// another.
QString ProgramOptions::pageCaption(Page page)
{
    switch (page) {
    case Page::General: return QStringLiteral("&General");
    case Page::DataEntry: return QStringLiteral("Data &Entry");
    case Page::PaymentApplication: return QStringLiteral("&Payment Application");
    case Page::AgingReports: return QStringLiteral("&Aging Reports");
    case Page::Hipaa: return QStringLiteral("H&IPAA");
    case Page::ColorCoding: return QStringLiteral("&Color-Coding");
    case Page::Billing: return QStringLiteral("&Billing");
    case Page::Audit: return QStringLiteral("A&udit");
    }
    // Reached only for a value outside the enum.
    return {};
}

// Built once, on the first call, as a function-local static. Entries follow page order, then
// screen order within a page. Entries that end with true are the number boxes (minutes, days) that
// share a group caption with the check box just before them. Only the Deposit Date Choice gives
// stored values ("TODAY", "REMIT", "PROMPT") together with their shown texts, in matching order.
const QList<ProgramOptions::Control>& ProgramOptions::controls()
{
    static const QList<Control> list = [] {
        QList<Control> c = {
            // General
            {Page::General, Kind::Check, QStringLiteral("Remind to Backup on Program Exit"), QStringLiteral("Remind to Backup on Close")},
            {Page::General, Kind::Text, QStringLiteral("Backup Program:"), QStringLiteral("Backup Program")},
            {Page::General, Kind::Text, QStringLiteral("Backup Command Line:"), QStringLiteral("Backup Command Line")},
            {Page::General, Kind::Shown, QStringLiteral("Data Version:"), QStringLiteral("Data Version Number")},
            {Page::General, Kind::Check, QStringLiteral("Patient List"), QStringLiteral("Show Patient List Window"), {}, {}, QStringLiteral("Open at start-up")},
            {Page::General, Kind::Check, QStringLiteral("Transaction Entry"), QStringLiteral("Show Transaction Window"), {}, {}, QStringLiteral("Open at start-up")},
            {Page::General, Kind::Check, QStringLiteral("Reminder List"), QStringLiteral("Show Reminder List"), {}, {}, QStringLiteral("Open at start-up")},
            {Page::General, Kind::Decimal, QStringLiteral("Sales Tax Rate (%):"), QStringLiteral("Sales Tax Rate")},
            {Page::General, Kind::Check, QStringLiteral("Show Hints"), QStringLiteral("Show Hints")},
            {Page::General, Kind::Check, QStringLiteral("Show Shortcuts"), QStringLiteral("Show Shortcuts")},
            {Page::General, Kind::Check, QStringLiteral("Enforce Accept Assignment"), QStringLiteral("Enforce Accept Assignment")},
            {Page::General, Kind::Check, QStringLiteral("Print Report Title Page"), QStringLiteral("Print Title Page")},
            {Page::General, Kind::Check, QStringLiteral("Enable Electronic Prescribing"), QStringLiteral("ePrescribing Enabled")},
            {Page::General, Kind::Check, QStringLiteral("Use Classic Icons"), QStringLiteral("Use Classic Icons")},
            {Page::General, Kind::Check, QStringLiteral("Hide Inactive/Closed Items"), QStringLiteral("Hide_Inactive")},
            {Page::General, Kind::Check, QStringLiteral("Use Guarantor Ledger for Quick Ledger"), QStringLiteral("Use_Guarantor_Quick_Ledger")},
            {Page::General, Kind::Decimal, QStringLiteral("Remainder balance alert above:"), QStringLiteral("Alert_Remainder_Balance")},
            // Data entry
            {Page::DataEntry, Kind::Check, QStringLiteral("Use Enter to move between fields"), QStringLiteral("Use ENTER for next Field")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use zip code to enter city and state"), QStringLiteral("Use Zip Code")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Suppress UB04 fields"), QStringLiteral("Suppress_UB04")},
            {Page::DataEntry, Kind::Number, QStringLiteral("Number of Diagnosis:"), QStringLiteral("Number_of_Diagnosis")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Multiply units times amount"), QStringLiteral("Multiply Units Times Amt.")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Force payments to be applied"), QStringLiteral("Force Payment Application")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use Diagnosis"), QStringLiteral("Use Diagnosis")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Auto Create Tax Entry"), QStringLiteral("Auto Calculate Tax")},
            {Page::DataEntry, Kind::Text, QStringLiteral("Default Place of Service:"), QStringLiteral("Default Location Code")},
            {Page::DataEntry, Kind::Text, QStringLiteral("Default Tax Code:"), QStringLiteral("Default Tax Code")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use Serialized Superbills"), QStringLiteral("Use Serialized Superbills")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Force Document Number"), QStringLiteral("Force Document Number")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Suppress Co-pay Message"), QStringLiteral("Suppress_Copayment_Message")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use numeric chart numbers"), QStringLiteral("Numeric")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Auto format Soc. Sec. #"), QStringLiteral("Auto Format SSN")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use Quick Entry for New Patient/Case F8"), QStringLiteral("Use_Quick_Entry_for_New_Patient_or_Case")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Use Quick Entry for Edit Patient/Case F9"), QStringLiteral("Use_Quick_Entry_for_Edit_Patient_or_Case")},
            {Page::DataEntry, Kind::Text, QStringLiteral("Quick Entry Template:"), QStringLiteral("Patient_Quick_Entry_Template")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Mark zero payments complete"), QStringLiteral("Mark_Zero_Payment")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Separate remittance files"), QStringLiteral("Separate_Files")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Automatically calculate blank PIN qualifiers"), QStringLiteral("Auto_Calc_Blank_Pin_Qualifiers")},
            {Page::DataEntry, Kind::Check, QStringLiteral("Edit task when created by a rule"), QStringLiteral("Edit_Task")},
            // Payment application
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Default Cash Payment Code:"), QStringLiteral("Default Cash Payment Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Default Check Payment Code:"), QStringLiteral("Default Check Paymnt Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Credit Card Payment Code:"), QStringLiteral("Credit Card Payment Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Patient Write Off Code:"), QStringLiteral("Patient Write Off Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Cash Copayment Code:"), QStringLiteral("Cash_Copayment_Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Check Copayment Code:"), QStringLiteral("Check_Copayment_Code")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Credit Card Copayment Code:"), QStringLiteral("Credit_Card_Copayment_Code")},
            {Page::PaymentApplication, Kind::Check, QStringLiteral("Mark Paid Charges Complete"), QStringLiteral("Mark Complete")},
            {Page::PaymentApplication, Kind::Check, QStringLiteral("Calculate Disallowed Adjustment Amounts"), QStringLiteral("Calculate Disallowed Amt")},
            {Page::PaymentApplication, Kind::Check, QStringLiteral("Calculate Allowed Amount"), QStringLiteral("Calculate Allowed Amount")},
            {Page::PaymentApplication, Kind::Check, QStringLiteral("Mark Completed Claims Done"), QStringLiteral("Mark Completed Claims Done")},
            {Page::PaymentApplication, Kind::Check, QStringLiteral("Update Allowed Amount"), QStringLiteral("Update_Allowed")},
            {Page::PaymentApplication, Kind::Text, QStringLiteral("Small Balance Write-off Code:"), QStringLiteral("Patient_Small_Balance_Write-off_Code")},
            {Page::PaymentApplication, Kind::Decimal, QStringLiteral("Small Balance Amount:"), QStringLiteral("Patient_Small_Balance_Amount")},
            {Page::PaymentApplication, Kind::Choice, QStringLiteral("Deposit Date"), QStringLiteral("Deposit_Date"),
             {QStringLiteral("TODAY"), QStringLiteral("REMIT"), QStringLiteral("PROMPT")},
             {QStringLiteral("Today's date"), QStringLiteral("Remittance date"), QStringLiteral("Prompt for the date")}},
            // Aging reports
            {Page::AgingReports, Kind::Number, QStringLiteral("Patient Column 1 Start:"), QStringLiteral("Pat Aging Column 1 Start"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Patient Column 1 End:"), QStringLiteral("Pat Aging Column 1 End"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Patient Column 2:"), QStringLiteral("Pat Aging Column 2"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Patient Column 3:"), QStringLiteral("Pat Aging Column 3"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Check, QStringLiteral("Age patients by Date From"), QStringLiteral("Pat Age By Date From"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Check, QStringLiteral("Age patients by statement date"), QStringLiteral("Pat Age By Statement Date"), {}, {}, QStringLiteral("Patient Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Insurance Column 1 Start:"), QStringLiteral("Ins Aging Column 1 Start"), {}, {}, QStringLiteral("Insurance Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Insurance Column 1 End:"), QStringLiteral("Ins Aging Column 1 End"), {}, {}, QStringLiteral("Insurance Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Insurance Column 2:"), QStringLiteral("Ins Aging Column 2"), {}, {}, QStringLiteral("Insurance Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Insurance Column 3:"), QStringLiteral("Ins Aging Column 3"), {}, {}, QStringLiteral("Insurance Aging")},
            {Page::AgingReports, Kind::Number, QStringLiteral("Insurance Column 4:"), QStringLiteral("Ins Aging Column 4"), {}, {}, QStringLiteral("Insurance Aging")},
            // HIPAA
            {Page::Hipaa, Kind::Check, QStringLiteral("Auto Log Off:"), QStringLiteral("Auto Log Off"), {}, {}, QStringLiteral("Auto Log Off")},
            {Page::Hipaa, Kind::Number, QStringLiteral("minutes"), QStringLiteral("Log Off Min"), {}, {}, QStringLiteral("Auto Log Off"), true},
            {Page::Hipaa, Kind::Check, QStringLiteral("Warn on Unapproved Codes"), QStringLiteral("Warn on Unapproved")},
            // Colour coding
            {Page::ColorCoding, Kind::Check, QStringLiteral("Use Color-Coding"), QStringLiteral("Use Color-coding")},
            {Page::ColorCoding, Kind::Check, QStringLiteral("Use Flags"), QStringLiteral("Use Patient Flags")},
        };
        // Adds one pair per flag, so flag N's description and colour sit next to each other. For
        // example, i = 3 gives the caption "Flag 3:" with columns "Flag 3 Description" and "Flag 3
        // Color". The Color entry has an empty caption. This makes 28 entries in all.
        for (int i = 1; i <= 14; ++i) {
            c.append({Page::ColorCoding, Kind::Text, QStringLiteral("Flag %1:").arg(i), QStringLiteral("Flag %1 Description").arg(i), {}, {},
                      QStringLiteral("Patient Flags")});
            c.append({Page::ColorCoding, Kind::Color, QString(), QStringLiteral("Flag %1 Color").arg(i), {}, {}, QStringLiteral("Patient Flags")});
        }
        // Appended after the flags so that Grid Colors and then the Billing page keep their place
        // in the overall order.
        c += QList<Control>{
            {Page::ColorCoding, Kind::Color, QStringLiteral("Partially Applied Payment"), QStringLiteral("Partially Applied Payment Color"), {}, {}, QStringLiteral("Grid Colors")},
            {Page::ColorCoding, Kind::Color, QStringLiteral("No Payment"), QStringLiteral("No Payment Color"), {}, {}, QStringLiteral("Grid Colors")},
            {Page::ColorCoding, Kind::Color, QStringLiteral("Partially Paid"), QStringLiteral("Partially Paid Color"), {}, {}, QStringLiteral("Grid Colors")},
            {Page::ColorCoding, Kind::Color, QStringLiteral("Overpaid Charge"), QStringLiteral("Overpaid Charge Color"), {}, {}, QStringLiteral("Grid Colors")},
            {Page::ColorCoding, Kind::Color, QStringLiteral("Unapplied Payment"), QStringLiteral("Unapplied Payment Color"), {}, {}, QStringLiteral("Grid Colors")},
            {Page::ColorCoding, Kind::Color, QStringLiteral("Overapplied Payment"), QStringLiteral("Overapplied Payment Color"), {}, {}, QStringLiteral("Grid Colors")},
            // Billing
            {Page::Billing, Kind::Check, QStringLiteral("Use Statement Management for Quick Statements"), QStringLiteral("Use_Stm_Management_Quick_Statements")},
            {Page::Billing, Kind::Check, QStringLiteral("Create statement billing notes"), QStringLiteral("Create Statement Billing Notes"), {}, {}, QStringLiteral("Statement Billing Notes")},
            {Page::Billing, Kind::Text, QStringLiteral("Statement Billing Note Code:"), QStringLiteral("Statement Bill Note"), {}, {}, QStringLiteral("Statement Billing Notes")},
            {Page::Billing, Kind::Check, QStringLiteral("Create claim billing notes"), QStringLiteral("Create Billing Notes"), {}, {}, QStringLiteral("Claim Billing Notes")},
            {Page::Billing, Kind::Text, QStringLiteral("Claim Billing Note Code:"), QStringLiteral("Billing Note Code"), {}, {}, QStringLiteral("Claim Billing Notes")},
            {Page::Billing, Kind::Check, QStringLiteral("Use Cycle Billing"), QStringLiteral("Use Cycle Billing"), {}, {}, QStringLiteral("Cycle Billing")},
            {Page::Billing, Kind::Number, QStringLiteral("days"), QStringLiteral("Cycle Billing Days"), {}, {}, QStringLiteral("Cycle Billing"), true},
            {Page::Billing, Kind::Check, QStringLiteral("Standard Statement Detail Only"), QStringLiteral("Standard_Statement_Detail")},
            {Page::Billing, Kind::Check, QStringLiteral("Remainder Statement Detail Only"), QStringLiteral("Remainder_Statement_Detail")},
            {Page::Billing, Kind::Check, QStringLiteral("Add Copay's to Remainder Statements"), QStringLiteral("Copay_Remainder")},
            {Page::Billing, Kind::Check, QStringLiteral("Delete transmission and claim batch information after"), QStringLiteral("Delete_Transmission"), {}, {}, QStringLiteral("Clean-up")},
            {Page::Billing, Kind::Number, QStringLiteral("days"), QStringLiteral("Transmission_Days"), {}, {}, QStringLiteral("Clean-up"), true},
            {Page::Billing, Kind::Check, QStringLiteral("Delete closed claims and related claim tracking information after"), QStringLiteral("Delete_Claims"), {}, {}, QStringLiteral("Clean-up")},
            {Page::Billing, Kind::Number, QStringLiteral("days"), QStringLiteral("Claim_Days"), {}, {}, QStringLiteral("Clean-up"), true},
            {Page::Billing, Kind::Text, QStringLiteral("Electronic statement folder:"), ElectronicStatementFolder},
        };
        return c;
    }();
    return list;
}

// Linear search through the values a new practice starts with. A column not in that list gets an
// empty Value.
Value ProgramOptions::defaultValue(const QString& column)
{
    for (const auto& [name, value] : PracticeDatabase::newOptionValues())
        if (name == column)
            return value;
    return {};
}

// Fills the cache from the database, replacing anything loaded before. Throws DataError with
// NotPositioned when the options table has no row.
void ProgramOptions::load()
{
    TcpTable t(m_c);
    t.setTableName(OptionsTable);
    t.open();
    t.first();
    if (!t.hasRecord())
        throw DataError(DataError::NotPositioned, QStringLiteral("The practice has no program options."));
    // Cleared first so that a reload never keeps columns or values from a previous load.
    m_values.clear();
    m_columns.clear();
    // Every field of the row is kept in table order. m_columns is what save() writes back, and
    // m_values is what setValue() accepts.
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QString name = t.field(i).name();
        m_columns << name;
        m_values.insert(name, t.field(i).value());
    }
    // Setting-backed options are added on top of the table columns. A setting that is missing
    // reads as an empty string, and every value is trimmed.
    for (auto it = settingOptions().begin(); it != settingOptions().end(); ++it)
        m_values.insert(it.key(), PracticeSettings::value(m_c, it.value()).value_or(QString()).trimmed());
    // The snapshot that save() diffs against. Each successful load or save raises m_revision by
    // one.
    m_saved = m_values;
    ++m_revision;
    m_loaded = true;
}

// Maps an option name used in m_values to its PracticeSettings key. It currently holds only the
// electronic statement folder.
const QHash<QString, int>& ProgramOptions::settingOptions()
{
    static const QHash<QString, int> settings{{ElectronicStatementFolder, PracticeSettings::ElectronicStatementFolder}};
    return settings;
}

// Hands the stored value to PracticeOptions::inEffect(), which decides what the column means in
// practice.
Value ProgramOptions::valueInEffect(const QString& column) const
{
    return PracticeOptions::inEffect(column, value(column));
}

// Accepts only names present after load(); before load() every name throws UnknownField. The
// change stays in memory until save().
void ProgramOptions::setValue(const QString& column, const Value& v)
{
    if (!m_values.contains(column))
        throw DataError(DataError::UnknownField, QStringLiteral("The program options have no field %1.").arg(column));
    m_values.insert(column, v);
}

// Counts rows whose code matches case-insensitively after trimming. For example, " abc" is
// compared as "ABC" and matches both "abc" and "ABC". The table and column names go into the
// statement text, while the code is a bound parameter.
bool ProgramOptions::codeExists(const QString& table, const QString& code)
{
    // Procedure, payment and adjustment codes are keyed by their first code column.
    const QString column = table == u"KVPRO" ? QStringLiteral("Code 1") : QStringLiteral("Code");
    return TcpQuery::scalar(m_c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER([%2]) = ?").arg(table, column),
                            {code.trimmed().toUpper()})
               .toInt()
           > 0;
}

// Returns only the first failure, in this order: patient aging, insurance aging, billing notes,
// tax code, auto log off, and number of diagnoses. The returned page lets the dialog switch to the
// tab that holds the problem.
std::optional<ProgramOptions::Failure> ProgramOptions::check()
{
    // Column 1 needs 0 <= start <= end, and each later bound must be strictly greater than the one
    // before it. For example, patient bounds 0, 30, 60, 90 pass. A column 2 value of 30 after an
    // end of 30 fails with "must be greater than 30".
    const auto agingChecks = [this](const QString& prefix, const QString& label, int columns) -> std::optional<Failure> {
        const int start = number(prefix + QStringLiteral(" Column 1 Start"));
        const int end = number(prefix + QStringLiteral(" Column 1 End"));
        if (start < 0)
            return Failure{Page::AgingReports, label + QStringLiteral(" Aging Column 1 Beginning cannot be less than 0")};
        if (end < start)
            return Failure{Page::AgingReports, label + QStringLiteral(" Aging Column 1 End cannot be less than ") + QString::number(start)};
        int previous = end;
        for (int col = 2; col <= columns; ++col) {
            const int bound = number(prefix + QStringLiteral(" Column %1").arg(col));
            if (bound <= previous)
                return Failure{Page::AgingReports,
                               label + QStringLiteral(" Aging Column %1 must be greater than ").arg(col) + QString::number(previous)};
            previous = bound;
        }
        return std::nullopt;
    };
    // Patient aging checks three columns and insurance aging checks four, matching the controls on
    // the Aging Reports page.
    if (auto f = agingChecks(QStringLiteral("Pat Aging"), QStringLiteral("Patient"), 3))
        return f;
    if (auto f = agingChecks(QStringLiteral("Ins Aging"), QStringLiteral("Insurance"), 4))
        return f;

    const QString claimNote = text(QStringLiteral("Billing Note Code"));
    const QString statementNote = text(QStringLiteral("Statement Bill Note"));
    if (flag(QStringLiteral("Create Billing Notes")) && claimNote.isEmpty())
        return Failure{Page::Billing, QStringLiteral("You must fill in a default Claim Billing Note Code if the 'Create claim billing notes' field is checked.")};
    if (flag(QStringLiteral("Create Statement Billing Notes")) && statementNote.isEmpty())
        return Failure{Page::Billing, QStringLiteral("You must fill in a default Statement Billing Note Code if the 'Create statement billing notes' field is checked.")};
    // Only zero is rejected here. A negative day count passes this check.
    if (flag(QStringLiteral("Use Cycle Billing")) && number(QStringLiteral("Cycle Billing Days")) == 0)
        return Failure{Page::Billing, QStringLiteral("You must fill in a value for \"Cycle Billing Days\" if the \"Use Cycle Billing\" field is checked.")};
    // Billing notes are written as comment lines, so their codes are procedure codes.
    if (!claimNote.isEmpty() && !codeExists(QStringLiteral("KVPRO"), claimNote))
        return Failure{Page::Billing, QStringLiteral("The default Claim Billing Note Code doesn't exist.  Please select another code.")};
    // Existence is checked whenever a code is filled in, even when its "Create … notes" box is
    // off.
    if (!statementNote.isEmpty() && !codeExists(QStringLiteral("KVPRO"), statementNote))
        return Failure{Page::Billing, QStringLiteral("The default Statement Billing Note Code doesn't exist.  Please select another code.")};

    const QString taxCode = text(QStringLiteral("Default Tax Code"));
    if (flag(QStringLiteral("Auto Calculate Tax")) && taxCode.isEmpty())
        return Failure{Page::DataEntry, QStringLiteral("You must fill in a code if auto create tax entry is checked.")};
    // As with the note codes, a tax code that is filled in must exist even when Auto Calculate Tax
    // is off.
    if (!taxCode.isEmpty() && !codeExists(QStringLiteral("KVPRO"), taxCode))
        return Failure{Page::DataEntry, QStringLiteral("The default Tax Code doesn't exist.  Please select another code.")};

    // With Auto Log Off on, zero or negative minutes fail. With it off, the minutes are not
    // checked at all.
    if (flag(QStringLiteral("Auto Log Off")) && number(QStringLiteral("Log Off Min")) <= 0)
        return Failure{Page::Hipaa, QStringLiteral("The auto log off time must be greater than 0.")};
    const int diagnoses = number(QStringLiteral("Number_of_Diagnosis"));
    // The range is inclusive: 4 and 8 pass, while 3 and 9 fail.
    if (diagnoses < 4 || diagnoses > 8)
        return Failure{Page::DataEntry, QStringLiteral("The Number of Diagnosis must at least 4 and no more than 8.")};
    return std::nullopt;
}

// Returns false without writing anything when check() fails, and then also stores the failing page
// in *failedPage when a pointer is given. A database error also returns false, but leaves
// *failedPage untouched.
bool ProgramOptions::save(MessageBoxes& boxes, bool practiceHasUsers, Page* failedPage)
{
    if (const auto failure = check()) {
        boxes.error(failure->message);
        if (failedPage)
            *failedPage = failure->page;
        return false;
    }
    if (flag(QStringLiteral("Auto Log Off")) && !practiceHasUsers)
        boxes.inform(AutoLogOffNotice);

    // Both flags are taken before the write because m_saved is overwritten afterwards. Without
    // this, the notices could never fire.
    const auto changed = [this](const QString& column) { return m_values.value(column) != m_saved.value(column); };
    const bool colorsChanged = changed(QStringLiteral("Use Color-coding")) || changed(QStringLiteral("Use Patient Flags"));
    const bool hideChanged = changed(QStringLiteral("Hide_Inactive"));
    // The row, the settings and the audit triggers are written under one Transaction. Any
    // DataError skips tx.commit() and the code after it.
    try {
        Transaction tx(m_c);
        TcpTable t(m_c);
        t.setTableName(OptionsTable);
        t.open();
        t.first();
        // The row is read again here because it may have gone since load().
        if (!t.hasRecord())
            throw DataError(DataError::NotPositioned, QStringLiteral("The practice has no program options."));
        t.edit();
        // Only columns that differ from the stored row are set. Date Modified is never copied from
        // m_values.
        for (const QString& column : m_columns)
            if (column != u"Date Modified" && m_values.value(column) != t.value(column))
                t.setValue(column, m_values.value(column));
        t.post();
        // Settings are written only when they differ from m_saved, so an unchanged folder causes
        // no write.
        for (auto it = settingOptions().begin(); it != settingOptions().end(); ++it)
            if (changed(it.key()))
                PracticeSettings::setValue(m_c, it.value(), text(it.key()));
        applyAuditList(m_c, auditList());
        tx.commit();
        // Picks up the Date Modified the row holds after the post, so the cache matches the
        // database.
        m_values.insert(QStringLiteral("Date Modified"), t.value(QStringLiteral("Date Modified")));
    } catch (const DataError& e) {
        boxes.error(e.text());
        return false;
    }
    m_saved = m_values;
    ++m_revision;
    // Notices appear only after a successful save, and only for values that really changed.
    if (colorsChanged)
        boxes.inform(ColorCodingNotice);
    if (hideChanged)
        boxes.inform(HideInactiveNotice);
    return true;
}

// Pairs each caption on the Audit page with its table. This order fixes the order of the audit
// list.
const QList<ProgramOptions::AuditTable>& ProgramOptions::auditTables()
{
    static const QList<AuditTable> tables = {
        {QStringLiteral("Address"), QStringLiteral("KVADD")},
        {QStringLiteral("Allowed Amount"), QStringLiteral("KVALL")},
        {QStringLiteral("Credit Card"), QStringLiteral("KVCC")},
        {QStringLiteral("Superbill Tracking"), QStringLiteral("KVSTR")},
        {QStringLiteral("Patient Recall"), QStringLiteral("KVREC")},
        {QStringLiteral("Contact"), QStringLiteral("KVCON")},
        {QStringLiteral("Wait"), QStringLiteral("DQWAI")},
        {QStringLiteral("Appointment"), QStringLiteral("DQAPP")},
        {QStringLiteral("Repeat Appointment"), QStringLiteral("DQRPT")},
        {QStringLiteral("Billing Code"), QStringLiteral("KVBCO")},
        {QStringLiteral("Custom Case Data"), QStringLiteral("KVCCD")},
        {QStringLiteral("Custom Patient Data"), QStringLiteral("KVCPD")},
        {QStringLiteral("Diagnosis"), QStringLiteral("KVDIA")},
        {QStringLiteral("EDI Receiver"), QStringLiteral("KVECR")},
        {QStringLiteral("Insurance Carrier"), QStringLiteral("KVINS")},
        {QStringLiteral("Multilink"), QStringLiteral("KVMUL")},
        {QStringLiteral("Provider"), QStringLiteral("KVPHY")},
        {QStringLiteral("Referring Provider"), QStringLiteral("KVRPH")},
        {QStringLiteral("Treatment Plan"), QStringLiteral("KVPLN")},
        {QStringLiteral("Treatment Plan Procedure"), QStringLiteral("KVPPR")},
        {QStringLiteral("Procedure Code"), QStringLiteral("KVPRO")},
        {QStringLiteral("Appointment Reason"), QStringLiteral("DQRSN")},
        {QStringLiteral("Resource"), QStringLiteral("DQRM")},
        {QStringLiteral("Case"), QStringLiteral("KVCAS")},
        {QStringLiteral("Patient"), QStringLiteral("KVPAT")},
        {QStringLiteral("Deposit"), QStringLiteral("KVDEP")},
        {QStringLiteral("Transaction"), QStringLiteral("KVTRN")},
    };
    return tables;
}

// For each table, gives its name followed by its delete entry, for example "Address",
// deleteEntry("Address"), "Allowed Amount", and so on. With 27 tables that makes 54 entries.
QStringList ProgramOptions::allAuditEntries()
{
    QStringList entries;
    for (const AuditTable& t : auditTables())
        entries << t.name << deleteEntry(t.name);
    return entries;
}

// A blank memo means everything is audited. Lines are trimmed, so "\r\n" endings work, and blank
// lines and NothingAudited are dropped. As a result "(none)" parses to an empty list, and
// duplicates are kept.
QStringList ProgramOptions::parseAuditList(const QString& memo)
{
    if (memo.trimmed().isEmpty())
        return allAuditEntries();
    QStringList entries;
    for (const QString& line : memo.split(u'\n')) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && entry != NothingAudited)
            entries << entry;
    }
    return entries;
}

// The inverse of parseAuditList(): an empty list is written as NothingAudited, so it reads back as
// nothing rather than everything.
QString ProgramOptions::formatAuditList(const QStringList& entries)
{
    return entries.isEmpty() ? NothingAudited : entries.join(u'\n');
}

QStringList ProgramOptions::auditList() const { return parseAuditList(value(AuditColumn).toString()); }

// Adding an entry already present or removing one that is absent changes nothing.
void ProgramOptions::setAudited(const QString& entry, bool on)
{
    QStringList list = auditList();
    if (on && !list.contains(entry)) {
        list << entry;
    } else if (!on) {
        list.removeAll(entry);
    }
    // Kept in the page's order, whatever order the boxes were ticked in.
    QStringList ordered;
    // Rebuilding from allAuditEntries() also drops any entry that is not a known audit entry.
    for (const QString& e : allAuditEntries())
        if (list.contains(e))
            ordered << e;
    // An empty list stands for every table: leave it so while nothing changes.
    if (ordered == auditList())
        return;
    // Goes through setValue(), so load() must have run and the column must exist in the row.
    setValue(AuditColumn, formatAuditList(ordered));
}

// For each known trigger whose table exists, wanted means the list holds the table's name, or its
// delete entry for a DELETE trigger. A trigger found under the same name but on another table or
// event is dropped and recreated. An unwanted trigger is dropped, and one that is both wanted and
// right is left alone. Triggers on tables the database lacks are skipped.
void ProgramOptions::applyAuditList(Connection& c, const QStringList& list)
{
    QHash<QString, QString> nameOf;
    for (const AuditTable& t : auditTables())
        nameOf.insert(t.table, t.name);
    AuditTriggers triggers(c);
    Transaction tx(c);
    for (const AuditTriggers::Trigger& trigger : AuditTriggers::auditList()) {
        if (!c.hasTable(trigger.table))
            continue;
        const QString name = nameOf.value(trigger.table);
        const bool wanted = list.contains(trigger.event == u"DELETE" ? deleteEntry(name) : name);
        const AuditTriggers::Trigger found = triggers.find(trigger.name());
        // An empty table name from find() means no trigger of that name exists.
        const bool exists = !found.table.isEmpty();
        const bool right = exists && found.table == trigger.table && found.event == trigger.event;
        if (exists && (!wanted || !right))
            triggers.drop(trigger.name(), found.table);
        if (wanted && !right)
            triggers.create(trigger.name(), trigger.table, trigger.event);
    }
    tx.commit();
}
