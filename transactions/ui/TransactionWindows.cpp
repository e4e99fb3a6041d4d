/*
 * Builds the callbacks that the transaction entry and multilink windows use to reach the shell,
 * and registers factories for both windows. Each callback rebuilds a WorkspaceContext from the
 * session, UI and main-window pointers captured when it was made. Each factory returns no window
 * unless the session has a practice, and otherwise passes the new window an environment from
 * fromWorkspace.
 */
#include "TransactionWindows.h"

#include "EntryWindowEnv.h"
#include "ShellSession.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TformMultilink.h"
#include "WorkspaceWindows.h"

#include <QStatusBar>

EntryWindowEnv EntryWindowEnv::fromWorkspace(WorkspaceContext& context)
{
    ShellSession& session = context.session;
    EntryWindowEnv env{session};
    // The main window's context lives only while the factory runs: keep what it refers to.
    ShellSession* sessionPtr = &session;
    QtShellUi* ui = &context.ui;
    TMainForm* mainForm = &context.main;
    // The editors are registered at program start; without them F8 and F9 only say so.
    env.editPatient = [=](QWidget* parent, const QString& chart) {
        WorkspaceContext ctx{*sessionPtr, *ui, *mainForm};
        auto& editors = WorkspaceWindows::recordEditors();
        return editors.patient ? editors.patient(ctx, parent, chart) : QString();
    };
    env.editCase = [=](QWidget* parent, const QString& chart, qint64 caseNumber) -> qint64 {
        WorkspaceContext ctx{*sessionPtr, *ui, *mainForm};
        auto& editors = WorkspaceWindows::recordEditors();
        return editors.caseRecord ? editors.caseRecord(ctx, parent, chart, caseNumber) : 0;
    };
    // When no editor is registered, the callback is cleared to empty. Otherwise it would stay set
    // and return an empty chart or case zero.
    if (!WorkspaceWindows::recordEditors().patient)
        env.editPatient = nullptr;
    if (!WorkspaceWindows::recordEditors().caseRecord)
        env.editCase = nullptr;
    // printClaims is set only if a print command exists when the environment is built, but the
    // lambda looks the command up again each time it is called.
    if (WorkspaceWindows::chartCommands().printClaims)
        env.printClaims = [=](QWidget* parent, const QString& chart) {
            WorkspaceContext ctx{*sessionPtr, *ui, *mainForm};
            WorkspaceWindows::chartCommands().printClaims(ctx, parent, chart);
        };
    // Status text stays on the main window's status bar for 5000 ms.
    env.status = [mainForm](const QString& text) { mainForm->statusBar()->showMessage(text, 5000); };
    env.canOpen = [](const QString& id) { return WorkspaceWindows::find(id) != nullptr; };
    // An unknown id, or a factory that returns null, opens nothing. Otherwise the new window is
    // added to the main window.
    env.open = [=](const QString& id) {
        const WorkspaceWindows::Factory* factory = WorkspaceWindows::find(id);
        if (!factory)
            return;
        WorkspaceContext ctx{*sessionPtr, *ui, *mainForm};
        if (QWidget* window = (*factory)(ctx))
            mainForm->addWindow(window);
    };
    return env;
}

void registerTransactionWindows()
{
    // Without a practice, returning null means no window is created.
    WorkspaceWindows::add(QStringLiteral("EnterTransactions"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        return new TFormTransactionEntry(EntryWindowEnv::fromWorkspace(context));
    });
    WorkspaceWindows::add(QStringLiteral("MultiLinkCodes"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        return new TformMultiLinkList(EntryWindowEnv::fromWorkspace(context));
    });
}
