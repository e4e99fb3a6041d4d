#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Settings;

// Passwords the program hands to outside services (electronic prescribing, the claims service)
// must be recoverable, so they are sealed with a secret key (XSalsa20-Poly1305, libsodium) rather
// than hashed. The key lives in a file of its own beside the workstation settings, readable by its
// owner only: the settings file is readable by every local user. Every workstation of a practice
// needs the same key to read what another one sealed.
class ServiceSecrets
{
public:
    // Where older versions kept the key (base64) in the settings; moved into the key file on first use.
    static const QString SettingsKey;
    static const QString SettingsValue;
    // The key file's name, in the folder of the settings file.
    static const QString KeyFileName;

    // A 32-byte key; any other size makes an unusable instance (isValid() false).
    explicit ServiceSecrets(QByteArray key);
    // The key from the key file beside the settings. A missing file is created with a new random
    // key (or the one older versions kept in the settings), mode 0600 from the start. A key file
    // that other users may read, or that is damaged, is not used: the instance is invalid and
    // problem() says what is wrong and how to fix it.
    static ServiceSecrets fromSettings(Settings& settings);
    static QString keyFilePath(const Settings& settings);

    bool isValid() const { return m_key.size() == KeySize; }
    // Why there is no usable key; empty when there is one.
    const QString& problem() const { return m_problem; }

    // Empty text stays empty. Throws std::runtime_error (the problem's text) without a valid key.
    QString seal(const QString& secret) const;
    // Empty text opens as empty; nothing when the text was sealed with another key or is damaged.
    std::optional<QString> open(const QString& sealed) const;

    static constexpr int KeySize = 32;

private:
    QByteArray m_key;
    QString m_problem;
};
