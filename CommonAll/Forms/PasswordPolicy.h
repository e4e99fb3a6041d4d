#pragma once

#include "PasswordHasher.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class Clock;
class Connection;
class MessageBoxes;

// The practice's login and password rules (the one KVLPM row).
struct PasswordRules {
    int renewalInterval = 0;   // days a password may be used; 0 = never renewed
    int reusePeriod = 0;       // days before a former password may be used again; 0 = no limit
    int minCharacters = 0;     // 0 = no minimum
    int maxCharacters = 75;
    bool alphanumeric = false; // letters and digits both required
    int maxAttempts = 0;       // failed logins before the lockout; 0 = no lockout
    int disablePeriod = 0;     // minutes a locked-out login stays disabled

    bool operator==(const PasswordRules&) const = default;

    // The row, or the defaults when the table holds none.
    static PasswordRules load(Connection& c);
    // Writes the one row (adding it when missing).
    void save(Connection& c) const;
};

// The answer of a password validation.
struct PasswordVerdict {
    bool good = true;
    QString message;   // the message shown for a bad password
    QString logNote;   // the login log note of the rule that failed, when it has one of its own
    QString text() const { return good ? QStringLiteral("GOOD") : QStringLiteral("BAD"); }
};

// Password validation and reuse against the rules and the user's password history (KVPSW).
// History entries hold hashes, so a password is found in the history by verifying it against each
// entry's hash of the upper-cased password: a password that differs only in case counts as the same
// password, as it does at a normal login. Each entry is verified at most once per policy object.
class PasswordPolicy
{
public:
    PasswordPolicy(Connection& c, const Clock& clock, MessageBoxes& boxes);
    PasswordPolicy(Connection& c, const Clock& clock, MessageBoxes& boxes, PasswordRules rules);

    const PasswordRules& rules() const { return m_rules; }

    // Length, letters and digits, a former password ("Error 55"), and renewal of the current
    // password; the first failure is shown. `knownUpperHash`: a hash of the upper-cased password
    // that is known to match it (the stored one at a login), which spares verifying the current
    // history entry when it holds that same hash.
    PasswordVerdict validate(const QString& user, const QString& password, const QString& knownUpperHash = {});

    // False (with the message shown) when the password was used within the reuse period.
    bool checkReuse(const QString& user, const QString& password);

    // Stores the hashes as the user's password: KVSEC, and the one active KVPSW entry dated today.
    // Runs inside the caller's transaction when there is one.
    static void storePassword(Connection& c, const Clock& clock, const QString& user, const PasswordHashes& hashes);

    // Messages, as shown.
    static QString minimumMessage(int minimum);
    static QString maximumMessage(int maximum);
    static const QString AlphanumericMessage;
    static const QString NotActiveMessage;
    static const QString NotActiveLogNote;
    static const QString ExpiredMessage;
    static const QString ReuseMessage;

private:
    struct Entry {
        QString upperHash;
        QDate dateUsed;
        bool active = false;
    };
    const QList<Entry>& history(const QString& user);
    bool matches(const Entry& e, const QString& password, const QString& knownUpperHash = {});
    PasswordVerdict bad(const QString& message, const QString& logNote = {});

    Connection& m_c;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    PasswordRules m_rules;
    QString m_historyUser;
    QList<Entry> m_history;
    QString m_cachedPassword;
    QHash<QString, bool> m_verified;   // entry hash -> matches m_cachedPassword
};
