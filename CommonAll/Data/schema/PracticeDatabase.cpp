/*
 * Creates and upgrades a practice database. create() builds every required non-free table, checks
 * audit triggers, and writes the options row and default settings in one transaction. upgrade()
 * reads the stored data version and acts only on versions from 2 up to the current one. It then
 * creates missing tables, adds columns and rebuilds changed indexes through conformTable, and
 * remakes audit triggers of tables that gained columns. Finally it adds missing settings and
 * stamps the current version, all in one transaction. Stored procedures are installed after the
 * commit, and any DataError inside upgrade() is rethrown as UpgradeError.
 */
#include "PracticeDatabase.h"

#include "AuditTriggers.h"
#include "PhysicalSchema.h"
#include "PracticeProcedures.h"
#include "ProcedureRegistry.h"
#include "TcpQuery.h"
#include "TcpTable.h"

namespace {

const QString OptionsTable = QStringLiteral("KVOPT");
const QString SettingsTable = QStringLiteral("KVPRS");

// Only tables marked required and not free are built or upgraded here.
bool belongsInPractice(const SchemaTable& t) { return t.required && !t.freeTable; }

// The value existing rows get in a not-null column added by an upgrade.
Value fillValue(const FieldDef& f)
{
    // Logical gets false, numbers get 0, Money gets an empty Currency and text gets an empty
    // string. Any other type, such as a date or binary column, throws BadState and so fails the
    // upgrade.
    switch (f.type) {
    case FieldType::Logical: return Value(false);
    case FieldType::Integer: case FieldType::Short: return Value(0);
    case FieldType::Double: case FieldType::CurDouble: return Value(0.0);
    case FieldType::Money: return Value(Currency());
    case FieldType::Char: case FieldType::Memo: return Value(QString());
    default:
        throw DataError(DataError::BadState, QStringLiteral("Column %1 cannot be added to existing rows.").arg(f.name));
    }
}

void createIndex(Connection& c, const TableDef& def, const IndexDef& ix)
{
    Engine& e = c.engine();
    QStringList cols;
    // With a descending index, DESC follows every column, not just some.
    for (const IndexPart& part : ix.parts())
        cols << e.indexPartSql(def, part) + (ix.descending ? QStringLiteral(" DESC") : QString());
    // As the layer builds indexes: non-unique keys end in the row id on PostgreSQL.
    if (!ix.unique && c.kind() == EngineKind::Postgres)
        cols << (ix.descending ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    // The physical name comes from the engine, so read() can recover the tag after its '$'.
    e.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
               .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), e.physicalIndexName(def.name, ix.name), def.name,
                    cols.join(QStringLiteral(", "))));
}

bool sameIndex(const IndexDef& a, const IndexDef& b)
{
    // Keys are compared in canonical form without respelling, so only differences in layout are
    // ignored.
    return a.unique == b.unique && a.descending == b.descending
           && PhysicalSchema::canonicalKey(a.key) == PhysicalSchema::canonicalKey(b.key);
}

// Brings one existing table to its declaration. Answers whether columns were added.
bool conformTable(Connection& c, const TableDef& declared, PracticeDatabase::UpgradeReport& report)
{
    // stored is the layer's record of the table. merged starts from it, gathers every change, and
    // is written back only when it differs.
    const TableDef stored = c.tableDef(declared.name);
    TableDef merged = stored;
    Engine& e = c.engine();
    bool columnsAdded = false;
    for (const FieldDef& f : declared.fields) {
        if (stored.hasField(f.name))
            continue;
        // An AutoInc column cannot be added, because existing rows would have no numbers for it.
        if (f.type == FieldType::AutoInc)
            throw DataError(DataError::BadState, QStringLiteral("The numbered column %1 cannot be added to table %2.")
                                                     .arg(f.name, declared.name));
        FieldDef added = f;
        // A not-null column without a default gets a fill value for existing rows. merged keeps
        // the declared field with its original default.
        if (added.notNull && added.defaultValue.isNull())
            added.defaultValue = fillValue(f);
        e.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(declared.name, e.columnSql(added)));
        merged.fields.append(f);
        report.addedColumns << declared.name + u'.' + f.name;
        columnsAdded = true;
    }
    for (const IndexDef& ix : declared.indexes) {
        // Indexes are compared against merged, so an index rebuilt earlier in this loop is seen as
        // it now stands.
        const IndexDef* have = merged.index(ix.name);
        if (have && sameIndex(*have, ix))
            continue;
        if (have) {
            // An index that differs is dropped by its physical name and removed from merged,
            // matching names without regard to case, then created again.
            e.exec(QStringLiteral("DROP INDEX %1").arg(e.physicalIndexName(declared.name, have->name)));
            merged.indexes.removeIf([&](const IndexDef& i) { return i.name.compare(ix.name, Qt::CaseInsensitive) == 0; });
        }
        // merged is passed, so that indexPartSql sees columns added above.
        createIndex(c, merged, ix);
        merged.indexes.append(ix);
        report.createdIndexes << declared.name + u'.' + ix.name;
    }
    if (merged != stored)
        c.updateTableDef(merged);
    return columnsAdded;
}

} // namespace

void PracticeDatabase::registerProcedures() { setPracticeProcedureInstaller(&PracticeProcedures::install); }

void PracticeDatabase::installProcedures()
{
    // The presence of SP_SETAMOUNTANDFDOS is taken to mean the procedures are already installed.
    if (!m_c.procedures().contains(QStringLiteral("SP_SETAMOUNTANDFDOS")))
        PracticeProcedures::install(m_c.procedures());
}

// A practice counts as existing only when both KVOPT and KVCAS are present.
bool PracticeDatabase::exists() { return m_c.hasTable(OptionsTable) && m_c.hasTable(QStringLiteral("KVCAS")); }

void PracticeDatabase::createTables(const SchemaTables& schema)
{
    for (const SchemaTable& t : schema)
        if (belongsInPractice(t))
            m_c.createTable(t.def);
}

void PracticeDatabase::create(const SchemaTables& schema)
{
    // One transaction for everything: all or nothing, and fast on the local engine.
    Transaction tx(m_c);
    createTables(schema);
    // Triggers are checked after every table exists and inside the same transaction.
    AuditTriggers(m_c).check();
    // The schema may lack these tables, so each one is filled only when it exists.
    if (m_c.hasTable(OptionsTable))
        insertOptionsRow();
    if (m_c.hasTable(SettingsTable))
        insertMissingSettings();
    tx.commit();
    // Procedures are installed after the commit, outside the transaction.
    installProcedures();
}

const QList<std::pair<QString, Value>>& PracticeDatabase::newOptionValues()
{
    // Pairs an options column with the value a new practice starts with. Data Version Number
    // starts at CurrentDataVersion, so a new practice reads as Current.
    static const QList<std::pair<QString, Value>> values = {
        // General
        {QStringLiteral("Remind to Backup on Close"), true},
        {QStringLiteral("Backup Program"), defaultBackupProgram()},
        {QStringLiteral("Data Version Number"), CurrentDataVersion},
        {QStringLiteral("Show Patient List Window"), false},
        {QStringLiteral("Show Transaction Window"), false},
        {QStringLiteral("Show Reminder List"), false},
        {QStringLiteral("Show Hints"), true},
        {QStringLiteral("Show Shortcuts"), false},
        {QStringLiteral("Enforce Accept Assignment"), true},
        {QStringLiteral("Use Classic Icons"), false},
        {QStringLiteral("Hide_Inactive"), false},
        {QStringLiteral("Use_Guarantor_Quick_Ledger"), false},
        // Data entry
        {QStringLiteral("Use ENTER for next Field"), true},
        {QStringLiteral("Use Zip Code"), false},
        {QStringLiteral("Suppress_UB04"), false},
        {QStringLiteral("Number_of_Diagnosis"), 4},
        {QStringLiteral("Multiply Units Times Amt."), false},
        {QStringLiteral("Force Payment Application"), true},
        {QStringLiteral("Use Diagnosis"), true},
        {QStringLiteral("Default Location Code"), QStringLiteral("11")},
        {QStringLiteral("Use Serialized Superbills"), true},
        {QStringLiteral("Force Document Number"), true},
        {QStringLiteral("Suppress_Copayment_Message"), false},
        {QStringLiteral("Use_Quick_Entry_for_New_Patient_or_Case"), false},
        {QStringLiteral("Use_Quick_Entry_for_Edit_Patient_or_Case"), false},
        {QStringLiteral("Auto_Calc_Blank_Pin_Qualifiers"), true},
        {QStringLiteral("Edit_Task"), false},
        // Payment application
        {QStringLiteral("Mark Complete"), true},
        {QStringLiteral("Calculate Disallowed Amt"), true},
        {QStringLiteral("Calculate Allowed Amount"), false},
        {QStringLiteral("Mark Completed Claims Done"), true},
        {QStringLiteral("Update_Allowed"), false},
        {QStringLiteral("Deposit_Date"), QStringLiteral("REMIT")},
        // Aging
        {QStringLiteral("Pat Aging Column 1 Start"), 0},
        {QStringLiteral("Pat Aging Column 1 End"), 30},
        {QStringLiteral("Pat Aging Column 2"), 60},
        {QStringLiteral("Pat Aging Column 3"), 90},
        {QStringLiteral("Pat Age By Date From"), true},
        {QStringLiteral("Pat Age By Statement Date"), false},
        {QStringLiteral("Ins Aging Column 1 Start"), 0},
        {QStringLiteral("Ins Aging Column 1 End"), 30},
        {QStringLiteral("Ins Aging Column 2"), 60},
        {QStringLiteral("Ins Aging Column 3"), 90},
        {QStringLiteral("Ins Aging Column 4"), 120},
        // Billing
        {QStringLiteral("Use_Stm_Management_Quick_Statements"), false},
        {QStringLiteral("Create Statement Billing Notes"), false},
        {QStringLiteral("Create Billing Notes"), false},
        {QStringLiteral("Copay_Remainder"), false},
        {QStringLiteral("Delete_Transmission"), true},
        {QStringLiteral("Transmission_Days"), 60},
        {QStringLiteral("Delete_Claims"), true},
        {QStringLiteral("Claim_Days"), 90},
        // Not on the options window
        {QStringLiteral("Show Cue Cards"), false},
        {QStringLiteral("Show Open Practice List"), false},
        {QStringLiteral("Do Word Capitalization"), true},
        {QStringLiteral("Use Sound"), true},
        {QStringLiteral("Auto. Place Decimal Point"), false},
        {QStringLiteral("Remind Bill Ins. Charges"), false},
        {QStringLiteral("Remind when to Follow up"), false},
        {QStringLiteral("Use To Date"), false},
        {QStringLiteral("Use Old Style Transaction Entry"), false},
    };
    return values;
}

const QList<std::pair<int, QString>>& PracticeDatabase::defaultSettings()
{
    // Setting IDs with their initial values, written with context 0 and sub value 0.
    static const QList<std::pair<int, QString>> settings = {
        {38, QStringLiteral("1")},
        {39, QStringLiteral("60")},
        {40, QStringLiteral("1")},
        {41, QStringLiteral("90")},
    };
    return settings;
}

void PracticeDatabase::insertOptionsRow()
{
    TcpTable t(m_c);
    t.setTableName(OptionsTable);
    t.open();
    // A single row is appended, and every value is set on it before the one post.
    t.append();
    // A table declared without some options (a practice built to an older shape) skips them.
    for (const auto& [column, value] : newOptionValues())
        if (t.fieldExists(column))
            t.setValue(column, value);
    t.post();
}

QStringList PracticeDatabase::insertMissingSettings()
{
    QStringList added;
    // A setting already present at context 0 is left as it is. The IDs that were inserted are
    // returned as text.
    for (const auto& [id, value] : defaultSettings()) {
        const Value have = TcpQuery::scalar(
            m_c, QStringLiteral("SELECT [Setting ID] FROM KVPRS WHERE [Setting ID] = ? AND [Context] = ?"), {id, 0});
        if (!have.isNull())
            continue;
        TcpQuery::exec(m_c,
                       QStringLiteral("INSERT INTO KVPRS ([Setting ID], [Context], [Sub Value], [Value]) VALUES (?, ?, ?, ?)"),
                       {id, 0, 0, value});
        added << QString::number(id);
    }
    return added;
}

std::optional<int> PracticeDatabase::dataVersion()
{
    m_c.tableDef(OptionsTable);
    // A null result, when there is no row or no value, becomes nullopt.
    const Value v = TcpQuery::scalar(m_c, QStringLiteral("SELECT [Data Version Number] FROM KVOPT"));
    if (v.isNull())
        return std::nullopt;
    return int(v.toInt());
}

PracticeDatabase::VersionState PracticeDatabase::versionState(std::optional<int> version)
{
    // No version, a version below 2, or one newer than the program is Incompatible. Only
    // CurrentDataVersion itself is Current, and anything between counts as Upgradable.
    if (!version || *version < 2 || *version > CurrentDataVersion)
        return VersionState::Incompatible;
    return *version == CurrentDataVersion ? VersionState::Current : VersionState::Upgradable;
}

PracticeDatabase::UpgradeReport PracticeDatabase::upgrade()
{
    UpgradeReport report;
    std::optional<int> version;
    try {
        version = dataVersion();
    } catch (const DataError& e) {
        throw UpgradeError(upgradeFailedMessage(), e.text());
    }
    // fromVersion is 0 when no version was stored.
    report.fromVersion = version.value_or(0);
    switch (versionState(version)) {
    case VersionState::Current:
        // A current practice still gets any missing procedures.
        installProcedures();
        return report;
    case VersionState::Incompatible:
        throw UpgradeError(incompatibleDataMessage(),
                           QStringLiteral("The practice data is at version %1.")
                               .arg(version ? QString::number(*version) : QStringLiteral("(none)")));
    case VersionState::Upgradable:
        break;
    }

    try {
        Transaction tx(m_c);
        QStringList changedTables;
        for (const SchemaTable& t : practiceSchema()) {
            if (!belongsInPractice(t))
                continue;
            // A table missing entirely is created whole and is not counted as changed.
            if (!m_c.hasTable(t.def.name)) {
                m_c.createTable(t.def);
                report.createdTables << t.def.name;
            } else if (conformTable(m_c, t.def, report)) {
                changedTables << t.def.name;
            }
        }
        // Audit triggers copy every column of a row; those of a widened table are made again.
        AuditTriggers triggers(m_c);
        for (const AuditTriggers::Trigger& trig : AuditTriggers::auditList()) {
            if (!changedTables.contains(trig.table))
                continue;
            // An empty table in the found trigger means it does not exist, so there is nothing to
            // drop.
            const AuditTriggers::Trigger found = triggers.find(trig.name());
            if (!found.table.isEmpty())
                triggers.drop(trig.name(), found.table);
            triggers.create(trig.name(), trig.table, trig.event);
            report.triggers << trig.name();
        }
        // check() creates any audit triggers still missing, and those are added to the report.
        const AuditTriggers::Report checked = triggers.check();
        report.triggers += checked.created;
        report.settingsAdded = insertMissingSettings();
        // The version is stamped last inside the transaction, so a failure before the commit
        // leaves no new version written.
        TcpQuery::exec(m_c, QStringLiteral("UPDATE KVOPT SET [Data Version Number] = ?"), {CurrentDataVersion});
        tx.commit();
    } catch (const DataError& e) {
        throw UpgradeError(upgradeFailedMessage(), e.text());
    }
    // As in create(), procedures are installed only after the commit.
    installProcedures();
    return report;
}
