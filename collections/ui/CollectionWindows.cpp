/*
 * Registers the two collection commands with the workspace. Each factory returns nothing while no
 * practice is open.
 */
#include "CollectionWindows.h"

#include "PermissionItems.h"
#include "ShellSession.h"
#include "TMainForm.h"
#include "TformBillChrg.h"
#include "TformSBWriteOff.h"
#include "WorkspaceWindows.h"

void registerCollectionWindows()
{
    // A modal dialog: it runs and closes, leaving nothing in the workspace.
    WorkspaceWindows::add(QStringLiteral("BillingCharges"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        TformBillChrg dialog(context.session, context.session.practiceFolder(), &context.main);
        dialog.exec();
        return nullptr;
    });
    // The write-off window stays open in the workspace. Its callback passes windows it opens
    // later, such as its report preview, to the main form.
    WorkspaceWindows::add(QStringLiteral("SmallBalanceWriteOff"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        TMainForm* main = &context.main;
        return new TformSBWriteOff(context.session, context.session.dataSetName(),
                                   [main](QWidget* w) { main->addWindow(w); });
    });
}
