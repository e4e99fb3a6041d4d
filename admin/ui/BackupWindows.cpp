/*
 * Registers the backup and restore windows under the keys "BackupData" and "RestoreData"; each
 * factory builds its dialog over the main window and runs it to its end.
 */
#include "BackupWindows.h"

#include "ShellSession.h"
#include "QtShellUi.h"
#include "TMainForm.h"
#include "TformBackupData.h"
#include "TformRestoreData.h"
#include "WorkspaceWindows.h"

void registerBackupWindows()
{
    // Both windows are modal and leave nothing in the workspace.
    WorkspaceWindows::add(QStringLiteral("BackupData"), [](WorkspaceContext& context) -> QWidget* {
        // Without an open practice there is nothing to back up, so no window is shown.
        if (context.session.hasPractice()) {
            TformBackupData window(context.session, context.session.practiceFolder(), &context.main);
            window.exec();
        }
        return nullptr;
    });
    WorkspaceWindows::add(QStringLiteral("RestoreData"), [](WorkspaceContext& context) -> QWidget* {
        TformRestoreData window(context.session, context.ui, &context.main, &context.main);
        window.exec();
        return nullptr;
    });
}
