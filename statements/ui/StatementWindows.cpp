/*
 * Registers Statement Management with the workspace, each opening built as a statement list on the
 * context's session.
 */
#include "StatementWindows.h"

#include "ShellSession.h"
#include "TformStatementList.h"
#include "WorkspaceWindows.h"

void registerStatementWindows()
{
    WorkspaceWindows::add(QStringLiteral("StatementManagement"), [](WorkspaceContext& context) -> QWidget* {
        return new TformStatementList(context.session);
    });
}
