#pragma once

#include <QDate>
#include <QString>
#include <optional>

class Connection;

// One user row of KVSEC as the security logic reads it.
struct SecurityUser {
    QString code;
    QString name;
    QString passwordHash;        // of the exact password
    QString passwordUpperHash;   // of the ASCII-upper-cased password
    QString accessLevelText;
    QDate expireDate;
    bool inactive = false;
    QString question;
    QString answerHash;          // of the upper-cased, trimmed answer
    QString groupId;
    QString ePrescribingUsername;
    QString ePrescribingPasswordSealed;
    QString cmUsername;
    QString cmPasswordSealed;
    bool cmEnable = false;

    // "1" to "5"; anything else counts as 5, the least trusted level, never as "no security".
    int accessLevel() const;
    // Inactive, or past its expiry date (a login on the expiry day itself is still good).
    bool expiredOn(const QDate& today) const;

    // The user whose code equals `code` in upper case, through the primary index.
    static std::optional<SecurityUser> findUpper(Connection& c, const QString& code);
};
