#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Settings;

// Passwords the program hands to outside services (electronic prescribing, the claims service)
// must be recoverable, so they are sealed with a secret key (XSalsa20-Poly1305, libsodium) rather
// than hashed. The key is a workstation setting; every workstation of a practice needs the same
// value to read what another one sealed.
class ServiceSecrets
{
public:
    // "Software\Tollmark\Security", value "Service Secret Key": the key, base64.
    static const QString SettingsKey;
    static const QString SettingsValue;

    // A 32-byte key; any other size makes an unusable instance (isValid() false).
    explicit ServiceSecrets(QByteArray key);
    // The key from the settings; a new random key is made and saved there when none is set.
    static ServiceSecrets fromSettings(Settings& settings);

    bool isValid() const { return m_key.size() == KeySize; }

    // Empty text stays empty. Throws std::logic_error without a valid key.
    QString seal(const QString& secret) const;
    // Empty text opens as empty; nothing when the text was sealed with another key or is damaged.
    std::optional<QString> open(const QString& sealed) const;

    static constexpr int KeySize = 32;

private:
    QByteArray m_key;
};
