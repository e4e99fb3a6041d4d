#include "ReportWindows.h"

#include "DataError.h"
#include "GuarantorLedgerReport.h"
#include "MessageBoxes.h"
#include "PatientLedgerReport.h"
#include "Session.h"
#include "Settings.h"
#include "ShellSession.h"
#include "TFormTransactionEntry.h"
#include "TformLedgerChart.h"
#include "TformReportPreview.h"
#include "TMainForm.h"
#include "WorkspaceWindows.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

enum class Ledger { Patient, Guarantor };

QString ledgerTitle(Ledger ledger)
{
    return ledger == Ledger::Patient ? PatientLedgerReport::title() : GuarantorLedgerReport::title();
}

// The chart offered: the one open in the active transaction entry window, else the last one asked.
QString offeredChart(WorkspaceContext& context, Settings& settings, Ledger ledger)
{
    if (QMdiSubWindow* active = context.main.workspace()->activeSubWindow())
        if (auto* entry = qobject_cast<TFormTransactionEntry*>(active->widget()))
            if (const QString chart = entry->chartEdit()->text().trimmed(); !chart.isEmpty())
                return chart;
    return settings.readString(Settings::dialogKey(ledgerTitle(ledger)), QStringLiteral("Chart Number"));
}

QWidget* openLedger(WorkspaceContext& context, Ledger ledger)
{
    if (!context.session.hasPractice())
        return nullptr;
    Session& session = context.session;
    Settings& settings = session.settings();
    const QString key = Settings::dialogKey(ledgerTitle(ledger));
    TformLedgerChart dialog(session.connection(), offeredChart(context, settings, ledger), &context.main);
    dialog.setWindowTitle(ledgerTitle(ledger));
    try {
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.chart().isEmpty())
                return nullptr;
            const auto patient = PatientLedgerReport::findPatient(session.connection(), dialog.chart());
            if (!patient) {
                session.boxes().error(PatientLedgerReport::notFoundMessage(dialog.chart()));
                continue;
            }
            if (ledger == Ledger::Guarantor && !PatientLedgerReport::isGuarantor(session.connection(), patient->chart)) {
                session.boxes().error(GuarantorLedgerReport::notGuarantorMessage());
                continue;
            }
            settings.writeString(key, QStringLiteral("Chart Number"), patient->chart);
            Report::Document document = ledger == Ledger::Patient
                                            ? PatientLedgerReport(session, patient->chart).document()
                                            : GuarantorLedgerReport(session, patient->chart).document();
            auto* preview = new TformReportPreview(std::move(document), session.boxes(), settings);
            preview->setObjectName(ledger == Ledger::Patient ? QStringLiteral("TformPatientLedger")
                                                             : QStringLiteral("TformGuarantorLedger"));
            return preview;
        }
    } catch (const DataError& e) {
        session.boxes().error(e.text());
        return nullptr;
    }
}

} // namespace

void registerReportWindows()
{
    const auto patient = [](WorkspaceContext& context) { return openLedger(context, Ledger::Patient); };
    WorkspaceWindows::add(QStringLiteral("PatientLedger"), patient);
    WorkspaceWindows::add(QStringLiteral("PatientLedgerReport"), patient);
    WorkspaceWindows::add(QStringLiteral("GuarantorLedger"),
                          [](WorkspaceContext& context) { return openLedger(context, Ledger::Guarantor); });
}
