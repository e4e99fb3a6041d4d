/*
 * Registers the security commands in the workspace window registry. Each factory runs a modal
 * dialog and returns no widget, so nothing is added to the workspace. A command does anything only
 * when the session has a security session, and the dialogs open over the main window.
 */
#include "SecurityWindows.h"

#include "LoginLogic.h"
#include "LoginPasswordManagement.h"
#include "MessageBoxes.h"
#include "PermissionsEditor.h"
#include "SecuritySession.h"
#include "ShellSession.h"
#include "TMainForm.h"
#include "TformChangePassword.h"
#include "TformLoginPasswordManagement.h"
#include "TformPermissions.h"
#include "TformSecuritySetup.h"
#include "WorkspaceWindows.h"

namespace {

// The security windows are modal: each runs here and leaves nothing in the workspace.
void addModal(const QString& id, const std::function<void(WorkspaceContext&, SecuritySession&)>& run)
{
    WorkspaceWindows::add(id, [run](WorkspaceContext& context) -> QWidget* {
        // Without a security session the command does nothing.
        if (SecuritySession* security = context.session.security())
            run(context, *security);
        // A null widget tells openWindow that there is no workspace window to add, so it returns
        // null as well.
        return nullptr;
    });
}

} // namespace

void registerSecurityWindows()
{
    addModal(QStringLiteral("SecuritySetup"), [](WorkspaceContext& context, SecuritySession& security) {
        TformSecuritySetup window(security, &context.main);
        window.exec();
    });
    addModal(QStringLiteral("Permissions"), [](WorkspaceContext& context, SecuritySession& security) {
        PermissionsEditor logic(security);
        // If the logic cannot open, no window is shown. The same holds for login and password
        // management.
        if (!logic.open())
            return;
        TformPermissions window(logic, &context.main);
        window.exec();
    });
    addModal(QStringLiteral("LoginPasswordManagement"), [](WorkspaceContext& context, SecuritySession& security) {
        LoginPasswordManagement logic(security);
        if (!logic.open())
            return;
        TformLoginPasswordManagement window(logic, &context.main);
        window.exec();
    });
    addModal(QStringLiteral("ChangeMyPassword"), [](WorkspaceContext& context, SecuritySession& security) {
        // Changing a password needs a logged-in user. Otherwise the user gets a message and no
        // window opens.
        if (security.state() != SecuritySession::State::LoggedIn) {
            security.boxes().inform(TformChangePassword::noUserMessage());
            return;
        }
        LoginLogic logic(security);
        TformChangePassword window(logic, security.userCode(), &context.main);
        window.exec();
    });
}
