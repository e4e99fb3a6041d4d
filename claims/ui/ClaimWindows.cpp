#include "ClaimWindows.h"

#include "ShellSession.h"
#include "TformClaimList.h"
#include "WorkspaceWindows.h"

void registerClaimWindows()
{
    WorkspaceWindows::add(QStringLiteral("ClaimManagement"), [](WorkspaceContext& context) -> QWidget* {
        return new TformClaimList(context.session, ClaimCreation::Mode::Claims);
    });
    WorkspaceWindows::add(QStringLiteral("EstimateClaimManagement"), [](WorkspaceContext& context) -> QWidget* {
        return new TformClaimList(context.session, ClaimCreation::Mode::Estimates);
    });
}
