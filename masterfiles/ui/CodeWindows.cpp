/*
 * Registers one window factory per code table; each factory builds a code list window over that
 * table for the context's session.
 */
#include "MasterFileWindows.h"

#include "CodeTables.h"
#include "ShellSession.h"
#include "TformCodeList.h"
#include "WorkspaceWindows.h"

void registerCodeWindows()
{
    for (const CodeTable& table : CodeTables::all()) {
        const CodeTable* t = &table;
        WorkspaceWindows::add(table.commandId, [t](WorkspaceContext& context) -> QWidget* {
            return new TformCodeList(context.session, *t);
        });
    }
}
