/*
 * Registers the workspace commands that open report windows. Catalogue reports go through a
 * criteria dialog, and the patient and guarantor ledgers go through a chart dialog; each ends in a
 * TformReportPreview that is handed back to the workspace. A nullptr means no window opens: no
 * practice is open, the user cancelled, or reading failed. A DataError is caught here and shown as
 * an error box. For each ledger, the chart last used is kept in settings under that ledger's
 * dialog key.
 */
#include "ReportWindows.h"

#include "DataError.h"
#include "GuarantorLedgerReport.h"
#include "MessageBoxes.h"
#include "PatientLedgerReport.h"
#include "ReportCatalog.h"
#include "Session.h"
#include "Settings.h"
#include "ShellSession.h"
#include "TFormTransactionEntry.h"
#include "TformLedgerChart.h"
#include "TformReportCriteria.h"
#include "TformDashboard.h"
#include "TformReceiptLines.h"
#include "TformReportPreview.h"
#include "TMainForm.h"
#include "WorkspaceWindows.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Picks one of the two ledger reports; both share the chart dialog and the patient lookup.
enum class Ledger { Patient, Guarantor };

QString ledgerTitle(Ledger ledger)
{
    return ledger == Ledger::Patient ? PatientLedgerReport::title() : GuarantorLedgerReport::title();
}

// The chart offered: the one open in the active transaction entry window, else the last one asked.
QString offeredChart(WorkspaceContext& context, Settings& settings, Ledger ledger)
{
    // The chart text is trimmed, so a box holding only spaces falls through to the saved setting.
    if (QMdiSubWindow* active = context.main.workspace()->activeSubWindow())
        if (auto* entry = qobject_cast<TFormTransactionEntry*>(active->widget()))
            if (const QString chart = entry->chartEdit()->text().trimmed(); !chart.isEmpty())
                return chart;
    return settings.readString(Settings::dialogKey(ledgerTitle(ledger)), QStringLiteral("Chart Number"));
}

// Answers the preview, or nullptr when no practice is open, the dialog is cancelled or left blank,
// or a read fails.
QWidget* openLedger(WorkspaceContext& context, Ledger ledger)
{
    if (!context.session.hasPractice())
        return nullptr;
    Session& session = context.session;
    Settings& settings = session.settings();
    const QString key = Settings::dialogKey(ledgerTitle(ledger));
    TformLedgerChart dialog(session, offeredChart(context, settings, ledger), &context.main);
    dialog.setWindowTitle(ledgerTitle(ledger));
    try {
        // After each failed lookup or failed guarantor check the dialog is shown again, so the
        // user can correct the chart without reissuing the command. Only a cancel or a blank chart
        // leaves without a window.
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.chart().isEmpty())
                return nullptr;
            const auto patient = PatientLedgerReport::findPatient(session.connection(), dialog.chart());
            if (!patient) {
                session.boxes().error(PatientLedgerReport::notFoundMessage(dialog.chart()));
                continue;
            }
            // The check uses the chart as the lookup stored it, not the typed text.
            if (ledger == Ledger::Guarantor && !PatientLedgerReport::isGuarantor(session.connection(), patient->chart)) {
                session.boxes().error(GuarantorLedgerReport::notGuarantorMessage());
                continue;
            }
            // Saved only after every check has passed, so the next offer is a chart that was
            // found.
            settings.writeString(key, QStringLiteral("Chart Number"), patient->chart);
            Report::Document document = ledger == Ledger::Patient
                                            ? PatientLedgerReport(session, patient->chart).document()
                                            : GuarantorLedgerReport(session, patient->chart).document();
            auto* preview = new TformReportPreview(std::move(document), session.boxes(), settings);
            // Both ledger previews are the same class; only the object name tells them apart.
            preview->setObjectName(ledger == Ledger::Patient ? QStringLiteral("TformPatientLedger")
                                                             : QStringLiteral("TformGuarantorLedger"));
            return preview;
        }
    } catch (const DataError& e) {
        session.boxes().error(e.text());
        return nullptr;
    }
}

// A report of the catalogue: its criteria, then the preview with print, PDF and CSV.
QWidget* openCatalogReport(WorkspaceContext& context, const QString& name)
{
    if (!context.session.hasPractice())
        return nullptr;
    Session& session = context.session;
    // A name the catalogue does not know opens no window and shows no message.
    const auto entry = ReportCatalog::find(name);
    if (!entry)
        return nullptr;
    TformReportCriteria dialog(session, *entry, &context.main);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Only the build is guarded, so a DataError while reading the report's data is shown and no
    // window opens.
    try {
        auto* preview = new TformReportPreview(ReportCatalog::build(session, *entry, dialog.request()), session.boxes(),
                                               session.settings());
        preview->setObjectName(QStringLiteral("TformReport"));
        return preview;
    } catch (const DataError& e) {
        session.boxes().error(e.text());
        return nullptr;
    }
}

} // namespace

// Each catalogue command captures its report name by value, so the lambda stays valid after this
// local table is gone.
void registerReportWindows()
{
    // The Reports menu's commands whose reports are built; the others stay disabled.
    const struct {
        const char* command;
        const char* report;
    } catalogue[] = {
        {"PatientAging", "Patient Aging"},
        {"PrimaryInsuranceAging", "Primary Insurance Aging"},
        {"SecondaryInsuranceAging", "Secondary Insurance Aging"},
        {"TertiaryInsuranceAging", "Tertiary Insurance Aging"},
        {"PatientDaySheet", "Patient Day Sheet"},
        {"ProcedureDaySheet", "Procedure Day Sheet"},
        {"PaymentDaySheet", "Payment Day Sheet"},
        {"AnalysisReports", "Practice Analysis"},
        {"PatientRemainderAging", "Patient Remainder Aging"},
        {"PatientRemainderAgingDetail", "Patient Remainder Aging Detail"},
        {"PatientAgingApplied", "Patient Aging Applied Payment"},
        {"PrimaryInsuranceAgingSummary", "Primary Insurance Aging Summary"},
        {"SecondaryInsuranceAgingSummary", "Secondary Insurance Aging Summary"},
        {"TertiaryInsuranceAgingSummary", "Tertiary Insurance Aging Summary"},
        {"UnappliedPaymentsReport", "Unapplied Payments/Adjustments"},
        {"UnappliedDepositsReport", "Unapplied Deposits"},
        {"GuarantorQuickBalanceList", "Guarantor Quick Balance List"},
        {"LoginLogoutReport", "Login/Logout Report"},
        {"SecurityPermissionsReport", "Security Permissions Report"},
        {"AuditReports", "Data Audit Report"},
    };
    for (const auto& c : catalogue)
        WorkspaceWindows::add(QString::fromLatin1(c.command), [report = QString::fromLatin1(c.report)](WorkspaceContext& context) {
            return openCatalogReport(context, report);
        });

    // The same opener is registered under two command names, so both menu entries open the patient
    // ledger.
    const auto patient = [](WorkspaceContext& context) { return openLedger(context, Ledger::Patient); };
    WorkspaceWindows::add(QStringLiteral("PatientLedger"), patient);
    WorkspaceWindows::add(QStringLiteral("PatientLedgerReport"), patient);
    WorkspaceWindows::add(QStringLiteral("GuarantorLedger"),
                          [](WorkspaceContext& context) { return openLedger(context, Ledger::Guarantor); });
    // The receipt and dashboard windows register here too, so one call at program start covers
    // every report window.
    registerReceiptWindows();
    registerDashboardWindow();
}
