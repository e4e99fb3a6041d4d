/*
 * Registers the patient list as a workspace window and fills the shared record-editor hooks with
 * functions that open the patient or case dialog as an application-modal window. Each hook answers
 * an empty chart or 0 when the dialog could not open a record; otherwise it waits for the dialog
 * to close and answers what was saved.
 */
#include "MasterFileWindows.h"

#include "Session.h"
#include "TformCase.h"
#include "TformPatient.h"
#include "TformPatientList.h"
#include "ShellSession.h"
#include "WorkspaceWindows.h"

void registerRecordWindows()
{
    WorkspaceWindows::add(QStringLiteral("PatientList"), [](WorkspaceContext& context) -> QWidget* {
        return new TformPatientList(context.session);
    });

    WorkspaceWindows::RecordEditors& editors = WorkspaceWindows::recordEditors();
    editors.patient = [](WorkspaceContext& context, QWidget* parent, const QString& chart) -> QString {
        TformPatient window(context.session, parent);
        if (!(chart.trimmed().isEmpty() ? window.openNew() : window.openChart(chart)))
            return {};
        window.setWindowModality(Qt::ApplicationModal);
        window.exec();
        return window.savedChart();
    };
    editors.caseRecord = [](WorkspaceContext& context, QWidget* parent, const QString& chart, qint64 caseNumber) -> qint64 {
        TformCase window(context.session, parent);
        // A case number of zero or below starts a new case for the chart; otherwise the chart
        // argument is not used.
        if (!(caseNumber <= 0 ? window.openNew(chart) : window.openCase(caseNumber)))
            return 0;
        window.setWindowModality(Qt::ApplicationModal);
        window.exec();
        return window.savedCase();
    };
}
