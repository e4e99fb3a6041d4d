/*
 * Declares the accounting, claim-transmission and interface tables as SchemaTable values. Each
 * builder in the anonymous namespace starts from table() with three strings (the table name, a
 * display name and a group label), fills def.fields, then def.indexes, and returns the table by
 * value, so every call yields a fresh copy. accountingTables() is the one exported function and
 * lists the nineteen builders in a fixed order. estimateTables() in OtherTables.cpp calls it
 * again, looks KVTRN and KVCLA up by name and dereferences what it finds, so both names must stay
 * in that list.
 */
#include "SchemaDeclare.h"

// The accounting tables: transactions, claims, deposits, payment applications, statements and
// encounter-form tracking; the claim transmission tables and the interface's unprocessed charges.

using namespace schema_decl;

namespace {

using enum FieldType;

// One row per posted charge, payment, adjustment or comment. A charge carries what each payer has
// paid on it and whether each payer is responsible and finished.
SchemaTable kvtrn()
{
    // The group label "Accounting" is shared by KVTRN, KVCLA, KVDEP, KVPAX, KVSTA and KVSTR; the
    // claim tables further down use "Claim Transmission" and the interface tables "Interface".
    SchemaTable t = table("KVTRN", "Transaction", "Accounting");
    // Most money columns here are Double; Unapplied Amount is CurDouble, and the copayment amounts
    // and NDCUnitPrice are Money. Code that reads amounts from a row therefore meets more than one
    // numeric type. The Value type's isNumeric() covers integer, double and currency.
    t.def.fields = {
        text("Chart Number", 8),
        field("Case Number", Integer),
        field("Entry Number", AutoInc),
        field("Claim Number", Integer),
        field("Date From", Date),
        field("Date To", Date),
        text("Document Number", 10),
        text("Description", 30),
        text("Attending Provider", 5),
        text("Procedure Code", 10),
        text("Transaction Type", 1),
        text("Insurance Category", 1),
        text("Modifier 1", 2),
        text("Modifier 2", 2),
        text("Modifier 3", 2),
        text("Modifier 4", 2),
        text("Place of Service", 2),
        text("Type of Service", 3),
        field("Visit Number", Double),
        field("Visit Total in Series", Double),
        text("Visit Series ID", 1),
        field("Units", Double),
        field("Minutes", Double),
        field("Amount", Double),
        text("Price Indicator", 1),
        field("Diagnosis 1", Logical),
        field("Diagnosis 2", Logical),
        field("Diagnosis 3", Logical),
        field("Diagnosis 4", Logical),
        field("Claim Item Rejected", Logical),
        field("Accept Assignment 1", Logical),
        field("Accept Assignment 2", Logical),
        field("Accept Assignment 3", Logical),
        field("Date Created", Date),
        field("Date of First Statement", Date),
        field("Date of Second Statement", Date),
        field("Date of Last Statement", Date),
        field("Billed to Insured 1", Logical),
        field("Billed to Insured 2", Logical),
        field("Billed to Insured 3", Logical),
        field("Guarantor Paid", Logical),
        field("Insurance 1 Paid", Logical),
        field("Insurance 2 Paid", Logical),
        field("Insurance 3 Paid", Logical),
        field("Guarantor Amount Paid", Double),
        field("Insurance 1 Amount Paid", Double),
        field("Insurance 2 Amount Paid", Double),
        field("Insurance 3 Amount Paid", Double),
        field("Guarantor Responsible", Logical),
        field("Insurance 1 Responsible", Logical),
        field("Insurance 2 Responsible", Logical),
        field("Insurance 3 Responsible", Logical),
        text("Who Paid", 1),
        text("Documentation Type", 1),
        field("Documentation", Memo),
        field("Attorney Paid", Logical),
        field("Attorney Amount Paid", Double),
        field("Attorney Responsible", Logical),
        field("Adjustment Amount", Double),
        text("User Code", 10),
        field("Allowed Amount", Double),
        text("Diagnosis Code 1", 10),
        text("Diagnosis Code 2", 10),
        text("Diagnosis Code 3", 10),
        text("Diagnosis Code 4", 10),
        field("CC Entry Number", Integer),
        text("Tooth Number", 2),
        text("Tooth Surface", 10),
        text("Mouth Quadrant", 12),
        field("Deposit ID", Integer),
        text("Check Number", 15),
        field("Unapplied Amount", CurDouble),
        field("Date Modified", TimeStamp),
        text("Facility", 5),
        text("Procedure Description", 40),
        text("Diagnosis 1 Description", 40),
        text("Diagnosis 2 Description", 40),
        text("Diagnosis 3 Description", 40),
        text("Diagnosis 4 Description", 40),
        field("Statement Number", Integer),
        text("Claim Rejection Code", 6),
        text("Copay_Status_Code", 1),
        text("Quantity_Qualifier", 2),
        field("Quantity", Integer),
        field("Copayment_Required", Logical, false),
        field("Copayment_Paid", Logical, false),
        field("Copayment_Expected_Amount", Money, money("0.0")),
        field("Copayment_Amount_Paid", Money, money("0.0")),
        text("Primary_RunID", 38),
        text("Secondary_RunID", 38),
        text("Tertiary_RunID", 38),
        field("Principal_Procedure", Logical, false),
        text("Diagnosis_Code5", 10),
        text("Diagnosis_Code6", 10),
        text("Diagnosis_Code7", 10),
        text("Diagnosis_Code8", 10),
        field("Diagnosis_5", Logical, false),
        field("Diagnosis_6", Logical, false),
        field("Diagnosis_7", Logical, false),
        field("Diagnosis_8", Logical, false),
        text("UB04_Box49", 2),
        text("Diagnosis_5_Description", 40),
        text("Diagnosis_6_Description", 40),
        text("Diagnosis_7_Description", 40),
        text("Diagnosis_8_Description", 40),
        text("Diagnosis_Code1_POA", 1),
        text("Diagnosis_Code2_POA", 1),
        text("Diagnosis_Code3_POA", 1),
        text("Diagnosis_Code4_POA", 1),
        text("Diagnosis_Code5_POA", 1),
        text("Diagnosis_Code6_POA", 1),
        text("Diagnosis_Code7_POA", 1),
        text("Diagnosis_Code8_POA", 1),
        field("Primary_UB_Not_Covered", Logical, false),
        field("Secondary_UB_Not_Covered", Logical, false),
        field("Tertiary_UB_Not_Covered", Logical, false),
        text("Revenue_Code", 10),
        text("NDCCode", 48),
        field("NDCUnitPrice", Money),
        field("NDCUnitCount", Double),
        text("NDCUnitMeasurement", 2),
        text("NDCPrescriptionNumber", 30),
    };
    // Two indexes are unique. PRIMARY covers Chart Number;Case Number;Entry Number;Tooth Number.
    // IDXCHARTCASESERVDT puts Date From before Entry Number, so a case's rows come out in
    // service-date order. "IDXENTRY NUMBER", with a space, covers CC Entry Number, while
    // IDXENTRYNUMBER covers Entry Number. UPPER() wraps only text columns, so those keys ignore
    // letter case.
    t.def.indexes = {
        index("IDXENTRY NUMBER", "CC Entry Number"),
        index("IDXPROVIDER", "UPPER(Attending Provider)"),
        index("IDXCASENUMBER", "Case Number"),
        index("IDXDATECREATED", "Date Created"),
        index("IDXSTATEMENT", "Statement Number;Date From;Entry Number"),
        index("IDXDEPOSITID", "Deposit ID"),
        index("IDXCHARTCASEDOC", "Chart Number;Case Number;Document Number;Entry Number;Tooth Number"),
        index("IDXENTRYNUMBER", "Entry Number"),
        uniqueIndex("PRIMARY", "Chart Number;Case Number;Entry Number;Tooth Number"),
        index("IDXDOCUMENT", "UPPER(Chart Number);Document Number;UPPER(Transaction Type)"),
        index("IDXDATECHARTTYPE", "Date From;UPPER(Chart Number);UPPER(Transaction Type)"),
        index("IDXCHARTNUMBER", "Chart Number"),
        index("IDXCHECKNUMBER", "Check Number"),
        index("IDXTYPE", "Transaction Type"),
        index("IDXPROMODIFIERS", "Procedure Code;Modifier 1;Modifier 2;Modifier 3;Modifier 4"),
        index("IDXCHARTDATE", "UPPER(Chart Number);Date From"),
        index("IDXCLAIMREJECTION", "Claim Rejection Code"),
        index("IDXCLAIM", "Claim Number;Date From;Entry Number"),
        index("IDXSTATEMENTID", "Statement Number"),
        index("IDXDATEMODIFIED", "Date Modified"),
        index("IDXPROCEDURE", "UPPER(Procedure Code);UPPER(Insurance Category)"),
        index("IDXCLAIMREVENUECODE", "Claim Number;UPPER(Revenue_Code)"),
        uniqueIndex("IDXCHARTCASESERVDT", "Chart Number;Case Number;Date From;Entry Number"),
        index("IDXUBGROUP", "Claim Number;Revenue_Code;Procedure Code;Modifier 1;Modifier 2;Modifier 3;Modifier 4;Date From"),
    };
    return t;
}

// One row per claim; the claim's charges carry its number. Three payer positions tracked apart.
SchemaTable kvcla()
{
    // Claim Number is the AutoInc key here, and KVTRN holds it as a plain Integer column. KVTRN's
    // IDXCLAIM lists a claim's charges by Date From, then Entry Number.
    SchemaTable t = table("KVCLA", "Claim", "Accounting");
    // Payer positions 1, 2 and 3 line up with the Primary, Secondary and Tertiary columns.
    // "Secondary Submission Cnt" is abbreviated while its two siblings end in "Count", so lookups
    // by name must use it exactly as written.
    t.def.fields = {
        field("Claim Number", AutoInc),
        text("Chart Number", 8),
        field("Case Number", Integer),
        text("Billing Code", 2),
        text("Indicator 1", 10),
        field("Batch Number 1", Integer),
        field("Batch Number 2", Integer),
        field("Batch Number 3", Integer),
        text("EMC Receiver 1", 5),
        text("EMC Receiver 2", 5),
        text("EMC Receiver 3", 5),
        text("Insurance Carrier 1", 5),
        text("Insurance Carrier 2", 5),
        text("Insurance Carrier 3", 5),
        text("Provider", 5),
        text("Primary Billing Method", 1),
        text("Secondary Billing Method", 1),
        text("Tertiary Billing Method", 1),
        text("Claim Status 1", 1),
        text("Claim Status 2", 1),
        text("Claim Status 3", 1),
        field("Primary Billing Date", Date),
        field("Secondary Billing Date", Date),
        field("Tertiary Billing Date", Date),
        field("Primary Submission Count", Short),
        field("Secondary Submission Cnt", Short),
        field("Tertiary Submission Count", Short),
        field("Date Created", Date),
        field("Comment", Memo),
        field("Initial Billing Date 1", Date),
        field("Initial Billing Date 2", Date),
        field("Initial Billing Date 3", Date),
        text("User Code", 10),
        text("Diagnosis Code 1", 10),
        text("Diagnosis Code 2", 10),
        text("Diagnosis Code 3", 10),
        text("Diagnosis Code 4", 10),
        field("Date Modified", TimeStamp),
        text("Frequency_Type", 1),
        text("Facility", 5),
        field("First Date of Service", TimeStamp),
        field("Amount", Money),
        field("Primary Sent", Logical, false),
        field("Secondary Sent", Logical, false),
        field("Tertiary Sent", Logical, false),
        text("Diagnosis_Code5", 10),
        text("Diagnosis_Code6", 10),
        text("Diagnosis_Code7", 10),
        text("Diagnosis_Code8", 10),
        text("Diagnosis_Code1_POA", 1),
        text("Diagnosis_Code2_POA", 1),
        text("Diagnosis_Code3_POA", 1),
        text("Diagnosis_Code4_POA", 1),
        text("Diagnosis_Code5_POA", 1),
        text("Diagnosis_Code6_POA", 1),
        text("Diagnosis_Code7_POA", 1),
        text("Diagnosis_Code8_POA", 1),
    };
    // Each payer position gets a carrier-and-status index and a receiver-provider-carrier index.
    // Position 1 alone gets a second ordering: receiver, then carrier, then provider. Only PRIMARY
    // is unique.
    t.def.indexes = {
        index("IDXINSCO1", "UPPER(Insurance Carrier 1);UPPER(Claim Status 1)"),
        index("IDXDATECREATED", "Date Created"),
        index("IDXINSCO3", "UPPER(Insurance Carrier 3);UPPER(Claim Status 3)"),
        index("IDXBATCH3", "Batch Number 3"),
        uniqueIndex("PRIMARY", "Claim Number"),
        index("IDXRECEIVER2PROVIDER", "UPPER(EMC Receiver 2);UPPER(Provider);UPPER(Insurance Carrier 2)"),
        index("IDXBATCH2", "Batch Number 2"),
        index("IDXRECEIVER3PROVIDER", "UPPER(EMC Receiver 3);UPPER(Provider);UPPER(Insurance Carrier 3)"),
        index("IDXINSCO2", "UPPER(Insurance Carrier 2);UPPER(Claim Status 2)"),
        index("IDXRECEIVER1INS1", "UPPER(EMC Receiver 1);UPPER(Insurance Carrier 1);UPPER(Provider)"),
        index("IDXRECEIVER1PROVIDER", "UPPER(EMC Receiver 1);UPPER(Provider);UPPER(Insurance Carrier 1)"),
        index("IDXBATCH1", "Batch Number 1"),
        index("IDXCHARTCASE", "UPPER(Chart Number);Case Number"),
    };
    return t;
}

// One row per payment received, before and while it is applied to charges.
SchemaTable kvdep()
{
    // Chart Number is 10 wide here, against 8 in KVTRN, KVCLA, KVSTA and KVSTR.
    SchemaTable t = table("KVDEP", "Deposit", "Accounting");
    t.def.fields = {
        field("Deposit Date", Date),
        text("Description", 30),
        field("Entry Number", AutoInc),
        text("Payor Type", 10),
        text("Payment Method", 11),
        field("Copay", Logical),
        text("Insurance Code", 5),
        text("Chart Number", 10),
        text("Attorney Code", 5),
        text("Check Number", 15),
        field("Payment Amount", Double),
        field("Unapplied Amount", Double),
        text("Deposit Code", 1),
        text("Payor Name", 30),
        text("Payment Code", 10),
        text("Adjustment Code", 10),
        text("Withhold Code", 10),
        text("Deductible Code", 10),
        text("User Code", 10),
        field("Date Created", Date),
        field("CC Entry Number", Integer),
        field("Date Modified", TimeStamp),
        text("Take Back Code", 10),
        text("Copayment_Code", 10),
    };
    // PRIMARY is unique over date, upper-cased description and Entry Number. Since Entry Number is
    // AutoInc, the key sorts deposits by date and description while keeping every row distinct.
    // PAYOR and IDXPAYOR differ only in whether Deposit Date leads.
    t.def.indexes = {
        index("IDXPAYOR", "UPPER(Payor Name)"),
        index("IDXENTRYNUMBER", "Entry Number"),
        index("IDXPAYMENTAMOUNT", "Payment Amount"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
        index("IDXCHARTNUMBER", "UPPER(Chart Number)"),
        index("IDXINSURANCE", "UPPER(Insurance Code)"),
        index("PAYOR", "Deposit Date;UPPER(Payor Name)"),
        uniqueIndex("PRIMARY", "Deposit Date;UPPER(Description);Entry Number"),
    };
    return t;
}

// Which payment (or adjustment) was applied to which charge, and how much.
SchemaTable kvpax()
{
    SchemaTable t = table("KVPAX", "Pax", "Accounting");
    // Deposit ID is held on each row as well, and IDXDEPOSITID indexes it, so one deposit's
    // applications can be listed without first finding its payments.
    t.def.fields = {
        field("Payment Reference", Integer),
        field("Charge Reference", Integer),
        field("Payment Amount", Double),
        text("Who Paid", 1),
        field("Deposit ID", Integer),
        field("Date Modified", TimeStamp),
    };
    // The unique PRIMARY allows one row per payment-and-charge pair. Applying the same payment to
    // the same charge again must therefore change that row rather than add a new one. The two
    // single-column indexes serve lookups from either side.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Payment Reference;Charge Reference"),
        index("IDXCHARGEREFERENCE", "Charge Reference"),
        index("IDXDEPOSITID", "Deposit ID"),
        index("IDXPAYMENTREFERENCE", "Payment Reference"),
    };
    return t;
}

// One row per patient statement; the charges on it carry its number.
SchemaTable kvsta()
{
    SchemaTable t = table("KVSTA", "Statement", "Accounting");
    // Initial, Second and Last Billing Date sit alongside the per-charge Date of First, Second and
    // Last Statement columns on KVTRN.
    t.def.fields = {
        field("Statement Number", AutoInc),
        text("Statement Type", 1),
        text("Chart Number", 8),
        text("Phone Number", 13),
        text("Status", 1),
        field("Last Billing Date", Date),
        field("Second Billing Date", Date),
        field("Initial Billing Date", Date),
        field("Batch Number", Integer),
        text("Billing Method", 1),
        field("Submission Count", Short),
        field("Date Created", Date),
        field("Comment", Memo),
        text("User Code", 10),
        field("Date Modified", TimeStamp),
        field("Next Statement Date", Date),
        field("Remainder Balance", Money),
    };
    // Chart Number has two indexes: IDXCHART on the raw value, and IDXCHARTSTMT on its upper-cased
    // form followed by Statement Number, which lists one patient's statements in number order.
    t.def.indexes = {
        index("IDXSUBMISSIONCOUNT", "Submission Count"),
        index("IDXBILLINGDATE", "Last Billing Date"),
        uniqueIndex("PRIMARY", "Statement Number"),
        index("IDXBATCH", "Batch Number"),
        index("IDXDATECREATED", "Date Created"),
        index("IDXINITIALBILLDATE", "Initial Billing Date"),
        index("IDXCHARTSTMT", "UPPER(Chart Number);Statement Number"),
        index("IDXCHART", "Chart Number"),
    };
    return t;
}

// Printed encounter forms per patient.
SchemaTable kvstr()
{
    // Document Number is an Integer here but a 10-character text column in KVTRN.
    SchemaTable t = table("KVSTR", "Superbill Tracking", "Accounting");
    t.def.fields = {
        text("Chart Number", 8),
        field("Document Number", Integer),
        text("Status", 10),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
        field("AppID", Integer),
        field("RepeatID", Integer),
    };
    // PRIMARY here is declared with index() rather than uniqueIndex(), unlike the tables above, so
    // its key pair is not declared unique.
    t.def.indexes = {
        index("PRIMARY", "Chart Number;Document Number"),
        index("IDXSTATUS", "Status"),
        index("IDXDOCUMENTNUMBER", "Document Number"),
        index("IDXCHARTNUMBER", "UPPER(Chart Number)"),
    };
    return t;
}

// Claim transmission: print runs, claim batches, change logs and their details, remittances and
// transmission batches. Written mostly by the claim transmission component; cleaned up by the
// claims-management procedures.
SchemaTable kvprn()
{
    // Run ID is text of width 38, the same width as KVTRN's Primary_RunID, Secondary_RunID and
    // Tertiary_RunID, so a run id fits either column unchanged.
    SchemaTable t = table("KVPRN", "Print Run", "Claim Transmission");
    t.def.fields = {
        text("Run ID", 38),
        field("Run Status", Integer),
        field("Type", Integer),
        field("Date Run", TimeStamp),
        field("Method", Integer),
        field("Date Printed", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Run ID"),
    };
    return t;
}

// Holds a claim batch per run: a count, the file name and its body as binary. The unique PRIMARY
// on Run ID allows one batch row per run, the same key shape as KVPRN.
SchemaTable kvclb()
{
    SchemaTable t = table("KVCLB", "Claim Batch", "Claim Transmission");
    t.def.fields = {
        text("Run ID", 38),
        field("Count", Integer),
        text("Claim Filename", 256),
        field("Claim Body", Binary),
        field("Run Status", Integer),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Run ID"),
    };
    return t;
}

// Holds a received change file with its Body as binary, and records whether, when and by whom it
// was processed. KVCLD and KVTRC each carry a Change ID column of the same 38-character width.
SchemaTable kvclc()
{
    SchemaTable t = table("KVCLC", "Claim Change", "Claim Transmission");
    t.def.fields = {
        text("Change ID", 38),
        text("Filename", 256),
        field("Processed", Logical),
        text("Processed By User", 15),
        field("Date Received", TimeStamp),
        field("Date Processed", TimeStamp),
        field("Count", Integer),
        field("Body", Binary),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Change ID"),
    };
    return t;
}

// Holds one row per changed value: the table and field it touched, the old and new text, who
// changed it and who posted it, and a Status and Message. Both values are 50-character text,
// whatever the type of the field they came from.
SchemaTable kvcld()
{
    SchemaTable t = table("KVCLD", "Claim Detail", "Claim Transmission");
    t.def.fields = {
        text("Unique ID", 38),
        text("Change ID", 38),
        field("Claim ID", Integer),
        text("Table Name", 256),
        text("Field Name", 256),
        text("Original Value", 50),
        text("Change Value", 50),
        field("Change Date", TimeStamp),
        text("Changed By User", 15),
        field("Post Date", TimeStamp),
        text("Post By User", 15),
        field("Status", Integer),
        text("Message", 1024),
        text("Claims Manager Field Name", 25),
        field("Responsible Payer", Integer),
    };
    // Only Unique ID is indexed; no index is declared on Change ID, so the rows of one change have
    // no index of their own.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Unique ID"),
    };
    return t;
}

// Holds a Claim ID, a file-name id, and one memo of detail per payer position. No index is
// declared.
SchemaTable kvclm()
{
    SchemaTable t = table("KVCLM", "Claim Mapping", "Claim Transmission");
    t.def.fields = {
        field("Claim ID", Integer),
        text("File Name ID", 50),
        field("Primary Detail Data", Memo),
        field("Secondary Detail Data", Memo),
        field("Tertiary Detail Data", Memo),
    };
    return t;
}

// Columns use underscores, unlike KVCLA's spaced names (Claim Number, First Date of Service), so
// lookups must use the names as written here. First_Date_of_Service is a Date here but a TimeStamp
// in KVCLA.
SchemaTable kvclu()
{
    SchemaTable t = table("KVCLU", "Claim Update", "Claim Transmission");
    t.def.fields = {
        field("Claim_Number", Integer),
        field("First_Date_of_Service", Date),
        field("Amount", Money),
        field("Payer_Type", Integer),
        field("Claim_Status", Integer),
        text("Message", 256),
    };
    return t;
}

// Holds a remittance file: its name, Body as binary, a Status and Message, and when it was created
// and posted. No index is declared.
SchemaTable kvera()
{
    SchemaTable t = table("KVERA", "Electronic Remittance", "Claim Transmission");
    t.def.fields = {
        field("Unique ID", Integer),
        text("ERA Filename", 255),
        field("Status", Integer),
        text("Message", 50),
        field("Body", Binary),
        field("Date Created", TimeStamp),
        field("Date Posted", TimeStamp),
    };
    return t;
}

// Holds payment log files keyed by a 38-character id, with the file name and body. No index is
// declared.
SchemaTable kvplg()
{
    SchemaTable t = table("KVPLG", "Payment Log", "Claim Transmission");
    t.def.fields = {
        text("PaymentLog ID", 38),
        text("Filename", 256),
        field("Body", Binary),
    };
    return t;
}

// A transmission batch is bounded by Start Time and End Time; KVTRC rows name it through their
// Transmission Batch ID column.
SchemaTable kvtrb()
{
    SchemaTable t = table("KVTRB", "Transmission Batch", "Claim Transmission");
    t.def.fields = {
        text("Transmission Batch ID", 38),
        field("Start Time", TimeStamp),
        field("End Time", TimeStamp),
        text("Transmit Message", 256),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Transmission Batch ID"),
    };
    return t;
}

SchemaTable kvtrc()
{
    SchemaTable t = table("KVTRC", "Transmission Component", "Claim Transmission");
    t.def.fields = {
        text("Transmission Component ID", 38),
        text("Transmission Batch ID", 38),
        field("Component Type", Integer),
        field("Start Time", TimeStamp),
        field("End Time", TimeStamp),
        text("Message", 256),
        text("Filename", 256),
        field("Transmission Status", Integer),
        text("Claim Batch ID", 38),
        text("Payment Log ID", 38),
        text("Change ID", 38),
        text("Electronic Remittance ID", 38),
        text("Response ID", 38),
    };
    // Each component belongs to one batch and can point at a claim batch, payment log, change,
    // remittance or response through its 38-character id columns. The batch id and each of those
    // ids get their own non-unique index, so a component can be found from any of them.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Transmission Component ID"),
        index("idxTransmissionBatchID", "Transmission Batch ID"),
        index("idxClaimBatchID", "Claim Batch ID"),
        index("idxPaymentLogID", "Payment Log ID"),
        index("idxChangeID", "Change ID"),
        index("idxERAID", "Electronic Remittance ID"),
        index("idxResponseID", "Response ID"),
    };
    return t;
}

// Holds a Response ID with its Response memo. No index is declared here, while KVTRC indexes the
// same id as idxResponseID.
SchemaTable kvtrr()
{
    SchemaTable t = table("KVTRR", "Transmission Response", "Claim Transmission");
    t.def.fields = {
        text("Response ID", 38),
        field("Response", Memo),
    };
    return t;
}

// Charges from the electronic medical record interface that wait to be posted (KVUTC), and those
// whose checksum did not match (KVUIR). Same columns; only the waiting table has TIME_ORDER.
SchemaTable unprocessedCharges(const char* name, const char* friendlyName)
{
    // Called once per table name. Each call builds new field and index lists, so kvutc() can
    // append to its copy without changing KVUIR.
    SchemaTable t = table(name, friendlyName, "Interface");
    // Widths differ from KVTRN: Chart_Number is 15 (8 there), Provider and Facility are 9 (5
    // there), modifiers are 3 (2 there), and diagnosis codes are 16 (10 there). Date_From is a
    // TimeStamp where KVTRN uses a Date.
    t.def.fields = {
        text("ID", 32),
        field("Post", Logical),
        field("Transaction_Status", Integer),
        text("Chart_Number", 15),
        field("Case_Number", Integer),
        text("Provider", 9),
        field("Date_From", TimeStamp),
        text("Diagnosis_Code_1", 16),
        text("Diagnosis_Code_2", 16),
        text("Diagnosis_Code_3", 16),
        text("Diagnosis_Code_4", 16),
        text("Procedure_Code", 10),
        text("Modifier_1", 3),
        text("Modifier_2", 3),
        text("Modifier_3", 3),
        text("Modifier_4", 3),
        field("Units", Double),
        field("Procedure_Order", Integer),
        text("Patient_Last_Name", 20),
        text("Patient_First_Name", 20),
        field("Birth_Date", TimeStamp),
        text("SSN", 11),
        field("Exception", Integer),
        text("Facility", 9),
        field("Creating_App", Integer),
        field("Amount", Money),
        text("HL7MessageID", 32),
        text("ErrorMsg", 80),
        field("Date_Created", TimeStamp),
        field("Date_Modified", TimeStamp),
        field("Viewed", Logical),
        field("Claim_Status", Integer),
        text("Checksum", 20),
        text("Diagnosis_Code_5", 16),
        text("Diagnosis_Code_6", 16),
        text("Diagnosis_Code_7", 16),
        text("Diagnosis_Code_8", 16),
    };
    // PRIMARY on HL7MessageID is declared with index(), so several rows may share one message id.
    // INDEX2 and GROUP_ORDER both cover message, chart and case; INDEX2 adds Claim_Status first
    // and Procedure_Order last, ordering a message's charges within one status.
    t.def.indexes = {
        index("PRIMARY", "HL7MessageID"),
        index("INDEX2", "Claim_Status;Chart_Number;Case_Number;HL7MessageID;Procedure_Order"),
        index("GROUP_ORDER", "HL7MessageID;Chart_Number;Case_Number"),
    };
    return t;
}

SchemaTable kvutc()
{
    SchemaTable t = unprocessedCharges("KVUTC", "Unprocessed Transactions");
    // Appended after the three shared indexes, so KVUTC ends with four indexes and KVUIR keeps
    // three.
    t.def.indexes.append(index("TIME_ORDER", "Date_Created;Date_Modified"));
    return t;
}

SchemaTable kvuir() { return unprocessedCharges("KVUIR", "Unprocessed Invalid Records"); }

} // namespace

SchemaTables accountingTables()
{
    // Callers receive the tables in this order; OtherTables.cpp finds KVTRN and KVCLA by name, not
    // by position.
    return {
        kvtrn(), kvcla(), kvdep(), kvpax(), kvsta(), kvstr(), kvprn(), kvclb(), kvclc(), kvcld(), kvclm(), kvclu(), kvera(), kvplg(), kvtrb(), kvtrc(), kvtrr(), kvutc(), kvuir(),
    };
}
