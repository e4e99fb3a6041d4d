#pragma once

#include "PasswordPolicy.h"

class SecuritySession;

// The login/password management window: the practice's password rules and lockout.
class LoginPasswordManagement
{
public:
    explicit LoginPasswordManagement(SecuritySession& session);

    // Needs "Full Access" of the window (item 248).
    bool open();
    PasswordRules load();
    // Checks the values in the window's order and saves them. A maximum of 0 is replaced by 75
    // (with a message) and the save goes on; every other failure refuses and saves nothing.
    bool save(PasswordRules& rules);
    // "Restore all defaults?": Yes puts the default rules in `rules` (not saved yet).
    bool restoreDefaults(PasswordRules& rules);

    static const QString MaxZero;
    static const QString MaxTooLarge;
    static const QString MinTooLarge;
    static const QString MinNotBelowMax;
    static const QString AlphanumericMinimum;
    static const QString RestoreQuestion;
    static const QString Negative;

private:
    SecuritySession& m_session;
};
