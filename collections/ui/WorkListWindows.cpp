/*
 * Registers the two collection list entries of the workspace; each yields no window and does
 * nothing when the session has no practice open.
 */
#include "WorkListWindows.h"

#include "ShellSession.h"
#include "TMainForm.h"
#include "TformWorkList.h"
#include "WorkListDialogs.h"
#include "WorkspaceWindows.h"

void registerWorkListWindows()
{
    WorkspaceWindows::add(QStringLiteral("CollectionList"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        auto* window = new TformWorkList(context.session);
        TMainForm* main = &context.main;
        // The list opens further windows and runs commands through the main form captured here.
        window->openWindow = [main](QWidget* w) { main->addWindow(w); };
        window->runCommand = [main](const QString& id) { main->runCommand(id); };
        return window;
    });
    // A new item without the list: the tickler dialog on its own.
    WorkspaceWindows::add(QStringLiteral("AddCollectionItem"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        TformTickler dialog(context.session, 0, &context.main);
        dialog.exec();
        // The dialog has already run modally, so no window is handed back to be added.
        return nullptr;
    });
}
