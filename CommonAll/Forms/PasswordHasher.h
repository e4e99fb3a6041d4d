#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

// ASCII letters to upper case, everything else unchanged: how logins compare names and passwords
// when case does not matter.
QString upperAscii(QStringView text);

// The two hashes kept for each password: one of the exact text (override logins compare exactly)
// and one of its ASCII-upper-cased form (normal logins ignore case).
struct PasswordHashes {
    QString exact;
    QString upper;
};

// Argon2id password hashing (libsodium). Hashes are self-describing strings that carry their salt
// and cost, so hashes made with other limits still verify.
class PasswordHasher
{
public:
    struct Limits {
        unsigned long long opsLimit = 0;
        std::size_t memLimit = 0;
    };
    // libsodium's interactive limits: what the program uses.
    static Limits interactive();
    // The cheapest limits libsodium allows; for tests only.
    static Limits minimal();

    explicit PasswordHasher(Limits limits = interactive());

    // Throws std::runtime_error when the system cannot provide the memory.
    QString hash(const QString& secret) const;
    PasswordHashes hashes(const QString& password) const;

    // False for a wrong secret and for text that is no hash (an empty column never matches).
    static bool verify(const QString& hash, const QString& secret);

private:
    Limits m_limits;
};
