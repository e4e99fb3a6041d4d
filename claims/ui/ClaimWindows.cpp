/*
 * Registers two workspace window factories and one chart command. Both windows are TformClaimList
 * and differ only in mode, claims or estimates. The chart command prints the claims of the chart
 * it is given.
 */
#include "ClaimWindows.h"

#include "ShellSession.h"
#include "TformClaimList.h"
#include "TformClaimPrint.h"
#include "WorkspaceWindows.h"

void registerClaimWindows()
{
    WorkspaceWindows::add(QStringLiteral("ClaimManagement"), [](WorkspaceContext& context) -> QWidget* {
        return new TformClaimList(context.session, ClaimCreation::Mode::Claims);
    });
    WorkspaceWindows::add(QStringLiteral("EstimateClaimManagement"), [](WorkspaceContext& context) -> QWidget* {
        return new TformClaimList(context.session, ClaimCreation::Mode::Estimates);
    });
    WorkspaceWindows::chartCommands().printClaims = [](WorkspaceContext& context, QWidget* parent, const QString& chart) {
        printClaimsForChart(context.session, parent, chart);
    };
}
