#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SecuritySession;

// What the user window holds for one user. Secrets are never read back: an existing user's
// password, answer and service passwords show empty and are kept unless the window changes them.
struct UserEntry {
    QString originalCode;          // empty for a new user
    QString code;
    QString name;
    int accessLevel = 5;
    QDate expireDate;
    bool inactive = false;
    QString groupId;

    bool passwordChanged = false;  // always true for a new user
    QString password;
    QString passwordConfirmation;

    QString question;
    bool answerChanged = false;
    QString answer;
    QString answerConfirmation;

    QString ePrescribingUsername;
    bool ePrescribingPasswordChanged = false;
    QString ePrescribingPassword;
    QString ePrescribingConfirmation;

    QString cmUsername;
    bool cmPasswordChanged = false;
    QString cmPassword;
    bool cmEnable = false;

    QStringList groupIds;          // the ticked groups

    bool isNew() const { return originalCode.isEmpty(); }
};

// The user window's logic: loading and saving one user with its password history and group
// memberships. Every check shows its message and changes nothing; a save writes everything in one
// transaction.
class UserEditor
{
public:
    explicit UserEditor(SecuritySession& session);

    // Editing users needs the security "Edit" permission (item 11); asks with the warning.
    bool mayEdit();

    UserEntry newUser() const;
    std::optional<UserEntry> load(const QString& code);
    bool save(UserEntry& entry);

    // The service's own rule for its password: empty (not used), or 6 to 12 characters without
    // blanks, holding letters and digits.
    static bool validEPrescribingPassword(const QString& password);
    static bool isReservedName(const QString& code);

    static const QString BlankName;
    static const QString NameExists;
    static const QString ReservedName;
    static const QString PasswordMismatch;
    static const QString AnswerMismatch;
    static const QString EPrescribingInvalid;
    static const QString EPrescribingMismatch;
    static const QString BadAccessLevel;

private:
    bool check(UserEntry& entry);

    SecuritySession& m_session;
};
