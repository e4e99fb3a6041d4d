/*
 * Passes permission checks and the user code straight through to the wrapped security session.
 */
#include "PermissionCheck.h"

#include "SecuritySession.h"

bool SessionPermissionCheck::checkPermission(int item)
{
    return m_session.checkPermission(item, true);
}

QString SessionPermissionCheck::userCode() const
{
    return m_session.userCode();
}
