#include "ReportWindows.h"

#include "DataError.h"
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

const QString LedgerKey = QStringLiteral("Patient Ledger");

// The chart offered: the one open in the active transaction entry window, else the last one asked.
QString offeredChart(WorkspaceContext& context, Settings& settings)
{
    if (QMdiSubWindow* active = context.main.workspace()->activeSubWindow())
        if (auto* entry = qobject_cast<TFormTransactionEntry*>(active->widget()))
            if (const QString chart = entry->chartEdit()->text().trimmed(); !chart.isEmpty())
                return chart;
    return settings.readString(Settings::dialogKey(LedgerKey), QStringLiteral("Chart Number"));
}

QWidget* openPatientLedger(WorkspaceContext& context)
{
    if (!context.session.hasPractice())
        return nullptr;
    Session& session = context.session;
    Settings& settings = session.settings();
    const QString key = Settings::dialogKey(LedgerKey);
    TformLedgerChart dialog(session.connection(), offeredChart(context, settings), &context.main);
    try {
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.chart().isEmpty())
                return nullptr;
            const auto patient = PatientLedgerReport::findPatient(session.connection(), dialog.chart());
            if (!patient) {
                session.boxes().error(PatientLedgerReport::notFoundMessage(dialog.chart()));
                continue;
            }
            settings.writeString(key, QStringLiteral("Chart Number"), patient->chart);
            auto* preview = new TformReportPreview(PatientLedgerReport(session, patient->chart).document(),
                                                   session.boxes(), settings);
            preview->setObjectName(QStringLiteral("TformPatientLedger"));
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
    WorkspaceWindows::add(QStringLiteral("PatientLedger"), openPatientLedger);
    WorkspaceWindows::add(QStringLiteral("PatientLedgerReport"), openPatientLedger);
}
