/*
 * Hashes passwords into libsodium's Argon2id string format and verifies secrets against such
 * strings, initialising the library before either. Secrets are hashed as UTF-8. hashes() pairs the
 * hash of the exact text with the hash of its ASCII-upper-cased form.
 */
#include "PasswordHasher.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace {

void ensureSodium()
{
    // The function-local static runs sodium_init once; a failed result is kept, so every later
    // call throws again instead of retrying.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("The cryptography library could not be initialised.");
}

} // namespace

QString upperAscii(QStringView text)
{
    QString out = text.toString();
    // Only a to z move, so "straße" becomes "STRAßE".
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return out;
}

PasswordHasher::Limits PasswordHasher::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Limits PasswordHasher::minimal()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(Limits limits)
    : m_limits(limits)
{
}

QString PasswordHasher::hash(const QString& secret) const
{
    ensureSodium();
    const QByteArray utf8 = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), std::size_t(utf8.size()), m_limits.opsLimit,
                              m_limits.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("Out of memory while hashing a password.");
    return QString::fromLatin1(out);
}

PasswordHashes PasswordHasher::hashes(const QString& password) const
{
    return {hash(password), hash(upperAscii(password))};
}

bool PasswordHasher::verify(const QString& hash, const QString& secret)
{
    // Rejects text that cannot be a hash string before libsodium reads it as a NUL-terminated
    // buffer of at most crypto_pwhash_STRBYTES bytes.
    if (hash.isEmpty() || hash.size() >= int(crypto_pwhash_STRBYTES))
        return false;
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = secret.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), std::size_t(utf8.size())) == 0;
}
