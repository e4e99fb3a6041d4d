#include "SchemaDeclare.h"

#include "AuditTriggers.h"
#include "FieldDefaults.h"

// Multilink codes, field defaults, the collection work list, estimates, task rules, the scheduling
// tables the accounting reads, the audit log, primary-key blocks, and the practice list.

using namespace schema_decl;

namespace {

using enum FieldType;

// A named group of up to eight procedure codes charged together.
SchemaTable kvmul()
{
    SchemaTable t = table("KVMUL", "Multilink", "Reference");
    t.def.fields = {
        text("Code", 10),
        text("Description", 30),
        text("Link Code 1", 10),
        text("Link Code 2", 10),
        text("Link Code 3", 10),
        text("Link Code 4", 10),
        text("Link Code 5", 10),
        text("Link Code 6", 10),
        text("Link Code 7", 10),
        text("Link Code 8", 10),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
        field("Inactive", Logical, false),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
    };
    return t;
}

// Saved field defaults for new records; the table layer owns its shape.
SchemaTable kvdef()
{
    SchemaTable t = table("KVDEF", "Field Defaults", "Practice");
    t.def = FieldDefaults::tableDef();
    return t;
}

// Collection work list: one follow-up item (tickler) per row. Status "0" open, "1" resolved,
// "D" deleted; Responsible Type "P" guarantor, "I" insurance (Responsible Party is then a carrier).
SchemaTable kvwrk()
{
    SchemaTable t = table("KVWRK", "Collection List", "Collections");
    t.def.fields = {
        field("Item Number", AutoInc),
        text("Responsible Type", 1),
        text("Responsible Party", 8),
        text("Guarantor", 8),
        text("Patient", 8),
        text("Status", 1),
        field("Action", Memo),
        text("User ID", 10),
        field("Follow Up Date", Date),
        field("Date Resolved", Date),
        field("Date Created", Date),
        field("Date Deleted", Date),
        field("Office Notes", Memo),
        field("Balance", Money),
        field("Tracer", Integer),
        text("Group Number", 20),
        text("Policy Number", 20),
        field("Claim", Integer),
        field("Statement_Number", Integer),
        text("Carrier", 5),
        field("Claim_Total", Money),
        field("Insurance_Estimate", Money),
        text("Modified By", 10),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Item Number"),
        // The duplicate test: an open item for the same people, claim and statement.
        index("IDXGUARANTORPATIENT",
              "UPPER(Responsible Party);UPPER(Guarantor);UPPER(Patient);Claim;Statement_Number;Status"),
        index("IDXPATIENT", "UPPER(Patient)"),
        index("IDXUSERFOLLOWUP", "UPPER(User ID);Follow Up Date"),
        index("IDXFOLLOWUP", "Follow Up Date"),
        index("IDXSTATUS", "Status"),
        index("IDXSTATEMENT", "Statement_Number"),
        index("IDXCLAIM", "Claim"),
    };
    return t;
}

// Collection tracers: the letters sent about work-list items.
SchemaTable kvwtr()
{
    SchemaTable t = table("KVWTR", "Collection Tracer", "Collections");
    t.def.fields = {
        field("Tracer Number", AutoInc),
        field("Item Number", Integer),
        text("Responsible Party", 8),
        text("Patient Chart", 8),
        field("Balance", Money),
        field("Date Letter Sent", Date),
        text("Letter", 40),
        field("Reasons", Memo),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Tracer Number"),
        index("IDXITEM", "Item Number"),
        index("IDXRESPONSIBLE", "UPPER(Responsible Party)"),
        index("IDXPATIENT", "UPPER(Patient Chart)"),
    };
    return t;
}

// Rules of the task rule engine: what a saved or deleted record of an area may turn into a task.
SchemaTable kvrul()
{
    SchemaTable t = table("KVRUL", "Task Rule", "Tasks");
    t.def.fields = {
        field("Rule ID", AutoInc),
        text("Area", 30),
        text("Description", 60),
        field("Condition", Memo),
        text("Task Description", 60),
        text("Assign To", 10),
        field("Follow Up Days", Integer),
        field("Priority", Integer),
        field("Active", Logical, true),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Rule ID"),
        index("IDXAREA", "UPPER(Area)"),
    };
    return t;
}

// Work tasks, made by hand or by a rule.
SchemaTable kvtsk()
{
    SchemaTable t = table("KVTSK", "Task", "Tasks");
    t.def.fields = {
        field("Task ID", AutoInc),
        field("Rule ID", Integer),
        text("Area", 30),
        text("Record Key", 38),
        text("Chart Number", 8),
        text("Description", 60),
        field("Notes", Memo),
        text("Assigned To", 10),
        text("Status", 1),
        field("Priority", Integer),
        field("Due Date", Date),
        field("Date Completed", Date),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Task ID"),
        index("IDXASSIGNED", "UPPER(Assigned To);Due Date"),
        index("IDXCHART", "UPPER(Chart Number)"),
        index("IDXRULE", "Rule ID"),
    };
    return t;
}

// Single appointments of the scheduling program; the accounting reads the future ones of a patient
// (Date, Start Time, length in minutes) and carries phone changes into them.
SchemaTable dqapp()
{
    SchemaTable t = table("DQAPP", "Appointment", "Scheduling");
    t.def.fields = {
        field("Appointment ID", AutoInc),
        text("Chart Number", 8),
        field("Case Number", Integer),
        text("Name", 40),
        field("Date", Date),
        field("Start Time", Time),
        field("length", Integer),
        text("Resource", 5),
        text("Provider", 5),
        text("Reason", 10),
        field("Status", Integer),
        text("Phone", 13),
        text("cell phone", 13),
        field("Note", Memo),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Appointment ID"),
        index("IDXCHART", "UPPER(Chart Number);Date;Start Time"),
        index("IDXDATE", "Date;Start Time"),
    };
    return t;
}

// Repeating appointments; an empty End Date repeats for ever.
SchemaTable dqrpt()
{
    SchemaTable t = table("DQRPT", "Repeat Appointment", "Scheduling");
    t.def.fields = {
        field("Repeat ID", AutoInc),
        text("Chart Number", 8),
        field("Case Number", Integer),
        text("Name", 40),
        field("Start Date", Date),
        field("Start Time", Time),
        field("End Date", Date),
        field("End Time", Time),
        field("length", Integer),
        text("Repeat Rule", 80),
        text("Resource", 5),
        text("Provider", 5),
        text("Reason", 10),
        text("Phone", 13),
        text("cell phone", 13),
        field("Note", Memo),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Repeat ID"),
        index("IDXCHART", "UPPER(Chart Number);End Date"),
    };
    return t;
}

// The audit log the audit triggers write; the table layer owns its shape.
SchemaTable kvaudit()
{
    SchemaTable t = table("KVAUDIT", "Audit Log", "Audit");
    t.def = AuditTriggers::auditLogDef();
    t.userRights = UserRights{true, false, true, false, false, false};
    return t;
}

// Blocks of primary keys handed out per application (SP_NextPrimaryKey): Next Key is the first
// key not yet given out.
SchemaTable kvkey()
{
    SchemaTable t = table("KVKEY", "Primary Key Blocks", "Practice");
    t.def.fields = {
        text("App ID", 10),
        field("Next Key", Integer, NotNull),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "App ID"),
    };
    return t;
}

// The practice list: display name to folder. One per installation, in the root's shared database,
// never in a practice.
SchemaTable kvdblist()
{
    SchemaTable t = table("KVDBLIST", "Practice List", "Practice List");
    t.freeTable = true;
    t.required = false;
    t.def.fields = {
        text("DataSet Name", 35),
        text("Data Path", 128),
        text("GL_Practice_ID", 38),
    };
    t.def.indexes = {
        index("IDXNAME", "UPPER(DataSet Name)"),
    };
    return t;
}

const SchemaTable* findIn(const SchemaTables& tables, const char* name)
{
    for (const SchemaTable& t : tables)
        if (t.def.name == QLatin1String(name))
            return &t;
    return nullptr;
}

// Pretreatment estimates work on copies of the transaction and claim tables.
SchemaTables estimateTables()
{
    const SchemaTables accounting = accountingTables();
    return {
        renamed(*findIn(accounting, "KVTRN"), "KVTRNE", "Transaction Estimate", "Estimates"),
        renamed(*findIn(accounting, "KVCLA"), "KVCLAE", "Claim Estimate", "Estimates"),
    };
}

} // namespace

SchemaTables otherTables()
{
    SchemaTables tables = {kvmul(), kvdef(), kvwrk(), kvwtr()};
    tables += estimateTables();
    tables += {kvrul(), kvtsk(), dqapp(), dqrpt(), kvaudit(), kvkey(), kvdblist()};
    return tables;
}
