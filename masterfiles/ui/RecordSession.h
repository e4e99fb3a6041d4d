#pragma once

#include "PermissionCheck.h"
#include "SecuritySession.h"
#include "ShellSession.h"

// The permission checks of the patient and case logic, answered by the program's session: refusals
// are shown there (with the chance to override), and a practice without users allows everything.
class ShellPermissionCheck final : public PermissionCheck
{
public:
    explicit ShellPermissionCheck(ShellSession& session) : m_session(session) {}
    bool checkPermission(int item) override { return m_session.checkPermission(item); }
    QString userCode() const override
    {
        SecuritySession* security = m_session.security();
        return security ? security->userCode() : QString();
    }

private:
    ShellSession& m_session;
};

// Item numbers of the permission table used by the record windows besides the editors' own.
namespace PermissionItems {
inline constexpr int SaveAsDefault = 47;
} // namespace PermissionItems

// "Use Enter to move between fields" of the practice's options.
bool enterMovesToNextField(ShellSession& session);
