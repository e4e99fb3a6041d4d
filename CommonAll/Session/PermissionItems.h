/*
 * Gives each permission item a named constant, so that commands pass a name to the session's
 * permission check and not a bare number. Each value is the item's index into the permission
 * vector, so changing one points a command at a different entry. Names are grouped by the area of
 * the program they guard, not by number, and a group can mix low and high numbers (Data options
 * runs 0 to 9 but also holds 217). No two names here share a number.
 */
#pragma once

// Item numbers of the permission table (0 to 325, the index into the permission vector), named
// once for every command and process that asks. The table of defaults (window, process, lowest
// level) lives with the security logic; this is where code finds the numbers.
namespace PermissionItems {
// Data options
inline constexpr int OpenPractice = 0;
inline constexpr int NewPractice = 1;
inline constexpr int ConvertData = 2;
inline constexpr int BackupData = 3;
inline constexpr int RestoreData = 5;
// Deleting a practice is item 217, next to the statement items 218 to 224, although it is listed
// with the data options.
inline constexpr int DeletePractice = 217;
inline constexpr int SetProgramDate = 6;
inline constexpr int PracticeInformationView = 7;
inline constexpr int PracticeInformationEdit = 8;
inline constexpr int ProgramOptionsEdit = 9;
// Security
inline constexpr int SecurityView = 10;
inline constexpr int SecurityEdit = 11;
// The permissions window has its own item, apart from viewing (10) and editing (11) security.
inline constexpr int SecurityPermissions = 140;
inline constexpr int LoginPasswordManagement = 248;
// File maintenance
inline constexpr int FileMaintenanceFull = 12;
inline constexpr int FileMaintenanceIndexOnly = 13;
// Transaction entry
inline constexpr int AddEditTransaction = 14;
inline constexpr int DeleteTransaction = 16;
inline constexpr int UseMultiLink = 23;
inline constexpr int PrintWalkoutReceipt = 24;
inline constexpr int PrintClaimFromEntry = 25;
// Editing the expected copayment is item 275, far from the other transaction items 14 to 25.
inline constexpr int EditCopaymentExpected = 275;
// Claim management
inline constexpr int CreateClaims = 26;
inline constexpr int EditClaims = 27;
inline constexpr int DeleteClaims = 28;
inline constexpr int RebillClaims = 29;
inline constexpr int ChangeClaimStatus = 30;
inline constexpr int PrintClaims = 31;
inline constexpr int PrintEstimateClaims = 176;
// Deposits and payments
inline constexpr int NewDeposit = 32;
inline constexpr int EditDeposit = 33;
inline constexpr int ApplyDeposit = 34;
inline constexpr int PrintDeposit = 35;
inline constexpr int DeleteDeposit = 36;
// Viewing the deposit list is item 216, apart from the deposit items 32 to 36, so it is checked on
// its own.
inline constexpr int ViewDepositList = 216;
// Claim rejection messages (payment application's Rejection column)
inline constexpr int NewRejectionMessage = 244;
inline constexpr int EditRejectionMessage = 245;
// Activities
inline constexpr int QuickLedger = 37;
inline constexpr int QuickBalance = 38;
inline constexpr int BillingCharges = 39;
// Patients, guarantors and cases
inline constexpr int NewPatient = 40;
inline constexpr int EditPatient = 41;
inline constexpr int DeletePatient = 42;
inline constexpr int NewCase = 43;
inline constexpr int EditCase = 44;
inline constexpr int CopyCase = 45;
inline constexpr int DeleteCase = 46;
// Hiding or viewing case tabs is item 213, apart from the case items 43 to 46.
inline constexpr int HideViewCaseTabs = 213;
inline constexpr int SaveAsDefault = 47;
// Code lists: new, edit, view, delete of each
inline constexpr int ProcedureCodes[4] = {52, 53, 54, 55};
inline constexpr int DiagnosisCodes[4] = {60, 61, 62, 63};
inline constexpr int InsuranceCarriers[4] = {64, 65, 66, 67};
inline constexpr int Addresses[4] = {68, 69, 70, 71};
inline constexpr int EdiReceivers[4] = {72, 73, 74, 75};
inline constexpr int ReferringProviders[4] = {76, 77, 78, 79};
inline constexpr int Providers[4] = {80, 81, 82, 83};
inline constexpr int BillingCodes[4] = {84, 85, 86, 87};
// Multilink codes
inline constexpr int NewMultiLink = 56;
inline constexpr int EditMultiLink = 57;
inline constexpr int ViewMultiLink = 58;
inline constexpr int DeleteMultiLink = 59;
// Reports
inline constexpr int PatientDaySheet = 88;
inline constexpr int PatientDaySheetTotals = 89;
inline constexpr int PatientDaySheetUser = 90;
inline constexpr int ProcedureDaySheet = 91;
inline constexpr int ProcedureDaySheetTotals = 92;
inline constexpr int ProcedureDaySheetUser = 93;
inline constexpr int PaymentDaySheet = 94;
inline constexpr int PaymentDaySheetTotals = 95;
inline constexpr int PaymentDaySheetUser = 96;
inline constexpr int BillingPaymentStatus = 97;
inline constexpr int PracticeAnalysis = 98;
inline constexpr int PracticeAnalysisTotals = 99;
inline constexpr int InsuranceAnalysis = 100;
// From here on the report items are no longer consecutive; each name carries its own number,
// listed in ascending order.
inline constexpr int PatientLedger = 112;
inline constexpr int DataAuditReport = 113;
inline constexpr int StatementsReport = 115;
inline constexpr int AgingReports = 154;
inline constexpr int PatientLedgerTotals = 156;
inline constexpr int GuarantorQuickBalance = 212;
inline constexpr int InsuranceAgingReports = 214;
inline constexpr int UnappliedPayments = 225;
inline constexpr int UnappliedDeposits = 226;
inline constexpr int PatientCollectionReport = 227;
inline constexpr int PrintGrid = 231;
inline constexpr int LoginLogoutReport = 249;
inline constexpr int SecurityPermissionsReport = 250;
// 323 is the highest item named in this list.
inline constexpr int AdministrativeDashboard = 323;
// Windows
inline constexpr int ClearWindowPositions = 130;
inline constexpr int ClearMessageBoxSelections = 287;
// Statement management
inline constexpr int CreateStatements = 218;
inline constexpr int EditStatements = 219;
inline constexpr int DeleteStatements = 220;
inline constexpr int RebillStatements = 221;
inline constexpr int ChangeStatementStatus = 222;
inline constexpr int PrintStatements = 223;
inline constexpr int LedgerCreateStatements = 224;
// Collection work list
inline constexpr int NewWorkItems = 233;
inline constexpr int EditWorkItems = 234;
inline constexpr int DeleteWorkItems = 235;
inline constexpr int ReassignTicklers = 236;
inline constexpr int ChangeWorkItemStatus = 237;
inline constexpr int WorkListAdministratorView = 238;
inline constexpr int PrintWorkList = 239;
} // namespace PermissionItems
