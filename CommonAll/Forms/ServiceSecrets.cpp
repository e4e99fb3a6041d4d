#include "ServiceSecrets.h"

#include "Settings.h"

#include <sodium.h>
#include <stdexcept>

namespace {

// Sealed text: this prefix, then base64 of nonce + ciphertext.
const QString Prefix = QStringLiteral("s1:");

void ensureSodium()
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("The cryptography library could not be initialised.");
}

} // namespace

static_assert(ServiceSecrets::KeySize == crypto_secretbox_KEYBYTES);

const QString ServiceSecrets::SettingsKey = QStringLiteral("Software\\Tollmark\\Security");
const QString ServiceSecrets::SettingsValue = QStringLiteral("Service Secret Key");

ServiceSecrets::ServiceSecrets(QByteArray key)
    : m_key(std::move(key))
{
}

ServiceSecrets ServiceSecrets::fromSettings(Settings& settings)
{
    QByteArray key = QByteArray::fromBase64(settings.readString(SettingsKey, SettingsValue).toLatin1());
    if (key.size() != KeySize) {
        ensureSodium();
        key.resize(KeySize);
        randombytes_buf(key.data(), std::size_t(key.size()));
        settings.writeString(SettingsKey, SettingsValue, QString::fromLatin1(key.toBase64()));
        settings.sync();
    }
    return ServiceSecrets(key);
}

QString ServiceSecrets::seal(const QString& secret) const
{
    if (secret.isEmpty())
        return {};
    if (!isValid())
        throw std::logic_error("No key to seal a service password with.");
    ensureSodium();
    const QByteArray plain = secret.toUtf8();
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          std::size_t(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    return Prefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> ServiceSecrets::open(const QString& sealed) const
{
    if (sealed.isEmpty())
        return QString();
    if (!isValid() || !sealed.startsWith(Prefix))
        return std::nullopt;
    ensureSodium();
    const QByteArray in = QByteArray::fromBase64(sealed.mid(Prefix.size()).toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (in.size() < overhead)
        return std::nullopt;
    QByteArray plain(in.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   std::size_t(in.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(m_key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
