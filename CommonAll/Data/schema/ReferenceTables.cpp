/*
 * Declares fourteen table definitions: eleven lookup tables in the "Reference" group and three
 * one-purpose tables in the "Practice" group. Each builder starts from table(), which sets the
 * table name, the friendly name and the group. It then assigns the field list in order and, for
 * most tables, an index list, and returns the SchemaTable by value. The builders share no state
 * and are visible only in this file. referenceTables() is the one entry point and calls every
 * builder afresh. Code columns that other tables hold keep matching widths, such as the 5-wide
 * carrier and receiver codes.
 */
#include "SchemaDeclare.h"

// The master files the accounting looks codes up in (procedures, carriers, providers, diagnoses,
// billing codes, allowed amounts, receivers, classes, revenue codes, payment plans) and the practice's
// own record, options and numbered settings.

using namespace schema_decl;

namespace {

using enum FieldType;

// Procedure, payment, adjustment and comment codes; Type is the transaction type a code posts.
SchemaTable kvpro()
{
    // Fields and indexes are assigned as whole lists after table() returns, replacing whatever def
    // held, so the order of entries in each list is the order they are declared in.
    SchemaTable t = table("KVPRO", "Procedure", "Reference");
    // text() makes a character column whose second argument is its width. field() makes a typed
    // column. A trailing argument such as false becomes the column default, and columns without
    // one pass an empty Value. Code 1 is 10 wide, the same as the default payment and adjustment
    // codes of KVINS and the Procedure column of KVALL, so a procedure code that fits here also
    // fits there.
    t.def.fields = {
        text("Code 1", 10),
        text("Code 2", 10),
        text("Code 3", 10),
        text("Type", 1),
        text("Description", 40),
        text("Type of Service", 3),
        text("Default Place Service 1", 2),
        text("Default Place Service 2", 2),
        text("Default Place Service 3", 2),
        field("Time To Do Procedure", Integer),
        text("Insurance Category", 1),
        field("Patient Only Responsible", Logical),
        text("Don't Print on Insurance", 60),
        text("Only Print on Insurance", 60),
        field("Cost of Service/Product", Double),
        field("Medicare Allowed Amount", Double),
        field("Amount A", Double),
        field("Amount B", Double),
        field("Amount C", Double),
        field("Amount D", Double),
        field("Amount E", Double),
        field("Amount F", Double),
        field("Amount G", Double),
        field("Amount H", Double),
        field("Amount I", Double),
        field("Amount J", Double),
        field("Amount K", Double),
        field("Amount L", Double),
        field("Amount M", Double),
        field("Amount N", Double),
        field("Amount O", Double),
        field("Amount P", Double),
        field("Amount Q", Double),
        field("Amount R", Double),
        field("Amount S", Double),
        field("Amount T", Double),
        field("Amount U", Double),
        field("Amount V", Double),
        field("Amount W", Double),
        field("Amount X", Double),
        field("Amount Y", Double),
        field("Amount Z", Double),
        text("Account Code", 5),
        field("Taxable", Logical),
        field("Inactive", Logical),
        field("Adjustment Amount Negativ", Logical),
        text("Default Modifiers", 16),
        field("PrePayment", Logical),
        text("Default Modifier 1", 2),
        text("Default Modifier 2", 2),
        text("Default Modifier 3", 2),
        text("Default Modifier 4", 2),
        text("User Code", 10),
        field("Date Created", Date),
        field("Approved", Logical),
        field("Recall Code", Logical),
        text("Valid Surfaces", 7),
        text("Revenue Code", 10),
        field("Tax Rate", Double),
        field("Date Modified", TimeStamp),
        field("Purchased Service", Logical),
        field("Default Units", Integer),
        text("National_Drug_Code", 11),
        text("Code_ID_Qualifier", 2),
        field("Bill_Patient", Logical),
        field("Require_Copayment", Logical, false),
        field("HCPCS_Code", Logical, false),
        field("HIPPS_Code", Logical, false),
        text("UB_HCPCS_Rate_Code", 14),
        field("Codes_On_Disk", Logical, false),
        field("Global_Period_Days", Integer),
    };
    // Only Code 1 is under the unique key, so Code 2 and Code 3 may repeat across rows and have no
    // index. The key is UPPER(Code 1), so "abc" and "ABC" give the same key and cannot both be
    // stored. Type is indexed as stored, without UPPER.
    t.def.indexes = {
        index("IDXTYPE", "Type"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
        uniqueIndex("PRIMARY", "UPPER(Code 1)"),
    };
    return t;
}

// Insurance carriers.
SchemaTable kvins()
{
    // Code is 5 wide, as is Insurance Code in KVALL; widening one without the other leaves codes
    // that fit one column but not the other.
    SchemaTable t = table("KVINS", "Insurance Carrier", "Reference");
    // EMC Receiver is 5 wide, matching Code of KVECR, and Insurance Class is 5 wide, matching Code
    // of KVINC. The default payment, write-off, withhold, deductible and take-back codes are 10
    // wide, matching Code 1 of KVPRO. NPIOnly is the only column here given a default, false.
    t.def.fields = {
        text("Code", 5),
        text("Name", 45),
        text("Street 1", 30),
        text("Street 2", 30),
        text("City", 20),
        text("State", 2),
        text("Zip Code", 10),
        text("Phone", 13),
        text("Extension", 4),
        text("Fax", 13),
        text("Contact", 20),
        text("Practice ID Number", 15),
        text("Plan Name", 30),
        text("Type", 17),
        text("Procedure Code Set", 1),
        text("Diagnosis Code Set", 1),
        text("Signature on File", 17),
        field("Delay Secondary Billing", Logical),
        text("Default Billing Method", 10),
        text("EMC Receiver", 5),
        text("EMC Payor Number", 15),
        text("EMC Sub ID", 15),
        text("EMC Extra 1", 15),
        text("EMC Extra 2", 15),
        text("ETS Record Code", 2),
        text("Default Payment Code", 10),
        text("Default Write Off Code", 10),
        text("Default Withhold Code", 10),
        text("Default Deductible Code", 10),
        text("Indicator", 5),
        text("Print PINs on Ins Form", 1),
        text("User Code", 10),
        field("Date Created", Date),
        text("Physician Signature on File", 17),
        text("Insured Signature on File", 17),
        text("Carrier ID number", 10),
        text("Health Plan Identifier", 10),
        field("Date Modified", TimeStamp),
        field("Inactive", Logical),
        text("IOD", 15),
        field("EMC Max Transactions", Integer),
        text("Default Take Back Code", 10),
        text("Insurance Class", 5),
        text("Biller_Code", 15),
        field("Complimentary_Crossover", Logical),
        field("EVPayerID", Integer),
        text("Submitter_ID", 20),
        text("EliPayerID", 20),
        text("ClePayerID", 20),
        text("PayerType", 20),
        field("NPIOnly", Logical, false),
        text("Default Billing Method 2", 10),
        text("Default Billing Method 3", 10),
    };
    // The carrier code is unique after upper-casing. IDXIOD and IDXNAME fold case as well but,
    // being built with index(), allow duplicates.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXIOD", "UPPER(IOD)"),
        index("IDXNAME", "UPPER(Name)"),
    };
    return t;
}

// Providers of the practice.
SchemaTable kvphy()
{
    SchemaTable t = table("KVPHY", "Physician", "Reference");
    // KVRPH repeats this list column for column. The two are separate literal lists, so a column
    // added here does not appear there. EntityType is declared not-null with no default value,
    // while Enrolled defaults to 0. EDI_Receiver is 5 wide like Code of KVECR.
    t.def.fields = {
        text("Code", 5),
        text("Last Name", 20),
        text("First Name", 15),
        text("Middle Initial", 1),
        text("Credentials", 10),
        text("Street 1", 30),
        text("Street 2", 30),
        text("City", 20),
        text("State", 2),
        text("Zip Code", 10),
        text("Phone", 13),
        text("Fax", 13),
        text("SSN or Fed Tax ID", 11),
        field("Federal Tax ID Indicator", Logical),
        text("License Number", 15),
        field("Signature on File", Logical),
        text("Medicare PIN", 20),
        text("Medicaid PIN", 20),
        text("Champus PIN", 20),
        text("Blue Cross/Shield PIN", 20),
        text("Commercial PIN", 20),
        text("Group PIN", 20),
        text("HMO PIN", 20),
        text("PPO PIN", 20),
        text("Medicare Group ID", 20),
        text("Medicaid Group ID", 20),
        text("BC/BS Group ID", 20),
        text("Other Group ID", 20),
        text("EMC ID", 5),
        field("Medicare Particp Provider", Logical),
        text("UPIN", 20),
        text("Extra 1", 10),
        text("Extra 2", 10),
        text("Specialty", 20),
        field("Security Level", Integer),
        text("SB Number", 2),
        text("SB Report File", 10),
        field("SOF Date", Date),
        text("User Code", 10),
        field("Date Created", Date),
        text("TAT Number", 11),
        text("CLIA Number", 10),
        text("National Provider Identifier", 15),
        text("DEA Registration", 20),
        text("EMail", 35),
        text("Office", 13),
        text("Cell", 13),
        field("Date Modified", TimeStamp),
        field("Inactive", Logical),
        field("EntityType", Integer, NotNull),
        field("Hospice_Employee", Logical),
        text("Payee_Number", 15),
        text("Taxonomy_Code", 10),
        text("Class", 5),
        text("Mammography_Cert_Num", 10),
        text("Care_Plan_Oversight_Number", 10),
        field("Process Eligibility", Logical),
        field("Enrolled", Integer, 0),
        text("EDI_Receiver", 5),
    };
    // IDXNAME is a compound key split at the semicolon: upper-cased Last Name first, then
    // upper-cased First Name. So the pair (B, A) sorts before (B, C), and both sort before (C, A).
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXNAME", "UPPER(Last Name);UPPER(First Name)"),
    };
    return t;
}

// Referring providers.
SchemaTable kvrph()
{
    SchemaTable t = table("KVRPH", "Referring Provider", "Reference");
    // Identical to the KVPHY list; only the table name, the friendly name and the order of the two
    // indexes differ, so both tables answer to the same column names.
    t.def.fields = {
        text("Code", 5),
        text("Last Name", 20),
        text("First Name", 15),
        text("Middle Initial", 1),
        text("Credentials", 10),
        text("Street 1", 30),
        text("Street 2", 30),
        text("City", 20),
        text("State", 2),
        text("Zip Code", 10),
        text("Phone", 13),
        text("Fax", 13),
        text("SSN or Fed Tax ID", 11),
        field("Federal Tax ID Indicator", Logical),
        text("License Number", 15),
        field("Signature on File", Logical),
        text("Medicare PIN", 20),
        text("Medicaid PIN", 20),
        text("Champus PIN", 20),
        text("Blue Cross/Shield PIN", 20),
        text("Commercial PIN", 20),
        text("Group PIN", 20),
        text("HMO PIN", 20),
        text("PPO PIN", 20),
        text("Medicare Group ID", 20),
        text("Medicaid Group ID", 20),
        text("BC/BS Group ID", 20),
        text("Other Group ID", 20),
        text("EMC ID", 5),
        field("Medicare Particp Provider", Logical),
        text("UPIN", 20),
        text("Extra 1", 10),
        text("Extra 2", 10),
        text("Specialty", 20),
        field("Security Level", Integer),
        text("SB Number", 2),
        text("SB Report File", 10),
        field("SOF Date", Date),
        text("User Code", 10),
        field("Date Created", Date),
        text("TAT Number", 11),
        text("CLIA Number", 10),
        text("National Provider Identifier", 15),
        text("DEA Registration", 20),
        text("EMail", 35),
        text("Office", 13),
        text("Cell", 13),
        field("Date Modified", TimeStamp),
        field("Inactive", Logical),
        field("EntityType", Integer, NotNull),
        field("Hospice_Employee", Logical),
        text("Payee_Number", 15),
        text("Taxonomy_Code", 10),
        text("Class", 5),
        text("Mammography_Cert_Num", 10),
        text("Care_Plan_Oversight_Number", 10),
        field("Process Eligibility", Logical),
        field("Enrolled", Integer, 0),
        text("EDI_Receiver", 5),
    };
    // The same two keys as KVPHY, declared in the opposite order, IDXNAME before PRIMARY.
    t.def.indexes = {
        index("IDXNAME", "UPPER(Last Name);UPPER(First Name)"),
        uniqueIndex("PRIMARY", "UPPER(Code)"),
    };
    return t;
}

// Diagnosis codes.
SchemaTable kvdia()
{
    SchemaTable t = table("KVDIA", "Diagnosis", "Reference");
    // Description is 100 wide, against 40 in KVPRO. Codes_On_Disk defaults to false as the
    // same-named column of KVPRO does.
    t.def.fields = {
        text("Code 1", 10),
        text("Code 2", 10),
        text("Code 3", 10),
        field("Codes_On_Disk", Logical, false),
        text("Description", 100),
        text("Template", 10),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
        field("Approved", Logical),
        field("Inactive", Logical),
    };
    // As in KVPRO, only Code 1 is unique after upper-casing; Code 2 and Code 3 carry no index.
    t.def.indexes = {
        index("IDXDESCRIPTION", "UPPER(Description)"),
        uniqueIndex("PRIMARY", "UPPER(Code 1)"),
    };
    return t;
}

// Billing codes of patients, cases and claims.
SchemaTable kvbco()
{
    SchemaTable t = table("KVBCO", "Billing Code", "Reference");
    // Code is only 2 characters wide.
    t.def.fields = {
        text("Code", 2),
        text("Description", 20),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
        field("Inactive", Logical),
    };
    // With the upper-cased unique key, "a1" and "A1" count as the same billing code;
    // IDXDESCRIPTION folds case but allows repeated descriptions.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
    };
    return t;
}

// Allowed amount per carrier, procedure and modifiers.
SchemaTable kvall()
{
    SchemaTable t = table("KVALL", "Allowed Amount", "Reference");
    // Insurance Code is 5 wide like Code of KVINS, and Procedure is 10 wide like Code 1 of KVPRO.
    // Modifiers is 8 wide, which is four 2-character modifiers side by side.
    t.def.fields = {
        text("Insurance Code", 5),
        text("Procedure", 10),
        text("Modifiers", 8),
        field("Amount", Double),
        field("Date Modified", TimeStamp),
        field("Non_Covered", Logical),
    };
    // The unique key upper-cases only the carrier code; Procedure and Modifiers are compared as
    // stored. So ("bc", "99213", "25") collides with ("BC", "99213", "25"). Meanwhile ("BC",
    // "99213", "") and ("BC", "99213", "25") are two rows, so one procedure can carry a different
    // amount for each modifier string. IDXINSURANCE reaches all rows of one carrier without a
    // uniqueness rule.
    t.def.indexes = {
        index("IDXINSURANCE", "UPPER(Insurance Code)"),
        uniqueIndex("PRIMARY", "UPPER(Insurance Code);Procedure;Modifiers"),
    };
    return t;
}

// Electronic claim receivers.
SchemaTable kvecr()
{
    SchemaTable t = table("KVECR", "EDI Receiver", "Reference");
    // GroupPractice is declared not-null with no default value; Is_Claims_Manager and Inactive
    // default to false. The five Memo columns have no width, while every text column is capped by
    // its width; FilePath, FTPAddress and WebAddress, for example, stop at 90.
    t.def.fields = {
        text("Code", 5),
        text("Name", 30),
        text("Street 1", 30),
        text("Street 2", 30),
        text("City", 20),
        text("State", 2),
        text("Zip Code", 10),
        text("Phone", 13),
        text("Phone 2", 13),
        text("Extension", 4),
        text("Fax", 13),
        text("Contact", 20),
        text("Comment", 30),
        text("Submitter ID 1", 20),
        text("Submitter ID 2", 20),
        text("Submitter Password 1", 20),
        text("Submitter Password 2", 20),
        text("Serial Port", 4),
        text("Baud Rate", 5),
        text("Data Phone", 13),
        text("Dialing Prefix", 35),
        text("Dialing Suffix", 30),
        text("Modem Initialization", 20),
        text("Modem Termination", 20),
        text("File Transmit Protocol", 13),
        text("Parity", 4),
        text("Stop Bits", 4),
        text("Data Bits", 5),
        text("Transmission Mode", 11),
        text("Repeated Dialing Attempts", 2),
        text("Extra 1", 20),
        text("Extra 2", 20),
        text("Extra 3", 20),
        text("Extra 4", 10),
        text("Extra 5", 10),
        text("Extra 6", 5),
        field("Filename ID", Integer),
        field("Maximum Transactions", Integer),
        text("Program File", 30),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
        text("FileName", 30),
        text("FilePath", 90),
        text("FTPAddress", 90),
        text("FTPPort", 5),
        text("EMail", 30),
        text("WebAddress", 90),
        field("GroupPractice", Logical, NotNull),
        text("Region", 5),
        field("Code_Match", Logical),
        text("Interchange_ReceiverID", 15),
        text("Interchange_SenderID", 15),
        text("Application_Receiver_Code", 15),
        text("Application_Sender_Code", 15),
        text("Receiver_Type", 1),
        text("Office_Contact", 20),
        field("Entity_Type", Integer),
        field("Unique_Submission_Number", Integer),
        text("Report_File_Type", 15),
        text("Julian_Date", 7),
        text("Vendor_ID", 6),
        field("Participating", Logical),
        field("PatientResponsible", Memo),
        field("ContractualObligations", Memo),
        field("PayorInitiatedReductions", Memo),
        field("CorrectionsAndReversals", Memo),
        field("OtherAdjustments", Memo),
        text("eStatement_Receiver", 1),
        field("Is_Claims_Manager", Logical, false),
        field("Inactive", Logical, false),
    };
    // IDXStmReceiver keys on eStatement_Receiver, then Code, without upper-casing. Receivers
    // therefore group by that one-character column and sort by code within each group, while
    // PRIMARY and IDXNAME fold case.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXNAME", "UPPER(Name)"),
        index("IDXStmReceiver", "eStatement_Receiver;Code"),
    };
    return t;
}

// The practice record: one row.
SchemaTable kvpra()
{
    SchemaTable t = table("KVPRA", "Practice", "Practice");
    // No index is declared. EntityType is not-null with no default value. Has_Claim_Scrubbing is
    // not-null with default 0, and Clearinghouse_Selection defaults to 1.
    t.def.fields = {
        text("Practice Name", 30),
        text("Street 1", 30),
        text("Street 2", 30),
        text("City", 20),
        text("State", 2),
        text("Zip Code", 10),
        text("Phone", 13),
        text("Extension", 4),
        text("Fax", 13),
        text("Practice Type", 15),
        text("Federal Tax ID", 15),
        text("Extra 1", 30),
        text("Extra 2", 30),
        field("Date Modified", TimeStamp),
        field("EntityType", Integer, NotNull),
        text("National Provider Identifier", 15),
        text("CM_Username", 128),
        text("CM_Password", 128),
        field("Enroll_Practice_Type", Integer),
        field("Is_Associated_With_BS", Integer),
        text("Claim_Scrubbing_Contact_Name", 80),
        text("Claim_Scrubbing_Contact_Email", 80),
        text("Practice_ID", 38),
        field("Has_Claim_Scrubbing", Integer, NotNull, 0),
        field("Clearinghouse_Selection", Integer, 1),
    };
    return t;
}

// The practice's options: one row. A new practice gets its values from PracticeDatabase, which
// differ from the column defaults here.
SchemaTable kvopt()
{
    // Group "Practice", as for KVPRA and KVPRS; each other table in this file is in "Reference".
    // The patient flags are fourteen description/color pairs, Flag 1 to Flag 14, each description
    // 20 wide and each color an Integer.
    SchemaTable t = table("KVOPT", "Program Options", "Practice");
    // No index is declared. Defaults appear only from Suppress_Copayment_Message onward.
    // Delete_Transmission and Delete_Claims default to true, with Transmission_Days 60 and
    // Claim_Days 90. Number_of_Diagnosis defaults to 4, Deposit_Date to the text "REMIT" and
    // Auto_Calc_Blank_Pin_Qualifiers to true. Every other defaulted flag defaults to false.
    t.def.fields = {
        field("Remind to Backup on Close", Logical),
        field("Show Cue Cards", Logical),
        field("Show Patient List Window", Logical),
        field("Show Transaction Window", Logical),
        field("Show Reminder List", Logical),
        field("Show Open Practice List", Logical),
        field("Sales Tax Rate", Double),
        field("Use ENTER for next Field", Logical),
        field("Use Sound", Logical),
        field("Do Word Capitalization", Logical),
        field("Auto. Place Decimal Point", Logical),
        field("Multiply Units Times Amt.", Logical),
        text("Default Location Code", 2),
        field("Remind Bill Ins. Charges", Logical),
        field("Days Past Entry Date", Double),
        field("Remind when to Follow up", Logical),
        field("Days Past Billing Date", Double),
        text("Default Cash Payment Code", 10),
        text("Default Check Paymnt Code", 10),
        text("Credit Card Payment Code", 10),
        text("Patient Write Off Code", 10),
        text("Backup Program", 40),
        text("Backup Command Line", 50),
        field("Force Payment Application", Logical),
        text("Default Walkout Receipt", 14),
        field("Data Version Number", Integer),
        field("Mark Complete", Logical),
        field("Calculate Disallowed Amt", Logical),
        field("Calculate Allowed Amount", Logical),
        field("Show Hints", Logical),
        field("Use To Date", Logical),
        field("Show Shortcuts", Logical),
        field("Create Billing Notes", Logical),
        text("Billing Note Code", 10),
        field("Use Zip Code", Logical),
        field("Pat Aging Column 1 Start", Integer),
        field("Pat Aging Column 1 End", Integer),
        field("Pat Aging Column 2", Integer),
        field("Pat Aging Column 3", Integer),
        field("Pat Age By Date From", Logical),
        field("Pat Age By Statement Date", Logical),
        field("Ins Aging Column 1 Start", Integer),
        field("Ins Aging Column 1 End", Integer),
        field("Ins Aging Column 2", Integer),
        field("Ins Aging Column 3", Integer),
        field("Ins Aging Column 4", Integer),
        field("Mark Completed Claims Done", Logical),
        text("Eligibility Receiver", 5),
        field("Use Diagnosis", Logical),
        field("Date Modified", TimeStamp),
        field("Numeric", Logical),
        field("Auto Log Off", Logical),
        field("Log Off Min", Integer),
        field("Warn on Unapproved", Logical),
        field("Use Old Style Transaction Entry", Logical),
        text("Default Tax Code", 10),
        field("Auto Calculate Tax", Logical),
        field("Show Case Tab 1", Logical),
        field("Show Case Tab 2", Logical),
        field("Show Case Tab 3", Logical),
        field("Show Case Tab 4", Logical),
        field("Show Case Tab 5", Logical),
        field("Show Case Tab 6", Logical),
        field("Show Case Tab 7", Logical),
        field("Show Case Tab 8", Logical),
        field("Show Case Tab 9", Logical),
        field("Show Case Tab 10", Logical),
        field("Show Case Tab 11", Logical),
        field("Show Case Tab 12", Logical),
        field("Show Patient Tab 1", Logical),
        field("Show Patient Tab 2", Logical),
        field("Last Case Screen", Integer),
        field("Last Patient Screen", Integer),
        field("Auto Format SSN", Logical),
        field("Print Title Page", Logical),
        field("Partially Applied Payment Color", Integer),
        field("No Payment Color", Integer),
        field("Partially Paid Color", Integer),
        field("Overpaid Charge Color", Integer),
        field("Unapplied Payment Color", Integer),
        field("Overapplied Payment Color", Integer),
        field("Use Color-coding", Logical),
        field("Enforce Accept Assignment", Logical),
        field("Force Document Number", Logical),
        field("Use Serialized Superbills", Logical),
        field("Use Classic Icons", Logical),
        text("Quick Receipt Format", 128),
        text("Quick Statement Format", 128),
        field("Use Patient Flags", Logical),
        text("Flag 1 Description", 20),
        field("Flag 1 Color", Integer),
        text("Flag 2 Description", 20),
        field("Flag 2 Color", Integer),
        text("Flag 3 Description", 20),
        field("Flag 3 Color", Integer),
        text("Flag 4 Description", 20),
        field("Flag 4 Color", Integer),
        text("Flag 5 Description", 20),
        field("Flag 5 Color", Integer),
        text("Flag 6 Description", 20),
        field("Flag 6 Color", Integer),
        text("Flag 7 Description", 20),
        field("Flag 7 Color", Integer),
        text("Flag 8 Description", 20),
        field("Flag 8 Color", Integer),
        text("Flag 9 Description", 20),
        field("Flag 9 Color", Integer),
        text("Flag 10 Description", 20),
        field("Flag 10 Color", Integer),
        text("Flag 11 Description", 20),
        field("Flag 11 Color", Integer),
        text("Flag 12 Description", 20),
        field("Flag 12 Color", Integer),
        text("Flag 13 Description", 20),
        field("Flag 13 Color", Integer),
        text("Flag 14 Description", 20),
        field("Flag 14 Color", Integer),
        text("Quick Face Sheet", 128),
        field("Case Default", Integer),
        text("Statement Bill Note", 10),
        field("Create Statement Billing Notes", Logical),
        field("ePrescribing Enabled", Logical),
        text("Revirovida Machine Name", 64),
        field("Use Cycle Billing", Logical),
        field("Cycle Billing Days", Integer),
        field("Audit Tables", Memo),
        field("Mark_Zero_Payment", Logical),
        field("Separate_Files", Logical),
        field("Remainder_Statement_Detail", Logical),
        field("Standard_Statement_Detail", Logical),
        field("Calculate_Patient_Remainder", Integer),
        text("Account_Alert_Setting", 20),
        field("Alert_Remainder_Balance", CurDouble),
        text("Patient_Small_Balance_Write-off_Code", 10),
        field("Patient_Small_Balance_Amount", CurDouble),
        field("Use_Tran_Entry", Logical),
        field("Show Case Tab 13", Logical),
        field("WL_Last_Update", TimeStamp),
        field("Backup_Count", Integer),
        field("Master_Card", Logical),
        field("VISA", Logical),
        field("Discover", Logical),
        field("American_Express", Logical),
        text("eStatement_Receiver_Type", 1),
        field("Suppress_Copayment_Message", Logical, false),
        field("Hide_Inactive", Logical, false),
        field("Edit_Task", Logical, false),
        field("Delete_Transmission", Logical, true),
        field("Transmission_Days", Integer, 60),
        field("Delete_Claims", Logical, true),
        field("Claim_Days", Integer, 90),
        field("Update_Allowed", Logical, false),
        field("Use_Stm_Management_Quick_Statements", Logical, false),
        text("Cash_Copayment_Code", 10),
        text("Check_Copayment_Code", 10),
        text("Credit_Card_Copayment_Code", 10),
        field("Use_Guarantor_Quick_Ledger", Logical, false),
        field("Number_of_Diagnosis", Integer, 4),
        field("Suppress_UB04", Logical, false),
        text("Deposit_Date", 10, "REMIT"),
        field("Use_Quick_Entry_for_New_Patient_or_Case", Logical, false),
        field("Use_Quick_Entry_for_Edit_Patient_or_Case", Logical, false),
        text("Patient_Quick_Entry_Template", 15),
        text("Quick_List", 128),
        field("Required_Fields_Color", Integer),
        field("Auto_Calc_Blank_Pin_Qualifiers", Logical, true),
        field("Copay_Remainder", Logical, false),
    };
    return t;
}

// Numbered settings, one row per setting and context; a missing row means the setting's default.
SchemaTable kvprs()
{
    SchemaTable t = table("KVPRS", "Practice Settings", "Practice");
    // Value is text of up to 255 characters whatever the row's Type is. Sub Value and Type are
    // outside the key, so they cannot tell two rows of one setting and context apart.
    t.def.fields = {
        field("Setting ID", Integer),
        field("Context", Integer),
        field("Sub Value", Integer),
        field("Type", Integer),
        text("Value", 255),
        text("User Code", 10),
    };
    // One row per pair of Setting ID and Context. Setting 7 in context 0 and setting 7 in context
    // 2 are two rows, while a second row for setting 7 in context 0 collides with the first. Both
    // parts are Integer and used without UPPER.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Setting ID;Context"),
    };
    return t;
}

// Insurance classes that carriers are grouped into (Insurance Class of KVINS).
SchemaTable kvinc()
{
    SchemaTable t = table("KVINC", "Insurance Class", "Reference");
    // Code is 5 wide, matching Insurance Class of KVINS; Inactive defaults to false.
    t.def.fields = {
        text("Code", 5),
        text("Description", 30),
        field("Inactive", Logical, false),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    // The same pair of indexes as KVBCO, KVREV and KVPPL: unique on the upper-cased code and
    // case-folded, non-unique on Description.
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
    };
    return t;
}

// Revenue codes of institutional claims (Revenue_Code of KVTRN).
SchemaTable kvrev()
{
    SchemaTable t = table("KVREV", "Revenue Code", "Reference");
    // Code is 10 wide, the width of Revenue Code in KVPRO, and Description is 40 wide as in KVPRO.
    t.def.fields = {
        text("Code", 10),
        text("Description", 40),
        field("Inactive", Logical, false),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
    };
    return t;
}

// Patient payment plans (Payment Plan of KVPAT): how much is due, how often, and the days of grace.
SchemaTable kvppl()
{
    SchemaTable t = table("KVPPL", "Payment Plan", "Reference");
    // Amount Due uses the Money type, where the amounts of KVPRO use Double. Days Between Payments
    // and Grace Days are Integer counts of days. Code is 3 wide.
    t.def.fields = {
        text("Code", 3),
        text("Description", 30),
        field("Amount Due", Money),
        field("Days Between Payments", Integer),
        field("Grace Days", Integer),
        field("Inactive", Logical, false),
        text("User Code", 10),
        field("Date Created", Date),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXDESCRIPTION", "UPPER(Description)"),
    };
    return t;
}

} // namespace

// Each call runs every builder again and returns new objects; nothing is cached here.
SchemaTables referenceTables()
{
    // Reference-group tables come first and the three Practice-group tables, KVPRA, KVOPT and
    // KVPRS, come last. This is not the order of definition: KVINC, KVREV and KVPPL are defined
    // after KVPRS but listed before KVPRA.
    return {
        kvpro(), kvins(), kvphy(), kvrph(), kvdia(), kvbco(), kvall(), kvecr(), kvinc(), kvrev(), kvppl(), kvpra(), kvopt(), kvprs(),
    };
}
