/*
 * Keeps the KVPER permission table in step with a built-in list of permission items, and reads one
 * security level's column of it into a vector indexed by item number. defaults() builds the list
 * once and defaultFor() looks it up by item number. ensureDefaults() compares the stored rows with
 * that list and, inside one transaction, deletes and re-adds only the rows that differ.
 * loadVector() turns one level's flags into the vector, leaving items with no row allowed. The
 * level columns are named through LevelField, whose indexes are the level numbers 1 to 5.
 */
#include "Permissions.h"

#include "Connection.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Index 0 is empty so that a level number can index the array directly, as LevelField[3] is "Level
// 3"; only indexes 1 to 5 are read in this file.
const QString LevelField[6] = {{}, u"Level 1"_s, u"Level 2"_s, u"Level 3"_s, u"Level 4"_s, u"Level 5"_s};

// Each row gives an item number, its window and process texts, and a fourth value, as
// PermissionDefault takes them. Rows are grouped by window rather than sorted by item number, and
// ensureDefaults() inserts missing rows in this order.
QList<PermissionDefault> buildDefaults()
{
    // These item numbers are what KVPER's Item Number column and loadVector()'s vector index hold,
    // and none repeats. ensureDefaults() deletes any stored row whose number is not here, so
    // removing an entry drops its row from the table on the next run.
    QList<PermissionDefault> rows = {
        // Data Options
        {0, u"Data Options"_s, u"Open Practice"_s, 4},
        {1, u"Data Options"_s, u"New Practice"_s, 3},
        {2, u"Data Options"_s, u"Convert Data"_s, 2},
        {3, u"Data Options"_s, u"Backup Data"_s, 2},
        {4, u"Data Options"_s, u"View Backup Disks"_s, 2},
        {5, u"Data Options"_s, u"Restore Data"_s, 1},
        {217, u"Data Options"_s, u"Delete Practice"_s, 1},
        // System Options
        {6, u"System Options"_s, u"Set Program Date"_s, 4},
        // Practice Information
        {7, u"Practice Information"_s, u"View"_s, 3},
        {8, u"Practice Information"_s, u"Edit"_s, 3},
        // Program Options
        {9, u"Program Options"_s, u"Edit"_s, 1},
        // Security
        {10, u"Security"_s, u"View"_s, 2},
        {11, u"Security"_s, u"Edit"_s, 1},
        {140, u"Security"_s, u"Permissions"_s, 1},
        // File Maintenance
        {12, u"File Maintenance"_s, u"Full Access"_s, 1},
        {13, u"File Maintenance"_s, u"Index Files Only"_s, 2},
        // Enter Transactions
        {14, u"Enter Transactions"_s, u"Add/Edit Transaction"_s, 5},
        {16, u"Enter Transactions"_s, u"Delete Transaction"_s, 2},
        {23, u"Enter Transactions"_s, u"Use MultiLink"_s, 4},
        {24, u"Enter Transactions"_s, u"Print Walkout Receipt"_s, 3},
        {25, u"Enter Transactions"_s, u"Print Claim"_s, 3},
        {275, u"Enter Transactions"_s, u"Edit Copayment Expected Amount"_s, 1},
        // Claim Management
        {26, u"Claim Management"_s, u"Create Claims"_s, 4},
        {27, u"Claim Management"_s, u"Edit Claims"_s, 3},
        {28, u"Claim Management"_s, u"Delete Claims"_s, 2},
        {29, u"Claim Management"_s, u"Rebill Claims"_s, 4},
        {30, u"Claim Management"_s, u"Change Status"_s, 3},
        {31, u"Claim Management"_s, u"Print Claims"_s, 3},
        // Enter Deposits/Payments
        {32, u"Enter Deposits/Payments"_s, u"New Deposit"_s, 3},
        {33, u"Enter Deposits/Payments"_s, u"Edit Deposit"_s, 3},
        {34, u"Enter Deposits/Payments"_s, u"Apply Screen"_s, 3},
        {35, u"Enter Deposits/Payments"_s, u"Print Deposit"_s, 3},
        {36, u"Enter Deposits/Payments"_s, u"Delete Deposit"_s, 1},
        {216, u"Enter Deposits/Payments"_s, u"View Deposit List"_s, 4},
        // Activities
        {37, u"Activities"_s, u"Quick Ledger"_s, 3},
        {38, u"Activities"_s, u"Quick Balance"_s, 3},
        {39, u"Activities"_s, u"Billing Charges"_s, 1},
        // Patients/Guarantors and Cases
        {40, u"Patients/Guarantors and Cases"_s, u"New Patient"_s, 5},
        {41, u"Patients/Guarantors and Cases"_s, u"Edit Patient"_s, 4},
        {42, u"Patients/Guarantors and Cases"_s, u"Delete Patient"_s, 2},
        {43, u"Patients/Guarantors and Cases"_s, u"New Case"_s, 4},
        {44, u"Patients/Guarantors and Cases"_s, u"Edit Case"_s, 4},
        {45, u"Patients/Guarantors and Cases"_s, u"Copy Case"_s, 4},
        {46, u"Patients/Guarantors and Cases"_s, u"Delete Case"_s, 2},
        {213, u"Patients/Guarantors and Cases"_s, u"Hide / View Case Tabs"_s, 1},
        // Data Entry
        {47, u"Data Entry"_s, u"Save as Default"_s, 4},
        // Patient Recall
        {48, u"Patient Recall"_s, u"New Recall"_s, 5},
        {49, u"Patient Recall"_s, u"Edit Recall"_s, 4},
        {50, u"Patient Recall"_s, u"Delete Recall"_s, 2},
        {51, u"Patient Recall"_s, u"View Recall"_s, 5},
        // Procedure/Payment/Adjustment Codes
        {52, u"Procedure/Payment/Adjustment Codes"_s, u"New Code"_s, 4},
        {53, u"Procedure/Payment/Adjustment Codes"_s, u"Edit Code"_s, 3},
        {54, u"Procedure/Payment/Adjustment Codes"_s, u"View Code"_s, 4},
        {55, u"Procedure/Payment/Adjustment Codes"_s, u"Delete Code"_s, 2},
        // Multilink Codes
        {56, u"Multilink Codes"_s, u"New Code"_s, 4},
        {57, u"Multilink Codes"_s, u"Edit Code"_s, 3},
        {58, u"Multilink Codes"_s, u"View Code"_s, 4},
        {59, u"Multilink Codes"_s, u"Delete Code"_s, 2},
        // Diagnosis Codes
        {60, u"Diagnosis Codes"_s, u"New Code"_s, 4},
        {61, u"Diagnosis Codes"_s, u"Edit Code"_s, 3},
        {62, u"Diagnosis Codes"_s, u"View Code"_s, 4},
        {63, u"Diagnosis Codes"_s, u"Delete Code"_s, 2},
        // Condition Codes
        {293, u"Condition Codes"_s, u"New Code"_s, 4},
        {294, u"Condition Codes"_s, u"Edit Code"_s, 3},
        {295, u"Condition Codes"_s, u"View Code"_s, 4},
        {296, u"Condition Codes"_s, u"Delete Code"_s, 2},
        // Occurrence Codes
        {297, u"Occurrence Codes"_s, u"New Code"_s, 4},
        {298, u"Occurrence Codes"_s, u"Edit Code"_s, 3},
        {299, u"Occurrence Codes"_s, u"View Code"_s, 4},
        {300, u"Occurrence Codes"_s, u"Delete Code"_s, 2},
        // Occurrence Span Codes
        {301, u"Occurrence Span Codes"_s, u"New Code"_s, 4},
        {302, u"Occurrence Span Codes"_s, u"Edit Code"_s, 3},
        {303, u"Occurrence Span Codes"_s, u"View Code"_s, 4},
        {304, u"Occurrence Span Codes"_s, u"Delete Code"_s, 2},
        // Patient Discharge Status Codes
        {305, u"Patient Discharge Status Codes"_s, u"New Code"_s, 4},
        {306, u"Patient Discharge Status Codes"_s, u"Edit Code"_s, 3},
        {307, u"Patient Discharge Status Codes"_s, u"View Code"_s, 4},
        {308, u"Patient Discharge Status Codes"_s, u"Delete Code"_s, 2},
        // Revenue Codes
        {309, u"Revenue Codes"_s, u"New Code"_s, 4},
        {310, u"Revenue Codes"_s, u"Edit Code"_s, 3},
        {311, u"Revenue Codes"_s, u"View Code"_s, 4},
        {312, u"Revenue Codes"_s, u"Delete Code"_s, 2},
        // Value Codes
        {313, u"Value Codes"_s, u"New Code"_s, 4},
        {314, u"Value Codes"_s, u"Edit Code"_s, 3},
        {315, u"Value Codes"_s, u"View Code"_s, 4},
        {316, u"Value Codes"_s, u"Delete Code"_s, 2},
        // Insurance Carrier List
        {64, u"Insurance Carrier List"_s, u"New Insurance Carrier"_s, 4},
        {65, u"Insurance Carrier List"_s, u"Edit Insurance Carrier"_s, 3},
        {66, u"Insurance Carrier List"_s, u"View Insurance Carrier"_s, 4},
        {67, u"Insurance Carrier List"_s, u"Delete Insurance Carrier"_s, 2},
        // Addresses
        {68, u"Addresses"_s, u"New Address Entry"_s, 4},
        {69, u"Addresses"_s, u"Edit Address Entry"_s, 3},
        {70, u"Addresses"_s, u"View Address Entry"_s, 4},
        {71, u"Addresses"_s, u"Delete Address Entry"_s, 2},
        // EDI Receivers
        {72, u"EDI Receivers"_s, u"New EDI Entry"_s, 4},
        {73, u"EDI Receivers"_s, u"Edit EDI Entry"_s, 3},
        {74, u"EDI Receivers"_s, u"View EDI Entry"_s, 4},
        {75, u"EDI Receivers"_s, u"Delete EDI Entry"_s, 2},
        // Referring Providers
        {76, u"Referring Providers"_s, u"New Referring Provider"_s, 4},
        {77, u"Referring Providers"_s, u"Edit Referring Provider"_s, 3},
        {78, u"Referring Providers"_s, u"View Referring Provider"_s, 4},
        {79, u"Referring Providers"_s, u"Delete Referring Provider"_s, 2},
        // Provider List
        {80, u"Provider List"_s, u"New Provider"_s, 4},
        {81, u"Provider List"_s, u"Edit Provider"_s, 3},
        {82, u"Provider List"_s, u"View Provider"_s, 4},
        {83, u"Provider List"_s, u"Delete Provider"_s, 2},
        // Billing Codes
        {84, u"Billing Codes"_s, u"New Billing Code"_s, 4},
        {85, u"Billing Codes"_s, u"Edit Billing Code"_s, 3},
        {86, u"Billing Codes"_s, u"View Billing Code"_s, 4},
        {87, u"Billing Codes"_s, u"Delete Billing Code"_s, 2},
        // Reports
        {88, u"Reports"_s, u"Patient Day Sheet"_s, 4},
        {89, u"Reports"_s, u"Patient Day Sheet with Totals"_s, 3},
        {90, u"Reports"_s, u"Patient Day Sheet Current User"_s, 5},
        {91, u"Reports"_s, u"Procedure Day Sheet"_s, 4},
        {92, u"Reports"_s, u"Procedure Day Sheet with Totals"_s, 3},
        {93, u"Reports"_s, u"Procedure Day Sheet Current User"_s, 5},
        {94, u"Reports"_s, u"Payment Day Sheet"_s, 4},
        {95, u"Reports"_s, u"Payment Day Sheet with Totals"_s, 3},
        {96, u"Reports"_s, u"Payment Day Sheet Current User"_s, 5},
        {97, u"Reports"_s, u"Billing/Payment Status Report"_s, 2},
        {98, u"Reports"_s, u"Practice Analysis"_s, 4},
        {99, u"Reports"_s, u"Practice Analysis with Totals"_s, 3},
        {100, u"Reports"_s, u"Insurance Analysis"_s, 4},
        {102, u"Reports"_s, u"Referring Providers"_s, 4},
        {103, u"Reports"_s, u"Referral Source"_s, 3},
        {112, u"Reports"_s, u"Patient Ledger"_s, 4},
        {113, u"Reports"_s, u"Data Audit Report"_s, 3},
        {115, u"Reports"_s, u"Statements"_s, 1},
        {116, u"Reports"_s, u"Custom Reports"_s, 1},
        {117, u"Reports"_s, u"Load Saved Reports"_s, 1},
        {119, u"Reports"_s, u"Design Custom Reports and Bills"_s, 2},
        {143, u"Reports"_s, u"Insurance Payment Comparison"_s, 2},
        {144, u"Reports"_s, u"Activity Summary Reports"_s, 1},
        {154, u"Reports"_s, u"Aging Reports"_s, 4},
        {155, u"Reports"_s, u"Activity Reports"_s, 1},
        {156, u"Reports"_s, u"Patient Ledger with Totals"_s, 3},
        {160, u"Reports"_s, u"Production by Provider"_s, 3},
        {161, u"Reports"_s, u"Production by Procedure"_s, 3},
        {162, u"Reports"_s, u"Production by Insurance"_s, 3},
        {211, u"Reports"_s, u"Productivity by User"_s, 1},
        {212, u"Reports"_s, u"Guarantor Quick Balance"_s, 3},
        {214, u"Reports"_s, u"Insurance Aging Reports"_s, 4},
        {225, u"Reports"_s, u"Unapplied Payments/Adjustments"_s, 4},
        {226, u"Reports"_s, u"Unapplied Deposits"_s, 4},
        {227, u"Reports"_s, u"Patient Collection Report"_s, 4},
        {228, u"Reports"_s, u"Primary Insurance Collection Report"_s, 4},
        {229, u"Reports"_s, u"Secondary Insurance Collection Report"_s, 4},
        {230, u"Reports"_s, u"Tertiary Insurance Collection Report"_s, 4},
        {231, u"Reports"_s, u"Print Grid"_s, 5},
        {232, u"Reports"_s, u"Unapplied Co-payment Report"_s, 4},
        {249, u"Reports"_s, u"Login/Logout Report"_s, 1},
        {250, u"Reports"_s, u"Security Permissions Report"_s, 1},
        {276, u"Reports"_s, u"Outstanding Co-payment Report"_s, 4},
        {277, u"Reports"_s, u"Patient by Diagnosis"_s, 3},
        {278, u"Reports"_s, u"Patient by Procedure"_s, 3},
        {279, u"Reports"_s, u"Patient by Insurance Carrier"_s, 3},
        {291, u"Reports"_s, u"Claims Manager Process Change Results Report"_s, 4},
        {292, u"Reports"_s, u"Claims Manager Transmission History Report"_s, 4},
        {321, u"Reports"_s, u"Global Coverage"_s, 4},
        {324, u"Reports"_s, u"Blank Superbills"_s, 1},
        {325, u"Reports"_s, u"Default Printer Options"_s, 1},
        // Report Designer
        {141, u"Report Designer"_s, u"Print Billing Reports"_s, 3},
        // Tools
        {120, u"Tools"_s, u"Calculator"_s, 5},
        {121, u"Tools"_s, u"Tollmark Terminal"_s, 5},
        {122, u"Tools"_s, u"View File"_s, 5},
        {123, u"Tools"_s, u"Add/Copy Reports"_s, 5},
        {126, u"Tools"_s, u"System Information"_s, 5},
        {127, u"Tools"_s, u"Modem Check"_s, 5},
        {128, u"Tools"_s, u"User Information"_s, 3},
        {129, u"Tools"_s, u"User Information with Totals"_s, 2},
        {323, u"Tools"_s, u"Administrative Dashboard"_s, 2},
        // Design Custom Patient/Case Data
        {125, u"Design Custom Patient/Case Data"_s, u"Edit"_s, 2},
        // Windows
        {130, u"Windows"_s, u"Clear Windows Positions"_s, 4},
        {287, u"Windows"_s, u"Clear Message Box Selections"_s, 4},
        // Help
        {131, u"Help"_s, u"Table of Contents"_s, 5},
        {132, u"Help"_s, u"How to Use Help"_s, 5},
        {133, u"Help"_s, u"Getting Started"_s, 5},
        {134, u"Help"_s, u"Upgraders from Tollmark for DOS"_s, 5},
        {135, u"Help"_s, u"Tollmark on the Web"_s, 5},
        {136, u"Help"_s, u"Show Hints"_s, 5},
        {137, u"Help"_s, u"Show Shortcuts"_s, 5},
        {139, u"Help"_s, u"KST Enrollment Forms"_s, 5},
        {210, u"Help"_s, u"Online Updates"_s, 2},
        {322, u"Help"_s, u"Online Update Settings"_s, 2},
        // Appointments
        {146, u"Appointments"_s, u"New"_s, 4},
        {147, u"Appointments"_s, u"Edit"_s, 3},
        {148, u"Appointments"_s, u"View"_s, 4},
        {149, u"Appointments"_s, u"Delete"_s, 2},
        // Resources
        {150, u"Resources"_s, u"New"_s, 4},
        {151, u"Resources"_s, u"Edit"_s, 3},
        {152, u"Resources"_s, u"View"_s, 4},
        {153, u"Resources"_s, u"Delete"_s, 2},
        // Appointment Breaks
        {271, u"Appointment Breaks"_s, u"New"_s, 4},
        {272, u"Appointment Breaks"_s, u"Edit"_s, 3},
        {273, u"Appointment Breaks"_s, u"View"_s, 4},
        {274, u"Appointment Breaks"_s, u"Delete"_s, 2},
        // Treatment Plan
        {177, u"Treatment Plan"_s, u"Delete Procedure"_s, 2},
        {178, u"Treatment Plan"_s, u"New Procedure"_s, 4},
        {179, u"Treatment Plan"_s, u"Edit Procedure"_s, 3},
        {180, u"Treatment Plan"_s, u"Delete Plan"_s, 2},
        {181, u"Treatment Plan"_s, u"New Plan"_s, 4},
        {182, u"Treatment Plan"_s, u"Edit Plan"_s, 3},
        {183, u"Treatment Plan"_s, u"Print Plan"_s, 3},
        {184, u"Treatment Plan"_s, u"Create Transactions From Plan"_s, 3},
        // Wait List
        {185, u"Wait List"_s, u"Delete Entry"_s, 2},
        {186, u"Wait List"_s, u"New Entry"_s, 4},
        {187, u"Wait List"_s, u"Edit Entry"_s, 3},
        {188, u"Wait List"_s, u"View Entries"_s, 4},
        // Template List
        {189, u"Template List"_s, u"Delete Template"_s, 2},
        {190, u"Template List"_s, u"New Template"_s, 2},
        {191, u"Template List"_s, u"Edit Template"_s, 2},
        {192, u"Template List"_s, u"View Templates"_s, 4},
        // Reason List
        {193, u"Reason List"_s, u"Delete Reason"_s, 2},
        {194, u"Reason List"_s, u"New Reason"_s, 2},
        {195, u"Reason List"_s, u"Edit Reason"_s, 2},
        {196, u"Reason List"_s, u"View Reasons"_s, 4},
        // Daybook Reports
        {197, u"Daybook Reports"_s, u"Print Appointment List"_s, 4},
        {198, u"Daybook Reports"_s, u"Print Reason List"_s, 4},
        {199, u"Daybook Reports"_s, u"Print Appointment Analysis"_s, 2},
        {200, u"Daybook Reports"_s, u"Print Template List"_s, 3},
        {201, u"Daybook Reports"_s, u"Print Wait List"_s, 5},
        {202, u"Daybook Reports"_s, u"Print No Show List"_s, 3},
        {258, u"Daybook Reports"_s, u"Print Appointment Status"_s, 3},
        // Docuwrite
        {215, u"Docuwrite"_s, u"Open Docuwrite"_s, 2},
        {251, u"Docuwrite"_s, u"Edit/Create Document"_s, 1},
        {252, u"Docuwrite"_s, u"Letter Wizard"_s, 2},
        // Statement Management
        {218, u"Statement Management"_s, u"Create Statements"_s, 4},
        {219, u"Statement Management"_s, u"Edit Statements"_s, 3},
        {220, u"Statement Management"_s, u"Delete Statements"_s, 2},
        {221, u"Statement Management"_s, u"Rebill Statements"_s, 1},
        {222, u"Statement Management"_s, u"Change Status"_s, 3},
        {223, u"Statement Management"_s, u"Print Statements"_s, 1},
        // Ledger
        {224, u"Ledger"_s, u"Create Statements"_s, 4},
        // Work List
        {233, u"Work List"_s, u"New Items"_s, 4},
        {234, u"Work List"_s, u"Edit Items"_s, 3},
        {235, u"Work List"_s, u"Delete Items"_s, 2},
        {236, u"Work List"_s, u"Reassign Ticklers"_s, 1},
        {237, u"Work List"_s, u"Change Status"_s, 3},
        {238, u"Work List"_s, u"Administrator List Only View"_s, 1},
        {239, u"Work List"_s, u"Print Work List"_s, 2},
        // Patient Payment Plan
        {240, u"Patient Payment Plan"_s, u"New"_s, 4},
        {241, u"Patient Payment Plan"_s, u"Edit"_s, 3},
        {242, u"Patient Payment Plan"_s, u"View"_s, 4},
        {243, u"Patient Payment Plan"_s, u"Delete"_s, 2},
        // Claim Rejection Message
        {244, u"Claim Rejection Message"_s, u"New"_s, 4},
        {245, u"Claim Rejection Message"_s, u"Edit"_s, 3},
        {246, u"Claim Rejection Message"_s, u"View"_s, 4},
        {247, u"Claim Rejection Message"_s, u"Delete"_s, 2},
        // Login/Password Management
        {248, u"Login/Password Management"_s, u"Full Access"_s, 1},
        // Work Administrator
        {254, u"Work Administrator"_s, u"Create Tasks"_s, 4},
        {255, u"Work Administrator"_s, u"Edit Tasks"_s, 3},
        {256, u"Work Administrator"_s, u"Delete Tasks"_s, 2},
        {257, u"Work Administrator"_s, u"Reassign Tasks"_s, 2},
        {261, u"Work Administrator"_s, u"Create Rules"_s, 4},
        {262, u"Work Administrator"_s, u"Edit Rules"_s, 3},
        {263, u"Work Administrator"_s, u"Delete Rules"_s, 2},
        // Eligibility
        {260, u"Eligibility"_s, u"Schedule Verification"_s, 3},
        {265, u"Eligibility"_s, u"Edit Scheduled Verification"_s, 2},
        {266, u"Eligibility"_s, u"Delete Scheduled Verification"_s, 2},
        {267, u"Eligibility"_s, u"Real-Time Verification"_s, 3},
        {268, u"Eligibility"_s, u"View Results"_s, 3},
        {269, u"Eligibility"_s, u"Modify Settings"_s, 2},
        // Communication Manager
        {270, u"Communication Manager"_s, u"Launch Manager"_s, 1},
        // Claims Manager
        {280, u"Claims Manager"_s, u"Manager - View Claims"_s, 3},
        {281, u"Claims Manager"_s, u"Manager - Edit Claims"_s, 2},
        {282, u"Claims Manager"_s, u"Manager - Administrative Tasks"_s, 1},
        {283, u"Claims Manager"_s, u"Transfer Claims"_s, 3},
        {284, u"Claims Manager"_s, u"Receive Claims"_s, 3},
        {285, u"Claims Manager"_s, u"Claims Activities"_s, 3},
        {286, u"Claims Manager"_s, u"Manage Enrollment"_s, 1},
        {288, u"Claims Manager"_s, u"View Status"_s, 3},
        {289, u"Claims Manager"_s, u"Claims Manager"_s, 1},
        {290, u"Claims Manager"_s, u"Transmit"_s, 2},
        // Patient Quick Entry
        {317, u"Patient Quick Entry"_s, u"New/Edit"_s, 5},
        {318, u"Patient Quick Entry"_s, u"Copy Case"_s, 4},
        {319, u"Patient Quick Entry"_s, u"Add Fields"_s, 2},
        {320, u"Patient Quick Entry"_s, u"Remove Fields"_s, 1},
    };
    // Returned by value; defaults() calls this only once and keeps the result.
    return rows;
}

// One KVPER row as read in ensureDefaults(), or as it is to be written back.
struct StoredRow {
    // Kept 64-bit, as read from the table, so it can be range-checked before it is narrowed to
    // int.
    std::int64_t item = 0;
    QString window;
    QString process;
    // Indexed like LevelField: levels[1] to levels[5] hold the Level 1 to Level 5 flags, and
    // levels[0] stays false and unused.
    bool levels[6] = {};
};

} // namespace

// The starting vector for loadVector(): every slot true.
PermissionVector allAllowed()
{
    PermissionVector v;
    v.fill(true);
    return v;
}

// A function-local static, built on first use and never changed, so the references and pointers
// handed out stay valid for the rest of the program.
const QList<PermissionDefault>& Permissions::defaults()
{
    static const QList<PermissionDefault> rows = buildDefaults();
    return rows;
}

const PermissionDefault* Permissions::defaultFor(int item)
{
    // Maps each item number to its entry in defaults(). The pointers stay valid because that list
    // is a static that is never modified.
    static const QHash<int, const PermissionDefault*> byItem = [] {
        QHash<int, const PermissionDefault*> h;
        // QHash::insert replaces an existing key, so a repeated item number would map to its later
        // entry.
        for (const PermissionDefault& d : defaults())
            h.insert(d.item, &d);
        return h;
    }();
    // Unknown numbers, including negatives, give nullptr.
    return byItem.value(item, nullptr);
}

// After a successful run, KVPER holds exactly one row for each default item, carrying that item's
// window and process texts. With reset, every item's level flags also go back to the defaults;
// otherwise the stored flags survive a text change. Nothing is written, and no transaction is
// opened, when the table already matches.
void Permissions::ensureDefaults(Connection& c, bool reset)
{
    // One read of the whole table, then only the differences are written. Deletes go first, so
    // that texts moved back to their own rows never meet a row still holding them.
    QHash<int, StoredRow> kept;             // by item number: the first row of each default item
    QList<std::int64_t> deletions;          // rowids
    {
        // The reading TcpTable lives in this block, so it is destroyed before the writes begin.
        TcpTable t(c);
        t.setTableName(u"KVPER"_s);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            const std::int64_t item = t[u"Item Number"_s].asInteger();
            // The range test comes first, so the narrowing to int happens only for numbers inside
            // the vector's slots, where it cannot wrap onto another item.
            const bool known = item >= 0 && item < PermissionSlots && defaultFor(int(item));
            // Rows with unknown numbers are dropped, and so is every row after the first for the
            // same item: with three rows for item 9, the first is kept and the other two are
            // deleted.
            if (!known || kept.contains(int(item))) {
                // recNo() values are used as rowid in the DELETE below.
                deletions << t.recNo();
                continue;
            }
            // Copies the texts and flags so the insert pass can compare and reuse them after the
            // reading table is gone.
            StoredRow r;
            r.item = item;
            r.window = t[u"Window"_s].asString();
            r.process = t[u"Process"_s].asString();
            for (int level = 1; level <= 5; ++level)
                r.levels[level] = t[LevelField[level]].asBoolean();
            const PermissionDefault* d = defaultFor(int(item));
            // A row kept in memory can still be deleted here. The insert pass re-adds it with the
            // default texts, so the item never ends up without a row.
            if (reset || r.window != d->window || r.process != d->process)
                deletions << t.recNo();   // written again below
            // Recorded even when the row is marked for deletion. Later duplicates of the item are
            // still caught by the contains() test, and the stored flags are at hand for the
            // re-insert.
            kept.insert(int(item), r);
        }
    }

    QList<StoredRow> inserts;
    // A default item gets a fresh row exactly when its stored row is missing or was marked for
    // deletion above, and the three branches below reproduce that test.
    for (const PermissionDefault& d : defaults()) {
        const auto it = kept.constFind(d.item);
        StoredRow row;
        row.item = d.item;
        row.window = d.window;
        row.process = d.process;
        // Missing rows, and every row under reset, take their level flags from d.allows().
        if (it == kept.constEnd() || reset) {
            for (int level = 1; level <= 5; ++level)
                row.levels[level] = d.allows(level);
        } else if (it->window != d.window || it->process != d.process) {
            // A text change keeps the stored flags. If item 9's row reads "Program
            // Options"/"Modify", it is rewritten as "Program Options"/"Edit" with its five flags
            // unchanged.
            for (int level = 1; level <= 5; ++level)
                row.levels[level] = it->levels[level];
        } else {
            continue;   // in line with the default
        }
        inserts << row;
    }
    // When the table already matches and reset is false, nothing is written and no transaction is
    // opened.
    if (deletions.isEmpty() && inserts.isEmpty())
        return;

    // Deletes and inserts share this transaction, which is committed only after the last insert is
    // posted.
    Transaction tx(c);
    for (std::int64_t rowid : deletions)
        TcpQuery::exec(c, u"DELETE FROM KVPER WHERE rowid = ?"_s, {Value(rowid)});
    // A fresh table object for appending, opened after the deletes have run.
    TcpTable t(c);
    t.setTableName(u"KVPER"_s);
    t.open();
    // Rows are appended in defaults() order, not in item-number order.
    for (const StoredRow& r : inserts) {
        t.append();
        t[u"Item Number"_s].setValue(Value(r.item));
        t[u"Window"_s].setValue(r.window);
        t[u"Process"_s].setValue(r.process);
        for (int level = 1; level <= 5; ++level)
            t[LevelField[level]].setValue(r.levels[level]);
        // Each row is posted on its own before the next append.
        t.post();
    }
    tx.commit();
}

// Returns one flag per slot for the given level, holding what that level's KVPER column says for
// each item number.
PermissionVector Permissions::loadVector(Connection& c, int level)
{
    // Starting all true means items without a KVPER row come back allowed, and so do all items
    // when the level is outside 1 to 5.
    PermissionVector v = allAllowed();
    if (level < 1 || level > 5)
        return v;
    TcpQuery q(c);
    // The column name comes only from LevelField, so level 2 selects [Level 2].
    q.setSql(u"SELECT [Item Number], [%1] FROM KVPER"_s.arg(LevelField[level]));
    q.open();
    for (; !q.eof(); q.next()) {
        const std::int64_t item = q.value(0).toInt();
        // Rows whose number falls outside the vector are skipped; a repeated item number leaves
        // the last row read in its slot.
        if (item >= 0 && item < PermissionSlots)
            v[std::size_t(item)] = q.value(1).toBool();
    }
    return v;
}

// Counts every KVPER row, including any that ensureDefaults() would delete.
int Permissions::rowCount(Connection& c)
{
    // The count comes back through scalar() and is narrowed to int.
    return int(TcpQuery::scalar(c, u"SELECT COUNT(*) FROM KVPER"_s).toInt());
}
