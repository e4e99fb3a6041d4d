#pragma once

#include <QString>

class SecuritySession;

// Item numbers of the permission table that guard the patient and case windows.
namespace PermissionItems {
inline constexpr int NewPatient = 40;
inline constexpr int EditPatient = 41;
inline constexpr int NewCase = 43;
inline constexpr int EditCase = 44;
inline constexpr int CopyCase = 45;
inline constexpr int DeleteCase = 46;
} // namespace PermissionItems

// What the patient and case logic needs of the security session: the permission check that every
// guarded command makes before it acts, and who is logged in. Tests plug in their own answers.
class PermissionCheck
{
public:
    virtual ~PermissionCheck() = default;
    // A refusal has already been shown to the user (with the chance to override) when this answers false.
    virtual bool checkPermission(int item) = 0;
    // The logged-in user's code, stamped into new records; empty with security off.
    virtual QString userCode() const = 0;
};

// The desktop program's session behind the interface.
class SessionPermissionCheck final : public PermissionCheck
{
public:
    explicit SessionPermissionCheck(SecuritySession& session) : m_session(session) {}
    bool checkPermission(int item) override;
    QString userCode() const override;

private:
    SecuritySession& m_session;
};
