#include "ReportWindows.h"

#include "DataError.h"
#include "MessageBoxes.h"
#include "PatientLedgerReport.h"
#include "PracticeOptions.h"
#include "SecuritySession.h"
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

// The shell's session as the Session that report logic takes.
class WorkspaceSession final : public Session
{
public:
    explicit WorkspaceSession(ShellSession& shell) : m_shell(shell) {}
    Connection& connection() override { return m_shell.practice(); }
    MessageBoxes& boxes() override { return m_shell.boxes(); }
    const Clock& clock() const override { return m_shell.clock(); }
    Settings& settings() override { return m_shell.settings(); }
    QString userCode() const override
    {
        const SecuritySession* security = m_shell.security();
        return security ? security->userCode() : QString();
    }
    QDate programDate() const override { return m_shell.programDate(); }
    bool allowed(int item) override { return m_shell.checkPermission(item); }
    const PracticeOptions& options() override
    {
        if (!m_options)
            m_options = PracticeOptions::read(m_shell.practice());
        return *m_options;
    }
    void reloadOptions() override { m_options.reset(); }

private:
    ShellSession& m_shell;
    std::optional<PracticeOptions> m_options;
};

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
    WorkspaceSession session(context.session);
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
