/*
 * Tests the password hashing and ServiceSecrets, which seals service passwords with a key. The
 * hashing tests cover ASCII-only upper-casing and salted hashes with exact and upper-case
 * variants. The sealing tests check that each seal uses a fresh nonce and that opening fails with
 * another key, altered bytes or unsealed text. The key's storage is tested as an owner-only file
 * beside the settings file, which refuses loose permissions and takes over a key still held in the
 * settings.
 */
#include "DictionaryUsers.h"
#include "PasswordHasher.h"
#include "ServiceSecrets.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(PasswordHasher, HashesVerifyOnlyTheirOwnTextAndUpperCaseOnlyAsciiLetters)
{
    // Only ASCII a–z are upper-cased; ä and ö stay as they are.
    EXPECT_EQ(upperAscii(u"abc-xyz äö 12"), QStringLiteral("ABC-XYZ äö 12"));
    const PasswordHasher hasher(PasswordHasher::minimal());
    const PasswordHashes h = hasher.hashes(QStringLiteral("Pässword1"));
    // Two hashes of the same text differ because each is salted, so checks must go through
    // verify().
    EXPECT_NE(h.exact, hasher.hash(QStringLiteral("Pässword1"))) << "salted";
    EXPECT_TRUE(PasswordHasher::verify(h.exact, QStringLiteral("Pässword1")));
    // The exact hash rejects a change of case.
    EXPECT_FALSE(PasswordHasher::verify(h.exact, QStringLiteral("PÄSSWORD1")));
    // upperAscii("Pässword1") gives "PäSSWORD1", which is what the upper hash accepts.
    EXPECT_TRUE(PasswordHasher::verify(h.upper, QStringLiteral("PäSSWORD1")));
    // An empty or malformed hash never verifies, even against identical text.
    EXPECT_FALSE(PasswordHasher::verify(QString(), QString()));
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("not a hash"), QStringLiteral("not a hash")));
}

TEST(ServiceSecrets, SealedTextOpensOnlyWithItsKey)
{
    const ServiceSecrets secrets(QByteArray(ServiceSecrets::KeySize, 'a'));
    const QString sealed = secrets.seal(QStringLiteral("erx-päss"));
    EXPECT_FALSE(sealed.contains(QStringLiteral("erx")));
    // Sealing the same text twice gives different results.
    EXPECT_NE(sealed, secrets.seal(QStringLiteral("erx-päss"))) << "a new nonce each time";
    EXPECT_EQ(secrets.open(sealed), QStringLiteral("erx-päss"));
    // Empty text stays empty in both directions.
    EXPECT_EQ(secrets.open(QString()), QString());
    EXPECT_EQ(secrets.seal(QString()), QString());

    EXPECT_FALSE(ServiceSecrets(QByteArray(ServiceSecrets::KeySize, 'b')).open(sealed));
    // Sealed text is a prefix up to ':' followed by base64. The low bit of the last byte is
    // flipped and the result re-encoded under the same prefix, and opening must then fail rather
    // than yield other text.
    const qsizetype prefix = sealed.indexOf(u':') + 1;
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(prefix).toLatin1());
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
    EXPECT_FALSE(secrets.open(sealed.left(prefix) + QString::fromLatin1(bytes.toBase64())));
    // Plain text that was never sealed does not open.
    EXPECT_FALSE(secrets.open(QStringLiteral("erx-päss")));
}

TEST(ServiceSecrets, KeyLivesInAnOwnerOnlyFileAndDictionaryPasswordsInTheSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QString sealed, startup;
    {
        Settings settings(file);
        const ServiceSecrets secrets = ServiceSecrets::fromSettings(settings);
        ASSERT_TRUE(secrets.isValid()) << secrets.problem().toStdString();
        sealed = secrets.seal(QStringLiteral("cm-secret"));
        startup = dictionaryUserPassword(settings, QStringLiteral("Startup"));
        // Each dictionary user gets its own generated password of at least 20 characters.
        EXPECT_GE(startup.size(), 20);
        EXPECT_NE(dictionaryUserPassword(settings, QStringLiteral("HL7User")), startup);
        // The key is not kept in the settings.
        EXPECT_FALSE(settings.contains(ServiceSecrets::SettingsKey, ServiceSecrets::SettingsValue));
    }
    const QString keyFile = dir.filePath(ServiceSecrets::KeyFileName);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // Only the owner's read and write bits may be set on the key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next run reads the same key and passwords.
    Settings settings(file);
    EXPECT_EQ(ServiceSecrets::fromSettings(settings).open(sealed), QStringLiteral("cm-secret"));
    EXPECT_EQ(dictionaryUserPassword(settings, QStringLiteral("Startup")), startup);

    // A key file others may read is refused with the way to fix it, and nothing is sealed with it.
    for (const mode_t loose : {0640, 0604, 0660}) {
        ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), loose), 0);
        const ServiceSecrets refused = ServiceSecrets::fromSettings(settings);
        EXPECT_FALSE(refused.isValid()) << std::oct << loose;
        EXPECT_TRUE(refused.problem().contains(QStringLiteral("chmod 600 \"%1\"").arg(keyFile)))
            << refused.problem().toStdString();
        EXPECT_THROW(refused.seal(QStringLiteral("x")), std::runtime_error);
    }
    // Setting 0600 again makes the same key usable, so earlier sealed text opens.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), 0600), 0);
    EXPECT_EQ(ServiceSecrets::fromSettings(settings).open(sealed), QStringLiteral("cm-secret"));
}

// A workstation that kept the key in its settings moves it into the key file and keeps reading
// what it sealed before.
TEST(ServiceSecrets, KeyFromTheSettingsMovesIntoTheKeyFile)
{
    QTemporaryDir dir;
    const QByteArray old(ServiceSecrets::KeySize, 'o');
    const QString sealed = ServiceSecrets(old).seal(QStringLiteral("erx"));
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    // The key is put where older settings held it, as base64.
    settings.writeString(ServiceSecrets::SettingsKey, ServiceSecrets::SettingsValue, QString::fromLatin1(old.toBase64()));
    EXPECT_EQ(ServiceSecrets::fromSettings(settings).open(sealed), QStringLiteral("erx"));
    // Reading the key removes it from the settings and writes the key file.
    EXPECT_FALSE(settings.contains(ServiceSecrets::SettingsKey, ServiceSecrets::SettingsValue));
    EXPECT_TRUE(QFile::exists(dir.filePath(ServiceSecrets::KeyFileName)));
}

} // namespace
