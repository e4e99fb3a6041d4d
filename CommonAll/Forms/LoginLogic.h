#pragma once

#include <QString>
#include <optional>

class PasswordPolicy;
class SecuritySession;
struct PasswordRules;
struct SecurityUser;

// The login window's logic: the login itself, the change-password panel and the forgotten-password
// question. Every refusal is shown, logged to KVLIO ("In", not successful, with its note) and
// leaves the window open with its fields kept.
class LoginLogic
{
public:
    enum class Mode {
        Normal,     // login names and passwords compared without regard to case
        Override,   // from the security warning: compared exactly; the first user is kept to return to
    };
    enum class Outcome {
        Success,
        Refused,
        ChangePassword,   // the password no longer meets the rules: open the change-password panel
    };

    explicit LoginLogic(SecuritySession& session, Mode mode = Mode::Normal);

    Mode mode() const { return m_mode; }

    // The window's OK.
    Outcome attempt(const QString& loginName, const QString& password);
    // Whether the last attempt found the login name (it chose between the two failure messages).
    bool loginNameFound() const { return m_nameFound; }

    // The change-password panel: old, new and confirmation.
    bool changePassword(const QString& loginName, const QString& oldPassword, const QString& newPassword,
                        const QString& confirmation);

    // The forgotten-password button: the user's security question, or nothing (with the message
    // shown) for an unknown user or one without a question.
    std::optional<QString> securityQuestion(const QString& loginName);
    // True when the answer is right; a wrong answer is shown and logged.
    bool checkAnswer(const QString& loginName, const QString& answer);
    // A user who answered the question sets a new password (the old one cannot be shown: only its
    // hash is kept).
    bool resetPassword(const QString& loginName, const QString& answer, const QString& newPassword,
                       const QString& confirmation);

    static const QString InvalidLoginName;
    static const QString InvalidPassword;
    static const QString LoginExpired;
    static const QString PolicyNote;
    static const QString AccountInactive;
    static const QString AccountInactiveNote;
    static const QString AccountDisabled;
    static const QString AccountDisabledNote;
    static const QString AlreadyLoggedIn;
    static const QString AlreadyLoggedInNote;
    static const QString SuccessNote;
    static const QString ConfirmationMismatch;
    static const QString PasswordChanged;
    static const QString NoSuchUser;
    static const QString NoQuestion;
    static const QString WrongAnswer;
    static const QString WrongAnswerNote;

private:
    std::optional<SecurityUser> findUser(const QString& loginName);
    bool passwordMatches(const SecurityUser& user, const QString& password) const;
    bool lockoutAllows(const QString& code, const PasswordRules& rules);
    void refuse(const QString& user, const QString& message, const QString& note);
    void log(const QString& user, const QString& note);
    // Rules, reuse and confirmation of a new password, then storing it.
    bool setNewPassword(const QString& code, PasswordPolicy& policy, const QString& newPassword,
                        const QString& confirmation);
    std::optional<SecurityUser> userWithQuestion(const QString& loginName);

    SecuritySession& m_session;
    Mode m_mode;
    bool m_nameFound = false;
};
