#include "DictionaryUsers.h"
#include "PasswordHasher.h"
#include "ServiceSecrets.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PasswordHasher, HashesVerifyOnlyTheirOwnTextAndUpperCaseOnlyAsciiLetters)
{
    EXPECT_EQ(upperAscii(u"abc-xyz äö 12"), QStringLiteral("ABC-XYZ äö 12"));
    const PasswordHasher hasher(PasswordHasher::minimal());
    const PasswordHashes h = hasher.hashes(QStringLiteral("Pässword1"));
    EXPECT_NE(h.exact, hasher.hash(QStringLiteral("Pässword1"))) << "salted";
    EXPECT_TRUE(PasswordHasher::verify(h.exact, QStringLiteral("Pässword1")));
    EXPECT_FALSE(PasswordHasher::verify(h.exact, QStringLiteral("PÄSSWORD1")));
    EXPECT_TRUE(PasswordHasher::verify(h.upper, QStringLiteral("PäSSWORD1")));
    EXPECT_FALSE(PasswordHasher::verify(QString(), QString()));
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("not a hash"), QStringLiteral("not a hash")));
}

TEST(ServiceSecrets, SealedTextOpensOnlyWithItsKey)
{
    const ServiceSecrets secrets(QByteArray(ServiceSecrets::KeySize, 'a'));
    const QString sealed = secrets.seal(QStringLiteral("erx-päss"));
    EXPECT_FALSE(sealed.contains(QStringLiteral("erx")));
    EXPECT_NE(sealed, secrets.seal(QStringLiteral("erx-päss"))) << "a new nonce each time";
    EXPECT_EQ(secrets.open(sealed), QStringLiteral("erx-päss"));
    EXPECT_EQ(secrets.open(QString()), QString());
    EXPECT_EQ(secrets.seal(QString()), QString());

    EXPECT_FALSE(ServiceSecrets(QByteArray(ServiceSecrets::KeySize, 'b')).open(sealed));
    const qsizetype prefix = sealed.indexOf(u':') + 1;
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(prefix).toLatin1());
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
    EXPECT_FALSE(secrets.open(sealed.left(prefix) + QString::fromLatin1(bytes.toBase64())));
    EXPECT_FALSE(secrets.open(QStringLiteral("erx-päss")));
}

TEST(ServiceSecrets, KeyAndDictionaryPasswordsLiveInTheSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QString sealed, startup;
    {
        Settings settings(file);
        const ServiceSecrets secrets = ServiceSecrets::fromSettings(settings);
        ASSERT_TRUE(secrets.isValid());
        sealed = secrets.seal(QStringLiteral("cm-secret"));
        startup = dictionaryUserPassword(settings, QStringLiteral("Startup"));
        EXPECT_GE(startup.size(), 20);
        EXPECT_NE(dictionaryUserPassword(settings, QStringLiteral("HL7User")), startup);
    }
    // The next run reads the same key and passwords.
    Settings settings(file);
    EXPECT_EQ(ServiceSecrets::fromSettings(settings).open(sealed), QStringLiteral("cm-secret"));
    EXPECT_EQ(dictionaryUserPassword(settings, QStringLiteral("Startup")), startup);
}

} // namespace
