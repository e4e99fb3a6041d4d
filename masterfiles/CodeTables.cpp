/*
 * Describes the master code lists (procedures, diagnoses, insurance carriers, addresses, referring
 * providers, providers and billing codes) as static tables, and runs the windows that browse, edit
 * and delete their rows. buildTables() writes each table's tabs, groups, list columns, searches,
 * permissions and usages, and resolve() fills labels, editor kinds and widths from the schema;
 * CodeTables::all() builds that list once and every other part reads it. CodeLookup answers prefix
 * searches, existence checks and names through a table's primary index. CodeRecordEditor needs
 * newRecord() or open() before setValue(), setText(), check() or save(), and a successful save
 * closes it. CodeDeletion refuses a code still named by its usages, then asks before deleting.
 */
#include "CodeTables.h"

#include "Clock.h"
#include "Connection.h"
#include "Currency.h"
#include "DataError.h"
#include "Dates.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "Session.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

#include <QRegularExpression>

// The list is a function-local static, so it is built on the first call; the namespace-scope
// EntityTypes reference below binds to it through this call. The first element of each pair is the
// stored value, the second the text shown.
const QList<QPair<QString, QString>>& entityTypes()
{
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("1"), QStringLiteral("Person")}, {QStringLiteral("2"), QStringLiteral("Non-person entity")}};
    return types;
}

namespace {

// Save as Default of an entry window.
// The new/edit/view/delete items of a list, from the one table of item numbers.
CodePermissions permissionsOf(const int (&items)[4]) { return {items[0], items[1], items[2], items[3]}; }

// A field of a layout as written below; its kind and width come from the table's declaration.
struct F {
    // Builder for one field of a layout: each setter returns *this so calls chain, as in
    // F("Code").required().wide(). A field given no explicit kind keeps the layout's default, and
    // resolve() later picks its kind from the column type.
    CodeFieldLayout f;
    F(const char* field) { f.field = QString::fromUtf8(field); }
    F& label(const char* text) { f.label = QString::fromUtf8(text); return *this; }
    F& required() { f.required = true; return *this; }
    F& wide() { f.wide = true; return *this; }
    F& money() { f.kind = CodeEditorKind::Money; return *this; }
    F& lookup(const char* table) { f.kind = CodeEditorKind::Lookup; f.lookupTable = QString::fromLatin1(table); return *this; }
    // The list is taken by value and moved in, so each field holds its own copy of the choices.
    F& choices(QList<QPair<QString, QString>> list) { f.kind = CodeEditorKind::Choice; f.choices = std::move(list); return *this; }
    operator CodeFieldLayout() const { return f; }
};

CodeGroupLayout group(const char* title, int columns, QList<CodeFieldLayout> fields)
{
    return CodeGroupLayout{QString::fromUtf8(title), columns, std::move(fields)};
}

CodeTabLayout tab(const char* title, QList<CodeGroupLayout> groups)
{
    return CodeTabLayout{QString::fromUtf8(title), std::move(groups)};
}

CodeListColumn column(const char* field, const char* header, int width, bool money = false)
{
    return CodeListColumn{QString::fromUtf8(field), QString::fromUtf8(header), width, money};
}

// Labels for fields written without one: underscores become spaces, so "Bill_Patient" shows as
// "Bill Patient"; other characters and case are kept.
QString defaultLabel(const QString& field)
{
    QString s = field;
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return s;
}

// Fills what the layout leaves to the table's declaration: labels, editor kinds and widths.
void resolve(CodeTable& t)
{
    // With no schema declaration for the table, labels are still filled but kinds and widths stay
    // as the layout gave them.
    const SchemaTable* schema = findSchemaTable(t.table);
    for (CodeTabLayout& tb : t.tabs)
        for (CodeGroupLayout& g : tb.groups)
            for (CodeFieldLayout& f : g.fields) {
                if (f.label.isEmpty())
                    f.label = defaultLabel(f.field);
                // A layout field the declaration does not name keeps its default width and kind.
                const FieldDef* def = schema ? schema->def.field(f.field) : nullptr;
                if (!def)
                    continue;
                // The width is taken from the declaration for every declared field, including
                // those whose kind was set explicitly.
                f.width = def->size;
                // Kinds set in the layout (money, lookup, choices) are kept; only plain text
                // fields get a kind from the column type, so a Logical "Inactive" becomes a flag.
                if (f.kind != CodeEditorKind::Text)
                    continue;
                switch (def->type) {
                case FieldType::Logical: f.kind = CodeEditorKind::Flag; break;
                case FieldType::Date: f.kind = CodeEditorKind::Date; break;
                case FieldType::Integer:
                case FieldType::Short: f.kind = CodeEditorKind::Integer; break;
                case FieldType::Double: f.kind = CodeEditorKind::Number; break;
                case FieldType::CurDouble:
                case FieldType::Money: f.kind = CodeEditorKind::Money; break;
                case FieldType::Memo: f.kind = CodeEditorKind::Memo; break;
                default: break;
                }
            }
}

// The stored value is the type letter alone, and the shown text adds its description: a letter "A"
// whose text is "Adjustment" shows as "A - Adjustment".
QList<QPair<QString, QString>> transactionTypeChoices()
{
    QList<QPair<QString, QString>> out;
    for (const auto& [letter, text] : TransactionTypes::definedTypes())
        out.append({letter, letter + QStringLiteral(" - ") + text});
    return out;
}

// A blank first choice lets the field be left empty; letters('A', 'H') gives nine choices: blank,
// then A to H.
QList<QPair<QString, QString>> letters(char from, char to)
{
    QList<QPair<QString, QString>> out;
    out.append({QString(), QString()});
    for (char c = from; c <= to; ++c)
        out.append({QString(QLatin1Char(c)), QString(QLatin1Char(c))});
    return out;
}

const QList<QPair<QString, QString>> BillingMethods = {
    {QString(), QString()}, {QStringLiteral("Paper"), QStringLiteral("Paper")},
    {QStringLiteral("Electronic"), QStringLiteral("Electronic")}};

const QList<QPair<QString, QString>>& EntityTypes = entityTypes();

// The Contact field is appended to the contact group only when withContact is true.
QList<CodeTabLayout> addressTabs(bool withContact)
{
    QList<CodeFieldLayout> contact = {F("Phone"), F("Extension"), F("Fax"), F("Office"), F("Cell"), F("EMail").wide()};
    if (withContact)
        contact.append(F("Contact").wide());
    return {
        tab("Address",
            {group("Entry", 2, {F("Code").required(), F("Inactive"), F("Name").required().wide(), F("Type"), F("Identifier"), F("ID")}),
             group("Address", 3, {F("Street 1").wide(), F("Street 2").wide(), F("City"), F("State"), F("Zip Code")}),
             group("Contact", 2, contact)}),
        tab("Other",
            {group("Identifiers", 2,
                   {F("National Provider Identifier"), F("Entity_ID_Code").label("Entity ID Code"),
                    F("Mammography_Certification"), F("Purchased_Services")}),
             group("Extra", 2, {F("Extra 1"), F("Extra 2")})}),
    };
}

// One layout serves both the referring provider and provider lists, so a field added here appears
// in both windows.
QList<CodeTabLayout> providerTabs()
{
    return {
        tab("Name and Address",
            {group("Provider", 2,
                   {F("Code").required(), F("EntityType").label("Entity Type").choices(EntityTypes),
                    F("Last Name").required(), F("First Name"), F("Middle Initial"), F("Credentials"),
                    F("Specialty"), F("Inactive")}),
             group("Address", 3, {F("Street 1").wide(), F("Street 2").wide(), F("City"), F("State"), F("Zip Code")}),
             group("Contact", 2, {F("Phone"), F("Fax"), F("Office"), F("Cell"), F("EMail").wide()})}),
        tab("Identifiers",
            {group("Numbers", 2,
                   {F("National Provider Identifier"), F("Taxonomy_Code"), F("SSN or Fed Tax ID"),
                    F("Federal Tax ID Indicator"), F("License Number"), F("UPIN"), F("DEA Registration"),
                    F("TAT Number"), F("CLIA Number"), F("Mammography_Cert_Num").label("Mammography Cert Number"),
                    F("Care_Plan_Oversight_Number"), F("Payee_Number")}),
             group("Signature", 2,
                   {F("Signature on File"), F("SOF Date").label("Signature Date"),
                    F("Medicare Particp Provider").label("Medicare Participating"), F("Hospice_Employee")})}),
        tab("PINs",
            {group("Provider PINs", 2,
                   {F("Medicare PIN"), F("Medicaid PIN"), F("Champus PIN"), F("Blue Cross/Shield PIN"),
                    F("Commercial PIN"), F("Group PIN"), F("HMO PIN"), F("PPO PIN")}),
             group("Group IDs", 2,
                   {F("Medicare Group ID"), F("Medicaid Group ID"), F("BC/BS Group ID"), F("Other Group ID")})}),
        tab("Other",
            {group("Electronic", 2,
                   {F("EMC ID"), F("EDI_Receiver").label("EDI Receiver").lookup("KVECR"),
                    F("Process Eligibility"), F("Enrolled")}),
             group("Practice", 2,
                   {F("Class"), F("Security Level"), F("SB Number"), F("SB Report File"), F("Extra 1"), F("Extra 2")})}),
    };
}

// Each block fills one CodeTable; the order they are appended is the order all() returns and
// find() searches.
QList<CodeTable> buildTables()
{
    QList<CodeTable> list;

    {
        CodeTable t;
        t.commandId = QStringLiteral("ProcedureCodes");
        t.table = QStringLiteral("KVPRO");
        t.title = QStringLiteral("Procedure/Payment/Adjustment List");
        t.windowClass = QStringLiteral("TformProcedureList");
        t.recordName = QStringLiteral("Procedure Code");
        t.keyField = QStringLiteral("Code 1");
        t.nameField = QStringLiteral("Description");
        t.columns = {column("Code 1", "Code", 90), column("Description", "Description", 280),
                     column("Type", "Type", 45), column("Amount A", "Amount A", 85, true),
                     column("Insurance Category", "Category", 65)};
        // Each search pairs the caption the list offers with the index tag it orders by.
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Description"), QStringLiteral("IDXDESCRIPTION")}};
        t.permissions = permissionsOf(PermissionItems::ProcedureCodes);
        // Builds 26 price fields, "Amount A" to "Amount Z". The UTF-8 temporary lives until the
        // end of the statement, and F copies it into a QString at once.
        QList<CodeFieldLayout> prices;
        for (char c = 'A'; c <= 'Z'; ++c)
            prices.append(F(QStringLiteral("Amount %1").arg(QLatin1Char(c)).toUtf8().constData()).money());
        t.tabs = {
            tab("General",
                {group("Code", 2,
                       {F("Code 1").label("Code").required(), F("Type").required().choices(transactionTypeChoices()),
                        F("Description").required().wide(), F("Code 2").label("Alternate Code 1"),
                        F("Code 3").label("Alternate Code 2"), F("Inactive"), F("Approved")}),
                 group("Billing", 2,
                       {F("Type of Service"), F("Insurance Category").choices(letters('A', 'H')),
                        F("Default Place Service 1").label("Place of Service 1"),
                        F("Default Place Service 2").label("Place of Service 2"),
                        F("Default Place Service 3").label("Place of Service 3"), F("Default Units"),
                        F("Time To Do Procedure"), F("Global_Period_Days").label("Global Period Days"),
                        F("Account Code"), F("Revenue Code").lookup("KVREV")}),
                 group("Options", 3,
                       {F("Patient Only Responsible"), F("Taxable"),
                        F("Adjustment Amount Negativ").label("Adjustment Amount Negative"), F("PrePayment"),
                        F("Recall Code"), F("Purchased Service"), F("Bill_Patient"), F("Require_Copayment"),
                        F("HCPCS_Code"), F("HIPPS_Code"), F("Codes_On_Disk")})}),
            tab("Amounts",
                {group("Price Schedules", 4, prices),
                 group("Other Amounts", 3,
                       {F("Cost of Service/Product").money(), F("Medicare Allowed Amount").money(), F("Tax Rate")})}),
            tab("Insurance",
                {group("Default Modifiers", 4,
                       {F("Default Modifier 1").label("Modifier 1"), F("Default Modifier 2").label("Modifier 2"),
                        F("Default Modifier 3").label("Modifier 3"), F("Default Modifier 4").label("Modifier 4")}),
                 group("Claims", 1,
                       {F("Default Modifiers"), F("Don't Print on Insurance"), F("Only Print on Insurance"),
                        F("National_Drug_Code"), F("Code_ID_Qualifier"), F("UB_HCPCS_Rate_Code"),
                        F("Valid Surfaces")})}),
        };
        // A usage names the table and columns that hold this code, the index to probe (empty for a
        // query instead), and the word used in the refusal message.
        t.usages = {{QStringLiteral("KVTRN"), {QStringLiteral("Procedure Code")}, QStringLiteral("IDXPROCEDURE"),
                     QStringLiteral("transactions")}};
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("DiagnosisCodes");
        t.table = QStringLiteral("KVDIA");
        t.title = QStringLiteral("Diagnosis List");
        t.windowClass = QStringLiteral("TformDiagnosisList");
        t.recordName = QStringLiteral("Diagnosis Code");
        t.keyField = QStringLiteral("Code 1");
        t.nameField = QStringLiteral("Description");
        t.columns = {column("Code 1", "Code", 90), column("Description", "Description", 380),
                     column("Code 2", "Alternate 1", 90)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Description"), QStringLiteral("IDXDESCRIPTION")}};
        t.permissions = permissionsOf(PermissionItems::DiagnosisCodes);
        t.tabs = {tab("General",
                      {group("Diagnosis", 1,
                             {F("Code 1").label("Code").required(), F("Description").required().wide(),
                              F("Code 2").label("Alternate Code 1"), F("Code 3").label("Alternate Code 2"),
                              F("Template")}),
                       group("Status", 3, {F("Inactive"), F("Approved"), F("Codes_On_Disk")})})};
        // Cases hold eight diagnosis codes: "Diagnosis 1" to "Diagnosis 4", then "Diagnosis_Code5"
        // to "Diagnosis_Code8". With no index given, CodeDeletion::inUse() checks all eight in one
        // OR query.
        QStringList columns = {QStringLiteral("Diagnosis 1"), QStringLiteral("Diagnosis 2"), QStringLiteral("Diagnosis 3"),
                               QStringLiteral("Diagnosis 4")};
        for (int i = 5; i <= 8; ++i)
            columns << QStringLiteral("Diagnosis_Code%1").arg(i);
        t.usages = {{QStringLiteral("KVCAS"), columns, QString(), QStringLiteral("cases")}};
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("InsuranceCarriers");
        t.table = QStringLiteral("KVINS");
        t.title = QStringLiteral("Insurance Carrier List");
        t.windowClass = QStringLiteral("TformInsuranceList");
        t.recordName = QStringLiteral("Insurance Carrier");
        t.keyField = QStringLiteral("Code");
        t.nameField = QStringLiteral("Name");
        t.columns = {column("Code", "Code", 60), column("Name", "Name", 250), column("City", "City", 120),
                     column("Phone", "Phone", 100), column("Plan Name", "Plan", 140)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Name"), QStringLiteral("IDXNAME")}};
        t.permissions = permissionsOf(PermissionItems::InsuranceCarriers);
        t.tabs = {
            tab("Address",
                {group("Carrier", 2,
                       {F("Code").required(), F("Inactive"), F("Name").required().wide(), F("Plan Name"), F("Type"),
                        F("Insurance Class").lookup("KVINC").wide()}),
                 group("Address", 3, {F("Street 1").wide(), F("Street 2").wide(), F("City"), F("State"), F("Zip Code")}),
                 group("Contact", 2, {F("Phone"), F("Extension"), F("Fax"), F("Contact")})}),
            tab("Options",
                {group("Billing", 2,
                       {F("Default Billing Method").label("Billing Method 1").choices(BillingMethods),
                        F("Default Billing Method 2").label("Billing Method 2").choices(BillingMethods),
                        F("Default Billing Method 3").label("Billing Method 3").choices(BillingMethods),
                        F("Procedure Code Set"), F("Diagnosis Code Set"), F("Print PINs on Ins Form"),
                        F("Delay Secondary Billing"), F("Complimentary_Crossover"), F("NPIOnly").label("NPI Only")}),
                 group("Signatures", 1,
                       {F("Signature on File"), F("Physician Signature on File"), F("Insured Signature on File")})}),
            tab("Payment Codes",
                {group("Codes Proposed for This Carrier's Payments", 1,
                       {F("Default Payment Code").label("Payment").lookup("KVPRO"),
                        F("Default Write Off Code").label("Write Off").lookup("KVPRO"),
                        F("Default Withhold Code").label("Withhold").lookup("KVPRO"),
                        F("Default Deductible Code").label("Deductible").lookup("KVPRO"),
                        F("Default Take Back Code").label("Take Back").lookup("KVPRO")})}),
            tab("EDI",
                {group("Electronic Claims", 2,
                       {F("EMC Receiver").lookup("KVECR"), F("EMC Payor Number"), F("EMC Sub ID"),
                        F("EMC Extra 1"), F("EMC Extra 2"), F("ETS Record Code"), F("EMC Max Transactions"),
                        F("Submitter_ID")}),
                 group("Identifiers", 2,
                       {F("Practice ID Number"), F("Carrier ID number").label("Carrier ID Number"),
                        F("Health Plan Identifier"), F("IOD"), F("Indicator"), F("Biller_Code"),
                        F("EVPayerID").label("EV Payer ID"), F("EliPayerID").label("Eligibility Payer ID"),
                        F("ClePayerID").label("Claim Payer ID"), F("PayerType").label("Payer Type")})}),
        };
        // One usage per carrier slot of a case, each with its own index, so deleting a carrier
        // probes slots 1, 2 and 3 in turn.
        for (int i = 1; i <= 3; ++i)
            t.usages.append({QStringLiteral("KVCAS"), {QStringLiteral("Insurance Carrier #%1").arg(i)},
                             QStringLiteral("IDXINSCARRIER%1").arg(i), QStringLiteral("cases")});
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("Addresses");
        t.table = QStringLiteral("KVADD");
        t.title = QStringLiteral("Address List");
        t.windowClass = QStringLiteral("TformAddressList");
        t.recordName = QStringLiteral("Address");
        t.keyField = QStringLiteral("Code");
        t.nameField = QStringLiteral("Name");
        t.columns = {column("Code", "Code", 60), column("Name", "Name", 220), column("Type", "Type", 120),
                     column("City", "City", 120), column("Phone", "Phone", 100)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Name"), QStringLiteral("IDXNAME")}};
        t.permissions = permissionsOf(PermissionItems::Addresses);
        t.tabs = addressTabs(true);
        t.usages = {{QStringLiteral("KVCAS"), {QStringLiteral("Facility")}, QStringLiteral("IDXFACILITY"),
                     QStringLiteral("cases")}};
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("ReferringProviders");
        t.table = QStringLiteral("KVRPH");
        t.title = QStringLiteral("Referring Provider List");
        t.windowClass = QStringLiteral("TformReferringList");
        t.recordName = QStringLiteral("Referring Provider");
        t.keyField = QStringLiteral("Code");
        t.nameField = QStringLiteral("Last Name");
        t.columns = {column("Code", "Code", 60), column("Last Name", "Last Name", 150),
                     column("First Name", "First Name", 120), column("Credentials", "Credentials", 80),
                     column("National Provider Identifier", "NPI", 110), column("Phone", "Phone", 100)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Name"), QStringLiteral("IDXNAME")}};
        t.permissions = permissionsOf(PermissionItems::ReferringProviders);
        t.tabs = providerTabs();
        t.usages = {{QStringLiteral("KVCAS"), {QStringLiteral("Referring Provider")}, QStringLiteral("IDXREFPROVIDER"),
                     QStringLiteral("cases")}};
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("Providers");
        t.table = QStringLiteral("KVPHY");
        t.title = QStringLiteral("Provider List");
        t.windowClass = QStringLiteral("TformProviderList");
        t.recordName = QStringLiteral("Provider");
        t.keyField = QStringLiteral("Code");
        t.nameField = QStringLiteral("Last Name");
        t.columns = {column("Code", "Code", 60), column("Last Name", "Last Name", 150),
                     column("First Name", "First Name", 120), column("Credentials", "Credentials", 80),
                     column("National Provider Identifier", "NPI", 110), column("Phone", "Phone", 100)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Name"), QStringLiteral("IDXNAME")}};
        t.permissions = permissionsOf(PermissionItems::Providers);
        t.tabs = providerTabs();
        // A provider is checked against patients' assigned provider and transactions' attending
        // provider; the first one that uses the code refuses the deletion.
        t.usages = {{QStringLiteral("KVPAT"), {QStringLiteral("Assigned Provider")}, QStringLiteral("ASSIGNED PROVIDER"),
                     QStringLiteral("patients")},
                    {QStringLiteral("KVTRN"), {QStringLiteral("Attending Provider")}, QStringLiteral("IDXPROVIDER"),
                     QStringLiteral("transactions")}};
        list.append(t);
    }
    {
        CodeTable t;
        t.commandId = QStringLiteral("BillingCodes");
        t.table = QStringLiteral("KVBCO");
        t.title = QStringLiteral("Billing Code List");
        t.windowClass = QStringLiteral("TformBillingCodeList");
        t.recordName = QStringLiteral("Billing Code");
        t.keyField = QStringLiteral("Code");
        t.nameField = QStringLiteral("Description");
        t.columns = {column("Code", "Code", 60), column("Description", "Description", 240)};
        t.searches = {{QStringLiteral("Code"), QStringLiteral("PRIMARY")},
                      {QStringLiteral("Description"), QStringLiteral("IDXDESCRIPTION")}};
        t.permissions = permissionsOf(PermissionItems::BillingCodes);
        t.tabs = {tab("General",
                      {group("Billing Code", 1, {F("Code").required(), F("Description").required(), F("Inactive")})})};
        // Patients and cases carry their billing code without an index on it: one query each.
        t.usages = {{QStringLiteral("KVPAT"), {QStringLiteral("Billing Code")}, QString(), QStringLiteral("patients")},
                    {QStringLiteral("KVCAS"), {QStringLiteral("Billing Code")}, QString(), QStringLiteral("cases")}};
        list.append(t);
    }

    // Resolution runs after all tables are built, so shared layouts such as providerTabs() are
    // resolved separately for each table they were copied into.
    for (CodeTable& t : list)
        resolve(t);
    return list;
}

bool isInactive(const Value& v)
{
    return v.toBool();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CodeTable

QList<CodeFieldLayout> CodeTable::fields() const
{
    // Flattens the layout in tab, group and field order; check() walks this order, so the first
    // field it refuses is the earliest one in the window.
    QList<CodeFieldLayout> out;
    for (const CodeTabLayout& t : tabs)
        for (const CodeGroupLayout& g : t.groups)
            out.append(g.fields);
    return out;
}

// Matches without regard to case and answers a pointer into this table's own layout, or nullptr
// for a field the layout does not show.
const CodeFieldLayout* CodeTable::layoutOf(const QString& field) const
{
    for (const CodeTabLayout& t : tabs)
        for (const CodeGroupLayout& g : t.groups)
            for (const CodeFieldLayout& f : g.fields)
                if (f.field.compare(field, Qt::CaseInsensitive) == 0)
                    return &f;
    return nullptr;
}

namespace CodeTables {

// Built on the first call and never changed afterwards, so pointers from find() and forTable()
// remain valid for the rest of the program.
const QList<CodeTable>& all()
{
    static const QList<CodeTable> tables = buildTables();
    return tables;
}

// The command id is compared with case, while forTable() below ignores case in the table name.
const CodeTable* find(const QString& commandId)
{
    for (const CodeTable& t : all())
        if (t.commandId == commandId)
            return &t;
    return nullptr;
}

const CodeTable* forTable(const QString& table)
{
    for (const CodeTable& t : all())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Tables outside the list: KVECR names its rows by "Name", every other one by "Description".
QString nameFieldOf(const QString& table)
{
    if (const CodeTable* t = forTable(table))
        return t->nameField;
    const QString name = table.toUpper();
    if (name == u"KVECR")
        return QStringLiteral("Name");
    return QStringLiteral("Description");   // KVINC, KVREV and the like
}

// Tables outside the list are assumed to be keyed by "Code".
QString keyFieldOf(const QString& table)
{
    if (const CodeTable* t = forTable(table))
        return t->keyField;
    return QStringLiteral("Code");
}

} // namespace CodeTables

// ---------------------------------------------------------------------------------------------
// CodeLookup

namespace CodeLookup {

// Answers up to `limit` active codes starting with `prefix`, read from the primary index; a
// missing table gives an empty list.
QList<CodeChoice> startingWith(Connection& c, const QString& table, const QString& prefix, int limit)
{
    QList<CodeChoice> out;
    if (!c.hasTable(table))
        return out;
    TcpTable t(c);
    t.setTableName(table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.open();
    const QString key = CodeTables::keyFieldOf(table);
    const QString name = CodeTables::nameFieldOf(table);
    const bool hasInactive = t.fieldExists(QStringLiteral("Inactive"));
    // The prefix is compared trimmed and in upper case, and an empty prefix matches every code, so
    // the list then starts at the first key.
    const QString want = prefix.trimmed().toUpper();
    t.findNearest({Value(want)});
    // Inactive rows are walked past without counting toward `limit`, so a run of inactive codes
    // costs reads but never fills the list.
    while (t.hasRecord() && !t.eof() && out.size() < limit) {
        const QString code = t.field(key).asString().trimmed();
        // Keys come in index order from the nearest match, so the walk ends at the first code
        // outside the prefix.
        if (!code.toUpper().startsWith(want))
            break;
        const bool inactive = hasInactive && isInactive(t.value(QStringLiteral("Inactive")));
        if (!inactive)
            out.append({code, t.field(name).asString().trimmed(), false});
        t.next();
    }
    return out;
}

// The code is trimmed and upper-cased before the exact key search.
bool exists(Connection& c, const QString& table, const QString& code)
{
    if (!c.hasTable(table))
        return true;   // nothing to check against
    TcpTable t(c);
    t.setTableName(table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    return t.findKey({Value(code.trimmed().toUpper())});
}

// A blank code, a missing table and an unknown code all give an empty name.
QString nameOf(Connection& c, const QString& table, const QString& code)
{
    if (code.trimmed().isEmpty() || !c.hasTable(table))
        return {};
    TcpTable t(c);
    t.setTableName(table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    if (!t.findKey({Value(code.trimmed().toUpper())}))
        return {};
    return t.field(CodeTables::nameFieldOf(table)).asString().trimmed();
}

} // namespace CodeLookup

// ---------------------------------------------------------------------------------------------
// CodeList

ListDefinition CodeList::definition(Connection& c, const CodeTable& table)
{
    // Builds the list window's definition from the table's schema declaration and its layout
    // columns.
    const TableDef& def = c.tableDef(table.table);
    ListDefinition d;
    d.table = table.table;
    d.window = table.windowClass;
    // The grid name is "grd" followed by the table name with only its first letter upper case:
    // KVPRO gives "grdKvpro".
    d.grid = QStringLiteral("grd") + table.table.left(1).toUpper() + table.table.mid(1).toLower();
    d.keyField = table.keyField;
    d.keyIndex = table.keyIndex;
    d.defaultIndex = table.keyIndex;
    // The inactive field is set only when the table has that column; otherwise the list has
    // nothing to hide by.
    if (def.hasField(QStringLiteral("Inactive")))
        d.inactiveField = QStringLiteral("Inactive");
    // The index a column orders by: the one whose key begins with the column alone, the list's
    // own searches first.
    auto indexOf = [&](const QString& field) {
        QStringList tags;
        for (const CodeSearch& s : table.searches)
            tags << s.index;
        for (const IndexDef& ix : def.indexes)
            tags << ix.name;
        for (const QString& tag : tags) {
            const IndexDef* ix = def.index(tag);
            const QList<IndexPart> parts = ix ? ix->parts() : QList<IndexPart>{};
            // Only an index whose first part is exactly the one column qualifies: "Description"
            // finds IDXDESCRIPTION, while a column with no such index gets an empty sort index.
            if (!parts.isEmpty() && parts[0].terms.size() == 1 && !parts[0].terms[0].literal
                && parts[0].terms[0].text.compare(field, Qt::CaseInsensitive) == 0)
                return ix->name;
        }
        return QString();
    };
    for (const CodeListColumn& col : table.columns) {
        ListColumn lc;
        lc.field = col.field;
        lc.caption = col.header;
        lc.width = col.width;
        lc.format = col.money ? ListFormat::Money : ListFormat::Auto;
        lc.sortIndex = indexOf(col.field);
        d.columns << lc;
    }
    return d;
}

CodeList::CodeList(Connection& c, const CodeTable& table, MessageBoxes& boxes)
    : m_table(table), m_hasInactive(c.tableDef(table.table).hasField(QStringLiteral("Inactive"))),
      m_cursor(c, definition(c, table), boxes)
{
    m_cursor.setPageSizes(PageSize, BackPageSize);
}

void CodeList::setHideInactive(bool hide)
{
    m_hideInactive = hide;
    // Hiding keeps the choice even for a table without Inactive, but then sets no filter, so every
    // row stays listed.
    m_cursor.setFilter(hide && m_hasInactive ? QStringLiteral("Inactive = null OR Inactive = false") : QString());
}

// ---------------------------------------------------------------------------------------------
// CodeRecordEditor

CodeRecordEditor::CodeRecordEditor(Session& session, const CodeTable& table)
    : m_c(session.connection()), m_table(table), m_clock(session.clock()), m_boxes(session.boxes()), m_session(session),
      m_lockOwner{table.recordName}
{
}

// Closing here cancels any insert or edit still pending when the editor is destroyed.
CodeRecordEditor::~CodeRecordEditor()
{
    close();
}

void CodeRecordEditor::close()
{
    // A failed cancel is ignored so that close() always releases the table and clears m_open; it
    // is called before every new or opened record.
    if (m_t) {
        try {
            if (m_t->state() == TcpTable::State::Edit || m_t->state() == TcpTable::State::Insert)
                m_t->cancel();
        } catch (const DataError&) {
        }
        m_t.reset();
    }
    m_open = false;
}

// Starts a new row with the saved defaults; a refused permission, or a data error reported through
// the boxes, answers false.
bool CodeRecordEditor::newRecord()
{
    // Any record already open is closed first, so its unsaved changes are dropped.
    close();
    if (!m_session.allowed(m_table.permissions.newItem))
        return false;
    try {
        m_t = std::make_unique<TcpTable>(m_c);
        m_t->setTableName(m_table.table);
        m_t->setLockOwner(&m_lockOwner);
        m_t->open();
        m_t->append();
        m_t->loadDefaults();
        // A key never comes from the defaults: each new code is typed.
        m_t->field(m_table.keyField).clear();
        if (m_t->fieldExists(QStringLiteral("Inactive")))
            m_t->setValue(QStringLiteral("Inactive"), false);
        // EntityType is set to 1 ("Person" in the choices above) only when the defaults leave it
        // empty.
        if (m_t->fieldExists(QStringLiteral("EntityType")) && m_t->value(QStringLiteral("EntityType")).isEmpty())
            m_t->setValue(QStringLiteral("EntityType"), 1);
        // New procedure codes default to type "A" only when the defaults give none.
        if (m_t->fieldExists(QStringLiteral("Type")) && m_table.table == u"KVPRO" && m_t->value(QStringLiteral("Type")).isEmpty())
            m_t->setValue(QStringLiteral("Type"), QStringLiteral("A"));
    } catch (const DataError& e) {
        m_t.reset();
        m_boxes.error(e.text());
        return false;
    }
    m_mode = Mode::New;
    m_open = true;
    m_saved = false;
    return true;
}

// Opens one row by its code for viewing or editing; view mode checks the view permission and every
// other mode the edit permission.
bool CodeRecordEditor::open(const QString& code, Mode mode)
{
    close();
    const int item = mode == Mode::View ? m_table.permissions.viewItem : m_table.permissions.editItem;
    if (!m_session.allowed(item))
        return false;
    try {
        m_t = std::make_unique<TcpTable>(m_c);
        m_t->setTableName(m_table.table);
        m_t->setIndexName(m_table.keyIndex);
        m_t->setExactMatch(true);
        m_t->setLockOwner(&m_lockOwner);
        m_t->open();
        // The search uses the trimmed, upper-cased code, while the not-found message shows the
        // code as typed apart from trimming.
        if (!m_t->findKey({Value(code.trimmed().toUpper())})) {
            m_t.reset();
            m_boxes.error(m_table.recordName + QStringLiteral(" ") + code.trimmed() + QStringLiteral(" was not found."));
            return false;
        }
        // A view copies the row into m_view and never calls edit(), so value() reads from the
        // copy.
        if (mode == Mode::View)
            m_view = RowData::fromTable(*m_t);
        else
            m_t->edit();   // holds the record's lock while the window edits it
    } catch (const DataError& e) {
        m_t.reset();
        m_boxes.error(e.text());
        return false;
    }
    m_mode = mode;
    m_open = true;
    m_saved = false;
    return true;
}

// Examples: "Procedure Code: (new)", "Provider: SMITH" and "Provider: SMITH (view only)".
QString CodeRecordEditor::caption() const
{
    const QString code = text(m_table.keyField);
    if (m_mode == Mode::New)
        return m_table.recordName + QStringLiteral(": (new)");
    QString c = m_table.recordName + QStringLiteral(": ") + code;
    if (m_mode == Mode::View)
        c += QStringLiteral(" (view only)");
    return c;
}

// A closed editor answers an empty Value for every field.
Value CodeRecordEditor::value(const QString& field) const
{
    if (!m_open || !m_t)
        return {};
    if (m_mode == Mode::View)
        return m_view.value(field);
    return m_t->value(field);
}

// Answers the error text of a refused value. An empty answer also covers values ignored without a
// message: a closed or read-only editor, or a key that cannot be edited.
QString CodeRecordEditor::setValue(const QString& field, const Value& value)
{
    if (!m_open || readOnly())
        return {};
    if (field.compare(m_table.keyField, Qt::CaseInsensitive) == 0 && !keyEditable())
        return {};
    try {
        m_t->setValue(field, value);
    } catch (const DataError& e) {
        return e.text();
    }
    return {};
}

// Parses typed text by the field's layout kind. A field the layout does not show is treated as
// text and uses its column name as the label in messages.
QString CodeRecordEditor::setText(const QString& field, const QString& text)
{
    const CodeFieldLayout* layout = m_table.layoutOf(field);
    const QString label = layout ? layout->label : field;
    const QString t = text.trimmed();
    const CodeEditorKind kind = layout ? layout->kind : CodeEditorKind::Text;
    switch (kind) {
    case CodeEditorKind::Money: {
        // Blank text clears the field to a null value for money, number and integer fields alike.
        if (t.isEmpty())
            return setValue(field, Value());
        // Prices and amounts are kept to the cent.
        const auto c = Currency::parse(t);
        // Unparsable text and an amount whose raw value is not a multiple of 100 both get the
        // number message.
        if (!c || c->raw() % 100 != 0)
            return badAmountMessage(label);
        return setValue(field, Value(*c));
    }
    case CodeEditorKind::Number: {
        if (t.isEmpty())
            return setValue(field, Value());
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            return badAmountMessage(label);
        return setValue(field, Value(d));
    }
    case CodeEditorKind::Integer: {
        if (t.isEmpty())
            return setValue(field, Value());
        bool ok = false;
        // Only whole numbers pass, so "12.5" is refused with the number message.
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            return badAmountMessage(label);
        return setValue(field, Value(std::int64_t(n)));
    }
    case CodeEditorKind::Date: {
        const auto d = parseMdy(t);
        if (!d)
            return badDateMessage(label);
        return setValue(field, Value(*d));
    }
    case CodeEditorKind::Flag:
        // Only "1" or "true" in any case set the flag; any other text, including "yes", clears it.
        return setValue(field, Value(t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0));
    default:
        // Blank text becomes a null string. Otherwise only trailing white space is removed and
        // leading spaces stay, so "  AB  " is stored as "  AB".
        return setValue(field, Value(text.trimmed().isEmpty() ? QString() : QString(text).remove(QRegularExpression(QStringLiteral("\\s+$")))));
    }
}

std::optional<CodeFieldError> CodeRecordEditor::check()
{
    if (!m_open || readOnly())
        return std::nullopt;
    // Checks each layout field in turn, in this order: required, then for a new record a duplicate
    // key, then an unknown lookup code. The first failure is returned with its field, so the
    // window can focus it.
    for (const CodeFieldLayout& f : m_table.fields()) {
        const QString t = text(f.field);
        if (f.required && t.isEmpty())
            return CodeFieldError{f.field, requiredMessage(f.label)};
        if (f.field == m_table.keyField && m_mode == Mode::New) {
            // A separate table object searches for the key, so the editor's own row and its
            // pending insert are not moved.
            TcpTable other(m_c);
            other.setTableName(m_table.table);
            other.setIndexName(m_table.keyIndex);
            other.setExactMatch(true);
            other.open();
            // The duplicate search and its message use the code in upper case, the form save()
            // stores.
            if (other.findKey({Value(t.toUpper())}))
                return CodeFieldError{f.field, duplicateMessage(m_table, t.toUpper())};
        }
        // Lookup fields whose table does not exist always pass, because CodeLookup::exists()
        // answers true for them.
        if (f.kind == CodeEditorKind::Lookup && !t.isEmpty() && !CodeLookup::exists(m_c, f.lookupTable, t))
            return CodeFieldError{f.field, unknownCodeMessage(f.label, t)};
    }
    return std::nullopt;
}

// Saves only after check() passes. A data error comes back with an empty field and leaves the
// editor open, so the user can correct and save again.
std::optional<CodeFieldError> CodeRecordEditor::save()
{
    if (!m_open || readOnly())
        return std::nullopt;
    if (auto refusal = check())
        return refusal;
    try {
        // The key is read before the lookup fields are upper-cased; the new key is stored upper
        // case like the lookups.
        const QString code = text(m_table.keyField).toUpper();
        // Codes are kept as their tables hold them: upper case.
        for (const CodeFieldLayout& f : m_table.fields())
            if (f.kind == CodeEditorKind::Lookup && !text(f.field).isEmpty())
                m_t->setValue(f.field, text(f.field).toUpper());
        // User Code and Date Created are stamped only on a new record, and only when the table has
        // those columns.
        if (m_mode == Mode::New) {
            m_t->setValue(m_table.keyField, code);
            if (m_t->fieldExists(QStringLiteral("User Code")))
                m_t->setValue(QStringLiteral("User Code"), m_session.userCode());
            if (m_t->fieldExists(QStringLiteral("Date Created")))
                m_t->setValue(QStringLiteral("Date Created"), m_clock.today());
        }
        Transaction tx(m_c);
        m_t->post();
        tx.commit();
        // m_savedCode keeps the stored key after close() resets the table, so the caller can still
        // find the saved row.
        m_savedCode = code;
    } catch (const DataError& e) {
        return CodeFieldError{QString(), e.text()};
    }
    m_saved = true;
    // A successful save closes the editor; another newRecord() or open() is needed before further
    // edits.
    close();
    return std::nullopt;
}

// Answers false without a message on a closed or read-only editor, or without the Save as Default
// permission.
bool CodeRecordEditor::saveAsDefaults()
{
    if (!m_open || readOnly() || !m_session.allowed(PermissionItems::SaveAsDefault))
        return false;
    try {
        m_t->saveDefaults(m_boxes);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    return true;
}

QString CodeRecordEditor::requiredMessage(const QString& label)
{
    return label + QStringLiteral(" must be entered.");
}

// Example: "Procedure Code ABC already exists." with "Enter a unique code." on a second line.
QString CodeRecordEditor::duplicateMessage(const CodeTable& table, const QString& code)
{
    return table.recordName + QStringLiteral(" ") + code + QStringLiteral(" already exists.\nEnter a unique code.");
}

// Example: code "X1" and label "Revenue Code" give "X1 is not a valid Revenue Code code.".
QString CodeRecordEditor::unknownCodeMessage(const QString& label, const QString& code)
{
    return code + QStringLiteral(" is not a valid ") + label + QStringLiteral(" code.");
}

QString CodeRecordEditor::badDateMessage(const QString& label)
{
    return label + QStringLiteral(" is not a valid date (MM/DD/YYYY).");
}

QString CodeRecordEditor::badAmountMessage(const QString& label)
{
    return label + QStringLiteral(" is not a valid number.");
}

// ---------------------------------------------------------------------------------------------
// CodeDeletion

namespace CodeDeletion {

// Answers the refusal message for the first usage that still holds the code, or an empty string
// when none does; usage tables that do not exist are skipped.
QString inUse(Connection& c, const CodeTable& table, const QString& code)
{
    const QString want = code.trimmed().toUpper();
    for (const CodeUsage& u : table.usages) {
        if (!c.hasTable(u.table))
            continue;
        bool used = false;
        // With an index, one exact key search decides; without one, a query compares each column
        // upper-cased to the code, one parameter per column (eight for diagnosis codes), joined
        // with OR.
        if (!u.index.isEmpty()) {
            TcpTable t(c);
            t.setTableName(u.table);
            t.setIndexName(u.index);
            t.setExactMatch(true);
            t.open();
            used = t.findKey({Value(want)});
        } else {
            QStringList conds;
            QList<Value> params;
            for (const QString& col : u.columns) {
                conds << QStringLiteral("UPPER([%1]) = ?").arg(col);
                params << Value(want);
            }
            used = !TcpQuery::scalar(c, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(u.table, conds.join(QStringLiteral(" OR "))),
                                     params).isEmpty();
        }
        if (used)
            return table.recordName + QStringLiteral(" ") + want + QStringLiteral(" is used by ") + u.what +
                   QStringLiteral(" and cannot be deleted.");
    }
    return {};
}

// The record name is lower-cased within the sentence: "Are you sure you want to delete procedure
// code ABC?".
QString question(const CodeTable& table, const QString& code)
{
    return QStringLiteral("Are you sure you want to delete ") + table.recordName.toLower() + QStringLiteral(" ") +
           code.trimmed() + QStringLiteral("?");
}

// Order matters: permission, then the usage check, then the question (No is the default), then the
// delete in a transaction. A code in use is refused before the user is asked.
bool remove(Session& session, const CodeTable& table, const QString& code)
{
    if (!session.allowed(table.permissions.deleteItem))
        return false;
    Connection& c = session.connection();
    MessageBoxes& boxes = session.boxes();
    try {
        const QString refusal = inUse(c, table, code);
        if (!refusal.isEmpty()) {
            boxes.warning(refusal);
            return false;
        }
        if (boxes.askYesNo(question(table, code), QString(), MessageBoxes::No) != MessageBoxes::Yes)
            return false;
        LockOwner owner{table.recordName};
        TcpTable t(c);
        t.setTableName(table.table);
        t.setIndexName(table.keyIndex);
        t.setExactMatch(true);
        t.setLockOwner(&owner);
        t.open();
        // A code no longer found is not deleted and answers false without a message.
        if (!t.findKey({Value(code.trimmed().toUpper())}))
            return false;
        Transaction tx(c);
        t.remove();
        tx.commit();
        return true;
    } catch (const DataError& e) {
        boxes.error(e.text());
        return false;
    }
}

} // namespace CodeDeletion
