/*
 * Defines the main window's command table and the handlers for the commands that act on the
 * session. A constant Rows array is turned once into a list of MenuCommand values; commands(),
 * find(), menus(), toolBar() and sideBar() all return function-local statics built on first use,
 * and find() indexes by pointer into that same list. Handlers combine checks on unsaved
 * transactions and open windows (through OpenWindowsGuard) with permission checks (through
 * allowed()) before running a dialog via ShellUi and passing its result to ShellSession. close()
 * runs the optional backup reminder, then leaves any override and shuts the session down.
 */
#include "PracticeOptions.h"
#include "MainCommands.h"

#include "BackupReminder.h"
#include "DataConversion.h"
#include "MessageBoxes.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "Settings.h"
#include "ShellSession.h"
#include "ShellUi.h"

#include <QHash>

namespace {

// One menu entry as plain C strings so the whole table can be a constant array; the seven fields
// are copied in this order into MenuCommand by buildCommands().
struct Row {
    // The key used by find(), toolBar(), sideBar(), waitsFor() and the handlers' allowed() calls.
    const char* id;
    // Top-level menu name, optionally followed by a slash-separated submenu path such as
    // "Reports/Da&y Sheets"; waitsFor() looks only at the part before the first slash.
    const char* menu;
    const char* caption;
    // Key sequence text; an empty string means the command has no shortcut.
    const char* shortcut;
    // Permission item handed to ShellSession::checkPermission; any negative value makes allowed()
    // skip the check.
    int permission;
    // Built or Later, from the constants below.
    bool available;
    bool separatorBefore;
};

// Readable names for the available and separatorBefore columns of Rows.
constexpr bool Built = true;
constexpr bool Later = false;
constexpr bool Sep = true;

// The menus in order, each command with its permission item. Commands whose windows come with
// later versions are listed (disabled) so the menus keep their shape.
const Row Rows[] = {
    // File
    {"OpenPractice", "File", "&Open Practice...", "", 0, Built, false},
    {"NewPractice", "File", "&New Practice...", "", 1, Built, false},
    {"ConvertData", "File", "&Convert Data...", "", 2, Built, false},
    {"BackupData", "File", "&Backup Data...", "", 3, Later, Sep},
    {"TaskScheduler", "File", "T&ask Scheduler..", "", -1, Later, false},
    {"ViewBackupDisks", "File", "&View Backup Disks...", "", 4, Later, false},
    {"RestoreData", "File", "&Restore Data...", "", 5, Later, false},
    {"BackupRootData", "File", "Backup Root Data...", "", 3, Later, false},
    {"RestoreRootData", "File", "Restore Root Data...", "", 5, Later, false},
    {"BackupReports", "File", "Backup/Restore Tollmark Reports", "", 3, Later, false},
    {"PracticeInformation", "File", "Practice &Information...", "", 7, Later, Sep},
    {"ProgramOptions", "File", "Program Op&tions...", "", 9, Built, false},
    {"SetProgramDate", "File", "Set Program &Date", "", 6, Built, false},
    {"LogInAsAnotherUser", "File", "&Log In As Another User...", "", -1, Built, Sep},
    {"GlobalLoginUser", "File", "Login as another Global Login User", "", -1, Later, false},
    {"UndoOverride", "File", "Undo Override", "Ctrl+Q", -1, Built, false},
    {"ChangeMyPassword", "File", "C&hange My Password...", "", -1, Later, false},
    {"SecuritySetup", "File", "&Security Setup...", "", 10, Later, false},
    {"LoginPasswordManagement", "File", "Lo&gin/Password Management...", "", 248, Later, false},
    {"Permissions", "File", "P&ermissions...", "", 140, Later, false},
    {"GlobalLoginManagement", "File", "Global Login Management", "", -1, Later, false},
    {"FileMaintenance", "File", "File &Maintenance...", "", 12, Later, Sep},
    {"Archive", "File", "Archive...", "", -1, Later, false},
    {"Exit", "File", "E&xit", "Alt+F4", -1, Built, Sep},
    // Edit
    {"Cut", "Edit", "Cu&t", "Ctrl+X", -1, Built, false},
    {"Copy", "Edit", "&Copy", "Ctrl+C", -1, Built, false},
    {"Paste", "Edit", "&Paste", "Ctrl+V", -1, Built, false},
    {"Delete", "Edit", "&Delete", "", -1, Built, false},
    // Activities
    {"EnterTransactions", "Activities", "Enter &Transactions", "", 14, Later, false},
    {"ClaimManagement", "Activities", "Claim &Management", "", -1, Later, false},
    {"StatementManagement", "Activities", "&Statement Management", "", -1, Later, false},
    {"EnterDeposits", "Activities", "Enter Deposits/Pa&yments", "", 216, Later, false},
    {"EnterEstimates", "Activities", "Ente&r Pretreatment Estimates", "", -1, Later, Sep},
    {"EstimateClaimManagement", "Activities", "&Pretreatment Claim Management", "", -1, Later, false},
    {"UnprocessedCharges", "Activities", "Unprocessed EMR &Charges", "", -1, Later, false},
    {"PatientQuickEntry", "Activities", "Patient &Quick Entry", "", 317, Later, false},
    {"QuickBalance", "Activities", "Quick &Balance", "F11", 38, Later, Sep},
    {"PatientLedger", "Activities", "Patient &Ledger", "F7", 37, Later, false},
    {"GuarantorLedger", "Activities", "Guarantor Le&dger", "", 37, Later, false},
    {"BillingCharges", "Activities", "Billing &Charges...", "", 39, Later, Sep},
    {"SmallBalanceWriteOff", "Activities", "Small Balance Write-o&ff", "", -1, Later, false},
    {"CollectionList", "Activities", "Coll&ection List", "", -1, Later, false},
    {"AddCollectionItem", "Activities", "Add Collection List &Item", "", 233, Later, false},
    {"WorkAdministrator", "Activities", "Launch &Work Administrator", "", -1, Later, Sep},
    {"AddNewTask", "Activities", "Add New Tas&k", "Shift+F8", 254, Later, false},
    {"AppointmentBook", "Activities", "&Appointment Book", "", 148, Later, false},
    {"OfficeMessenger", "Activities", "&Office Messenger...", "F12", -1, Later, false},
    {"EligibilityResults", "Activities/Eligibility &Verification", "View &Results", "F10", 268, Later, Sep},
    {"EligibilitySchedule", "Activities/Eligibility &Verification", "&Schedule...", "", 260, Later, false},
    {"ClaimsManager", "Activities/Claims Mana&ger", "Claims &Manager ...", "", 289, Later, false},
    {"ClaimsActivities", "Activities/Claims Mana&ger", "Claims &Activities Status ...", "", 285, Later, false},
    {"ClaimsTransmit", "Activities/Claims Mana&ger", "&Transmit ...", "", 290, Later, false},
    // Lists
    {"PatientList", "Lists", "&Patients/Guarantors and Cases", "", -1, Later, false},
    {"ProcedureCodes", "Lists", "Procedure/Payment/Adjustment &Codes", "", 54, Later, false},
    {"MultiLinkCodes", "Lists", "M&ultiLink Codes", "", 58, Later, false},
    {"DiagnosisCodes", "Lists", "&Diagnosis Codes", "", 62, Later, false},
    {"InsuranceCarriers", "Lists", "&Insurance Carriers", "", 66, Later, Sep},
    {"InsuranceClasses", "Lists", "Insurance Classes", "", -1, Later, false},
    {"EdiReceivers", "Lists", "EDI Receiver&s", "", 74, Later, false},
    {"Addresses", "Lists", "&Addresses", "", 70, Later, false},
    {"ReferringProviders", "Lists", "Re&ferring Providers", "", 78, Later, false},
    {"Providers", "Lists", "Pro&viders", "", 82, Later, false},
    {"ProviderClasses", "Lists", "&Class", "", -1, Later, false},
    {"BillingCodes", "Lists", "&Billing Codes", "", 86, Later, false},
    {"ContactList", "Lists", "C&ontact List", "", -1, Later, Sep},
    {"EligibilityList", "Lists", "&Eligibility List", "", -1, Later, false},
    {"PatientRecall", "Lists", "Pa&tient Recall", "", 51, Later, false},
    {"TreatmentPlans", "Lists", "Patient Treatment Pla&ns", "", -1, Later, false},
    {"EntryTemplates", "Lists", "Patient Entry Te&mplate", "", -1, Later, false},
    {"ClaimRejectionMessages", "Lists", "Claim Rejection Messages", "", 246, Later, false},
    {"PatientPaymentPlan", "Lists", "Patient Payment Plan", "", 242, Later, false},
    {"RevenueCodes", "Lists/UB0&4 Code Lists", "&Revenue Codes", "", 311, Later, false},
    {"DischargeStatus", "Lists/UB0&4 Code Lists", "&Patient Discharge Status", "", 307, Later, false},
    {"ConditionCodes", "Lists/UB0&4 Code Lists", "&Condition Codes", "", 295, Later, false},
    {"OccurrenceCodes", "Lists/UB0&4 Code Lists", "&Occurrence Codes", "", 299, Later, false},
    {"OccurrenceSpanCodes", "Lists/UB0&4 Code Lists", "Occurrence &Span Codes", "", 303, Later, false},
    {"ValueCodes", "Lists/UB0&4 Code Lists", "&Value Codes", "", 315, Later, false},
    // Reports
    {"PatientDaySheet", "Reports/Da&y Sheets", "&Patient Day Sheet", "", 88, Later, false},
    {"ProcedureDaySheet", "Reports/Da&y Sheets", "P&rocedure Day Sheet", "", 91, Later, false},
    {"PaymentDaySheet", "Reports/Da&y Sheets", "Pa&yment Day Sheet", "", 94, Later, false},
    {"AnalysisReports", "Reports", "Analysi&s Reports", "", 98, Later, false},
    {"UnappliedPaymentsReport", "Reports", "Unapplied Payments/Ad&justments", "", 225, Later, false},
    {"UnappliedDepositsReport", "Reports", "Unapplied &Deposits", "", 226, Later, false},
    {"ProductionReports", "Reports", "&Production Reports", "", 160, Later, false},
    {"ActivityReports", "Reports", "&Activity Reports", "", 155, Later, false},
    {"PatientAging", "Reports/Agin&g Reports", "Patient &Aging", "", 154, Later, false},
    {"PatientRemainderAging", "Reports/Agin&g Reports", "Patient Re&mainder Aging", "", 154, Later, false},
    {"PatientRemainderAgingDetail", "Reports/Agin&g Reports", "Patient Remainder Aging &Detail", "", 154, Later, false},
    {"PatientAgingApplied", "Reports/Agin&g Reports", "Patient A&ging Applied Payment", "", 154, Later, false},
    {"PrimaryInsuranceAging", "Reports/Agin&g Reports", "&Primary Insurance Aging", "", 214, Later, Sep},
    {"SecondaryInsuranceAging", "Reports/Agin&g Reports", "&Secondary Insurance Aging", "", 214, Later, false},
    {"TertiaryInsuranceAging", "Reports/Agin&g Reports", "&Tertiary Insurance Aging", "", 214, Later, false},
    {"PrimaryInsuranceAgingSummary", "Reports/Agin&g Reports", "Primary Insurance Aging S&ummary", "", 214, Later, Sep},
    {"SecondaryInsuranceAgingSummary", "Reports/Agin&g Reports", "Secondary Insurance Aging Summar&y", "", 214, Later, false},
    {"TertiaryInsuranceAgingSummary", "Reports/Agin&g Reports", "Tertiary Insurance Aging Summa&ry", "", 214, Later, false},
    {"CollectionReports", "Reports", "C&ollection Reports", "", 227, Later, false},
    {"AuditReports", "Reports/Aud&it Reports", "&Data Audit Report", "", 113, Later, false},
    {"LoginLogoutReport", "Reports/Aud&it Reports", "&Login/Logout Report", "", 249, Later, false},
    {"SecurityPermissionsReport", "Reports/Aud&it Reports", "&Security Permissions Report", "", 250, Later, false},
    {"PatientLedgerReport", "Reports", "Patient &Ledger", "", 112, Later, Sep},
    {"GuarantorQuickBalanceList", "Reports", "Guarantor &Quick Balance List", "", 212, Later, false},
    {"PatientStatements", "Reports", "Patie&nt  Statements...", "", 115, Later, false},
    {"StandardPatientLists", "Reports", "S&tandard Patient Lists", "", -1, Later, false},
    {"ElectronicStatements", "Reports", "Ele&ctronic Statements", "", -1, Later, false},
    {"ClaimsManagerReports", "Reports", "Claims Manag&er Reports", "", 291, Later, false},
    {"Superbills", "Reports", "S&uperbills...", "", -1, Later, Sep},
    {"BlankSuperbill", "Reports", "Blank Superbill", "", 324, Later, false},
    {"CustomReportList", "Reports", "Custo&m Report List...", "", 116, Later, Sep},
    {"LoadSavedReports", "Reports", "Load Sa&ved Reports...", "", 117, Later, false},
    {"DesignCustomReports", "Reports", "Design Custom Reports and &Bills...", "", 119, Later, false},
    // Tools
    {"Calculator", "Tools", "&Calculator", "", 120, Later, false},
    {"Terminal", "Tools", "Tollmark &Terminal...", "", 121, Later, false},
    {"AddCopyReports", "Tools", "&Add/Copy User Reports...", "", 123, Later, false},
    {"DesignPatientData", "Tools", "&Design Custom Patient Data...", "", 125, Later, Sep},
    {"DesignCaseData", "Tools", "D&esign Custom Case Data", "", 125, Later, false},
    {"CommunicationManager", "Tools", "Communication Manager", "", 270, Later, Sep},
    {"AdministrativeDashboard", "Tools", "Administrative Dashboard", "", 323, Later, false},
    {"CollectionLetterWizard", "Tools", "Collection &Letter Wizard", "", 252, Later, false},
    {"ElectronicRemittance", "Tools", "Electronic &Remittance", "", -1, Later, false},
    {"DirectModuleRemittance", "Tools", "Direct Mod&ule Remittance", "", -1, Later, false},
    {"CustomizeMenuBars", "Tools", "Cust&omize Menu Bars...", "", -1, Later, Sep},
    {"SystemInformation", "Tools", "System &Information...", "", 126, Later, false},
    {"ModemCheck", "Tools", "&Modem  Check...", "", 127, Later, false},
    {"UserInformation", "Tools", "User Info&rmation", "", 128, Later, false},
    {"PatientNotes", "Tools", "&Patient Notes", "", -1, Later, Sep},
    {"PatientNarrative", "Tools", "Patient &Narrative", "", -1, Later, false},
    // Window
    {"CloseAllWindows", "Window", "Cl&ose All Windows", "", -1, Built, false},
    {"MinimizeAll", "Window", "&Minimize All", "", -1, Built, false},
    {"TileHorizontally", "Window", "Tile &Horizontally", "", -1, Built, false},
    {"TileVertically", "Window", "Tile &Vertically", "", -1, Built, false},
    {"ShowSideBar", "Window", "&Show Side Bar", "Ctrl+S", -1, Built, Sep},
    {"ClearWindowPositions", "Window", "Clear Windows &Positions", "", 130, Built, Sep},
    {"ClearMessageBoxSelections", "Window", "Clear Message Box Se&lections", "", 287, Built, false},
    // Services
    {"ClaimsManagerEnrollment", "Services", "Claims &Manager", "", 286, Later, false},
    {"EligibilityEnrollment", "Services", "Eligibility &Verification", "", 269, Later, false},
    {"ElectronicPrescribing", "Services", "&Electronic Prescribing...", "", -1, Later, false},
    {"CheckForUpdates", "Services", "Check for &Updates...", "", 210, Later, Sep},
    // Help
    {"HelpContents", "Help", "&Contents", "F1", 131, Built, false},
    {"GettingStarted", "Help", "&Getting Started", "", 133, Built, false},
    {"ShowShortcutKeys", "Help", "Show Shortcut &Keys", "", 137, Built, Sep},
    {"ShowHints", "Help", "&Show Hints", "", 136, Built, false},
    {"About", "Help", "&About Tollmark...", "", -1, Built, Sep},
};

// Converts each Row in table order, so commands within a menu keep the order of Rows; the strings
// are plain ASCII, so fromLatin1 keeps them unchanged.
QList<MenuCommand> buildCommands()
{
    QList<MenuCommand> list;
    for (const Row& r : Rows)
        list.append({QString::fromLatin1(r.id), QString::fromLatin1(r.menu), QString::fromLatin1(r.caption),
                     QString::fromLatin1(r.shortcut), r.permission, r.available, r.separatorBefore});
    // A second pass fills the hint for the one command that has one, SetProgramDate, from
    // MainCommands::dateHint().
    for (MenuCommand& c : list)
        if (c.id == u"SetProgramDate")
            c.hint = MainCommands::dateHint();
    return list;
}

} // namespace

// Holds references only; session, ui and windows must outlive this object.
MainCommands::MainCommands(ShellSession& session, ShellUi& ui, OpenWindowsGuard& windows)
    : m_session(session), m_ui(ui), m_windows(windows)
{
}

// Built on the first call, with C++ guaranteeing a single initialization, and never changed
// afterwards, so references and pointers into it stay valid for the program's life; find() depends
// on that.
const QList<MenuCommand>& MainCommands::commands()
{
    static const QList<MenuCommand> list = buildCommands();
    return list;
}

// Returns a pointer into commands(), or nullptr for an unknown id.
const MenuCommand* MainCommands::find(const QString& id)
{
    // Built lazily from the already-built commands() list; if two Rows shared an id, the later one
    // would win because QHash::insert replaces.
    static const QHash<QString, const MenuCommand*> byId = [] {
        QHash<QString, const MenuCommand*> map;
        for (const MenuCommand& c : commands())
            map.insert(c.id, &c);
        return map;
    }();
    return byId.value(id, nullptr);
}

// Top-level menu names in display order; they match the first slash section of every menu value in
// Rows.
const QStringList& MainCommands::menus()
{
    static const QStringList list = {QStringLiteral("File"),  QStringLiteral("Edit"),   QStringLiteral("Activities"),
                                     QStringLiteral("Lists"), QStringLiteral("Reports"), QStringLiteral("Tools"),
                                     QStringLiteral("Window"), QStringLiteral("Services"), QStringLiteral("Help")};
    return list;
}

// Command ids in toolbar order; each empty QString sits between groups of ids as a separator slot.
const QStringList& MainCommands::toolBar()
{
    static const QStringList list = {
        QStringLiteral("EnterTransactions"), QStringLiteral("ClaimManagement"), QStringLiteral("StatementManagement"),
        QStringLiteral("CollectionList"),    QStringLiteral("AddCollectionItem"), QStringLiteral("AppointmentBook"),
        QStringLiteral("EligibilityResults"), QString(),
        QStringLiteral("PatientQuickEntry"), QStringLiteral("PatientList"),     QStringLiteral("InsuranceCarriers"),
        QStringLiteral("ProcedureCodes"),    QStringLiteral("DiagnosisCodes"),  QStringLiteral("Providers"),
        QStringLiteral("ReferringProviders"), QStringLiteral("Addresses"),      QString(),
        QStringLiteral("PatientRecall"),     QStringLiteral("CustomReportList"), QString(),
        QStringLiteral("PatientLedger"),     QStringLiteral("QuickBalance"),    QStringLiteral("EnterDeposits"), QString(),
        QStringLiteral("EnterEstimates"),    QStringLiteral("EstimateClaimManagement"), QString(),
        QStringLiteral("ShowHints"),         QStringLiteral("HelpContents"),    QString(),
        QStringLiteral("AnalysisReports"),   QStringLiteral("WorkAdministrator"), QStringLiteral("Exit"),
    };
    return list;
}

// Names what a not-yet-built command waits for: first an explicit id-to-text table, then a
// fallback on the top-level menu, else "a later version". PatientAging is not in the table, and
// its menu "Reports/Agin&g Reports" has first section "Reports", so it gets "the reports module";
// Calculator in Tools gets "the program's tools".
QString MainCommands::waitsFor(const MenuCommand& command)
{
    static const QHash<QString, QString> parts = [] {
        QHash<QString, QString> h;
        // Maps every listed id to the same text; an id listed under two parts would keep the later
        // text, since insert replaces.
        const auto put = [&](const QString& part, std::initializer_list<const char*> ids) {
            for (const char* id : ids)
                h.insert(QString::fromLatin1(id), part);
        };
        put(QStringLiteral("the claims module"),
            {"ClaimManagement", "EnterEstimates", "EstimateClaimManagement", "ClaimsManager", "ClaimsActivities",
             "ClaimsTransmit", "ClaimRejectionMessages", "ClaimsManagerReports", "ClaimsManagerEnrollment"});
        put(QStringLiteral("the deposits and payment application module"),
            {"EnterDeposits", "ElectronicRemittance", "DirectModuleRemittance"});
        put(QStringLiteral("the statements module"), {"StatementManagement", "PatientStatements", "ElectronicStatements"});
        put(QStringLiteral("the collections module"),
            {"BillingCharges", "SmallBalanceWriteOff", "CollectionList", "AddCollectionItem", "CollectionReports",
             "CollectionLetterWizard", "PatientPaymentPlan"});
        put(QStringLiteral("the administration windows"),
            {"BackupData", "RestoreData", "ViewBackupDisks", "BackupRootData", "RestoreRootData", "BackupReports",
             "PracticeInformation", "ChangeMyPassword", "SecuritySetup", "LoginPasswordManagement", "Permissions",
             "GlobalLoginUser", "GlobalLoginManagement", "FileMaintenance", "Archive", "TaskScheduler"});
        put(QStringLiteral("the scheduling and office tools"),
            {"AppointmentBook", "OfficeMessenger", "WorkAdministrator", "AddNewTask", "PatientRecall", "ContactList",
             "PatientNotes", "PatientNarrative", "CommunicationManager"});
        put(QStringLiteral("the online services"),
            {"EligibilityResults", "EligibilitySchedule", "EligibilityList", "EligibilityEnrollment",
             "ElectronicPrescribing", "CheckForUpdates", "UnprocessedCharges"});
        // QuickBalance, PatientLedger and GuarantorLedger sit in Activities and
        // AdministrativeDashboard in Tools, so they need explicit entries to get the reports
        // module text.
        put(QStringLiteral("the reports module"), {"QuickBalance", "PatientLedger", "GuarantorLedger", "AdministrativeDashboard"});
        return h;
    }();
    // Explicit entries win over the menu fallback; ClaimRejectionMessages is in Lists, yet it
    // reports the claims module.
    if (const auto it = parts.find(command.id); it != parts.end())
        return *it;
    // section(u'/', 0, 0) keeps only the text before the first slash, so submenu paths fall back
    // like their top menu; no first section in Rows contains an ampersand, so the plain
    // comparisons below match.
    const QString menu = command.menu.section(u'/', 0, 0);
    if (menu == u"Reports")
        return QStringLiteral("the reports module");
    if (menu == u"Lists")
        return QStringLiteral("the code list windows");
    if (menu == u"Tools")
        return QStringLiteral("the program's tools");
    // Reached for ids outside the table in File, Edit, Activities, Window, Services or Help, such
    // as EnterTransactions.
    return QStringLiteral("a later version");
}

// For ClaimManagement this yields the base tip followed by " It waits for the claims module."
QString MainCommands::notAvailableTipFor(const MenuCommand& command)
{
    return notAvailableTip() + QStringLiteral(" It waits for ") + waitsFor(command) + u'.';
}

// Command ids in side bar order, with empty QStrings between the groups, as in toolBar().
const QStringList& MainCommands::sideBar()
{
    static const QStringList list = {
        QStringLiteral("EnterTransactions"), QStringLiteral("ClaimManagement"), QStringLiteral("StatementManagement"),
        QStringLiteral("EnterDeposits"),     QString(),
        QStringLiteral("PatientList"),       QStringLiteral("PatientLedger"),   QStringLiteral("QuickBalance"), QString(),
        QStringLiteral("PatientAging"),      QStringLiteral("CollectionList"),  QString(),
        QStringLiteral("OpenPractice"),      QStringLiteral("ProgramOptions"),  QStringLiteral("SetProgramDate"),
    };
    return list;
}

// Unknown ids and commands with a negative permission are always allowed; otherwise the session
// decides from the permission item. OpenPractice has item 0, which is not negative, so it is
// checked; Exit has -1 and passes without asking the session.
bool MainCommands::allowed(const QString& id)
{
    const MenuCommand* c = find(id);
    if (!c || c->permission < 0)
        return true;
    return m_session.checkPermission(c->permission);
}

// Refuses with a single error box if transactions are unsaved, if any window is open, or if
// closing all windows fails, checked in that order, so unsaved work always gets its own message.
// closeAll() is reached only when openWindowCount() is zero.
bool MainCommands::mayChangePractice()
{
    if (m_windows.transactionsUnsaved()) {
        m_session.boxes().error(unsavedForPracticeMessage());
        return false;
    }
    if (m_windows.openWindowCount() > 0) {
        m_session.boxes().error(openWindowsMessage());
        return false;
    }
    if (!m_windows.closeAll()) {
        m_session.boxes().error(closeFailedMessage());
        return false;
    }
    return true;
}

// Permission is checked before the window checks, so a user without the right never sees the
// unsaved-work message. When runOpenPractice returns false the session is left untouched.
bool MainCommands::openPractice()
{
    if (!allowed(QStringLiteral("OpenPractice")) || !mayChangePractice())
        return false;
    OpenPractice dialog(m_session);
    if (!m_ui.runOpenPractice(dialog))
        return false;
    // Only OpenResult::Opened counts as success; every other result returns false.
    return m_session.openPractice(dialog.chosenPath(), true, m_ui) == ShellSession::OpenResult::Opened;
}

// The same gates as openPractice; the new practice's folder is then opened the same way as a
// chosen one.
bool MainCommands::newPractice()
{
    if (!allowed(QStringLiteral("NewPractice")) || !mayChangePractice())
        return false;
    NewPractice dialog(m_session);
    if (!m_ui.runNewPractice(dialog))
        return false;
    return m_session.openPractice(dialog.folder(), true, m_ui) == ShellSession::OpenResult::Opened;
}

// Unlike the practice commands, only unsaved transactions block conversion, and they are checked
// before permission; open windows do not block it.
bool MainCommands::convertData()
{
    if (m_windows.transactionsUnsaved()) {
        m_session.boxes().error(DataConversion::refusedMessage());
        return false;
    }
    if (!allowed(QStringLiteral("ConvertData")))
        return false;
    DataConversion conversion(m_session.environment().programFolder, m_session.boxes());
    // Succeeds only if the dialog ran and the conversion reports that it started.
    return m_ui.runConversion(conversion) && conversion.started();
}

// There is no permission check here, and unsaved transactions block the login.
bool MainCommands::logInAsAnotherUser()
{
    if (m_windows.transactionsUnsaved()) {
        m_session.boxes().error(unsavedForLoginMessage());
        return false;
    }
    const bool loggedIn = m_session.login(m_ui);
    // A login that succeeds on a practice without users still returns false, after an information
    // box.
    if (loggedIn && !m_session.practiceHasUsers()) {
        m_session.boxes().inform(noUsersMessage());
        return false;
    }
    return loggedIn;
}

// An invalid date, such as a default-constructed QDate, is ignored and the program date stays as
// it was.
void MainCommands::setProgramDate(const QDate& date)
{
    if (date.isValid())
        m_session.setProgramDate(date);
}

bool MainCommands::clearWindowPositions()
{
    if (!allowed(QStringLiteral("ClearWindowPositions")))
        return false;
    // The clear comes before sync() so that the sync includes the cleared positions.
    m_session.settings().clearWindowPositions();
    m_session.settings().sync();
    return true;
}

bool MainCommands::clearMessageBoxSelections()
{
    if (!allowed(QStringLiteral("ClearMessageBoxSelections")))
        return false;
    m_session.boxes().clearSelections();
    return true;
}

// Does nothing without a security session or when override mode is off, so close() can call it
// unconditionally.
void MainCommands::undoOverride()
{
    if (SecuritySession* security = m_session.security(); security && security->overrideMode())
        security->leaveOverride();
}

// closingAlready skips only the backup reminder, not the cleanup. The reminder runs only with an
// open practice and the "Remind to Backup on Close" option set; BackupReminder::decide gets the
// question and the backup as callbacks, and a false result from it cancels closing with the
// session untouched. Otherwise any override is left before the session shuts down.
bool MainCommands::close(bool closingAlready)
{
    if (!closingAlready && m_session.hasPractice()
        && m_session.options().flag(QStringLiteral("Remind to Backup on Close"))) {
        const bool goOn = BackupReminder::decide([this] { return m_ui.askBackupReminder(); },
                                                 [this] { return m_session.runBackup(); });
        if (!goOn)
            return false;
    }
    undoOverride();
    m_session.shutdown();
    return true;
}

// Empty without a practice; otherwise it holds up to two ids in fixed order, PatientList before
// EnterTransactions, each controlled by its own option flag.
QStringList MainCommands::startupWindows()
{
    QStringList ids;
    if (!m_session.hasPractice())
        return ids;
    if (m_session.options().flag(QStringLiteral("Show Patient List Window")))
        ids << QStringLiteral("PatientList");
    if (m_session.options().flag(QStringLiteral("Show Transaction Window")))
        ids << QStringLiteral("EnterTransactions");
    return ids;
}
