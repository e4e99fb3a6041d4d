/*
 * Supplies the fixed names of the database's users and groups, each built once in a function-local
 * static. It also supplies each user's password: the value stored in the workstation settings, or
 * a new random one that is saved there so every later call returns the same value.
 */
#include "DictionaryUsers.h"

#include "Settings.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

QString dictionaryAdministrator() { return u"ADSSYS"_s; }

const QList<DictionaryUser>& dictionaryUsers()
{
    static const QList<DictionaryUser> users = {
        {u"HL7User"_s, u"Kestrelco"_s},
        {u"Startup"_s, u"Kestrelco"_s},
        {u"User"_s, u"Users"_s},
        {u"Secure"_s, u"Security"_s},
        {u"Tollmark"_s, u"Kestrelco"_s},
    };
    return users;
}

const QStringList& dictionaryGroups()
{
    static const QStringList groups = {u"Users"_s, u"Security"_s, u"Kestrelco"_s};
    return groups;
}

QString dictionaryUserPassword(Settings& settings, const QString& user)
{
    QString password = settings.readString(DictionaryUsersKey, user);
    if (!password.isEmpty())
        return password;
    // libsodium must be initialised before randombytes_buf is called. sodium_init returns a
    // negative value only on failure and may be called more than once.
    if (sodium_init() < 0)
        throw std::runtime_error("The cryptography library could not be initialised.");
    // 18 random bytes: 24 characters of URL-safe base64, no quoting needed in SQL or conninfo.
    QByteArray bytes(18, '\0');
    randombytes_buf(bytes.data(), std::size_t(bytes.size()));
    password = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    settings.writeString(DictionaryUsersKey, user, password);
    // The settings are synced at once, so the new password is written out before it is returned
    // and used.
    settings.sync();
    return password;
}
