#pragma once

#include <QString>

#include <functional>

class QMdiSubWindow;
class QWidget;
class QtShellUi;
class ShellSession;
class TMainForm;

// What a window of the workspace gets from the main window: the session (practice connection,
// security, options, program date, settings, message boxes), the shell's Qt services and the main
// window itself (to open further workspace windows).
struct WorkspaceContext {
    ShellSession& session;
    QtShellUi& ui;
    TMainForm& main;
};

// The windows that other modules add to the main window. The program registers them at start
// (app/main.cpp); the main window then enables the command and, when it runs, makes the window
// after the command's permission check. The main window itself knows none of these modules.
namespace WorkspaceWindows {

// Makes the window of a command, or nullptr when it did not open (refused, cancelled; any message
// has been shown already). The main window puts the widget into its workspace, deletes it on
// close and, while one is open, brings it to the front instead of making another.
using Factory = std::function<QWidget*(WorkspaceContext&)>;
void add(const QString& commandId, Factory factory);
const Factory* find(const QString& commandId);

// The patient and case windows, for the windows that open them (transaction entry's F8 and F9,
// the patient list). Empty until the module that owns them registers them.
struct RecordEditors {
    // A new patient (chart empty) or an existing one, as a modal window over `parent`. Returns the
    // chart number that was saved, or an empty text when nothing was saved.
    std::function<QString(WorkspaceContext&, QWidget* parent, const QString& chart)> patient;
    // A new case (caseNumber 0) of `chart`, or an existing case, modal over `parent`. Returns the
    // saved case number, or 0 when nothing was saved.
    std::function<qint64(WorkspaceContext&, QWidget* parent, const QString& chart, qint64 caseNumber)> caseRecord;
};
RecordEditors& recordEditors();

// What other modules do for one chart on behalf of the windows that show it (transaction entry's
// "Pri&nt Claim"). Empty until the module that owns the work registers it.
struct ChartCommands {
    // Claims for the chart's unbilled charges, handed to claim output.
    std::function<void(WorkspaceContext&, QWidget* parent, const QString& chart)> printClaims;
};
ChartCommands& chartCommands();

} // namespace WorkspaceWindows
