/*
 * Keeps the one secret key used to seal and open service passwords, loading it from a key file
 * beside the settings and creating that file when it is missing. fromSettings is the entry point:
 * it reads or creates the file, checks its owner, mode and content, and returns an instance that
 * either holds a 32-byte key or carries the reason it has none. seal and open use libsodium's
 * secretbox, with a fresh random nonce stored in front of each sealed value. libsodium is
 * initialised on the first call that needs it.
 */
#include "ServiceSecrets.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sealed text: this prefix, then base64 of nonce + ciphertext.
const QString Prefix = QStringLiteral("s1:");

void ensureSodium()
{
    // sodium_init runs once per process through the static's initialiser; a failing result is
    // kept, so every later call throws again.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("The cryptography library could not be initialised.");
}

QByteArray readAll(int fd)
{
    // Reads until end of file or an error, retrying reads interrupted by a signal. It stops once
    // more than 4096 bytes have arrived, so an oversized file is not read whole. A real key file
    // is 45 bytes: 44 base64 characters for 32 bytes, plus a newline.
    QByteArray out;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return out;
        out.append(buf, qsizetype(n));
        if (out.size() > 4096)
            return out;
    }
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    // write may write fewer bytes than asked, so the loop resumes at the first unwritten byte.
    // fsync puts the key on disk before the caller links it into place.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Writes the key under a private temporary name and links it into place, so a reader never sees a
// half-written key and two programs starting at once end up with one key (the loser reads the
// winner's). False when the file could not be made; true also when another program made it first.
bool createKeyFile(const QString& path, const QByteArray& key, QString& problem)
{
    const QByteArray target = QFile::encodeName(path);
    // The process id keeps two programs starting at once on different temporary names; the unlink
    // clears a file left under this name by an earlier run.
    const QByteArray temp = target + ".new-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    // O_EXCL refuses an existing file and O_NOFOLLOW a symbolic link at the temporary name. The
    // mode is 0600 from creation, so the key is never in a file others may read.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = QStringLiteral("The key file \"%1\" could not be created: %2.")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool written = writeAll(fd, key.toBase64() + '\n');
    ::close(fd);
    // link fails with EEXIST when another program placed its key first. That counts as success,
    // because the caller then reads the winner's file.
    const bool linked = written && (::link(temp.constData(), target.constData()) == 0 || errno == EEXIST);
    // errno is taken before the unlink below can overwrite it.
    const int linkError = errno;
    ::unlink(temp.constData());
    if (!linked) {
        problem = QStringLiteral("The key file \"%1\" could not be created: %2.")
                      .arg(path, QString::fromLocal8Bit(std::strerror(written ? linkError : EIO)));
        return false;
    }
    return true;
}

} // namespace

const QString ServiceSecrets::KeyFileName = QStringLiteral("ServiceSecret.key");

QString ServiceSecrets::keyFilePath(const Settings& settings)
{
    // The key file always sits in the same folder as the settings file.
    return QFileInfo(settings.filePath()).absoluteDir().filePath(KeyFileName);
}

static_assert(ServiceSecrets::KeySize == crypto_secretbox_KEYBYTES);

const QString ServiceSecrets::SettingsKey = QStringLiteral("Software\\Tollmark\\Security");
const QString ServiceSecrets::SettingsValue = QStringLiteral("Service Secret Key");

ServiceSecrets::ServiceSecrets(QByteArray key)
    : m_key(std::move(key))
{
}

ServiceSecrets ServiceSecrets::fromSettings(Settings& settings)
{
    const QString path = keyFilePath(settings);
    const QByteArray name = QFile::encodeName(path);
    // Every refusal is an instance with an empty key, so isValid() is false and problem() holds
    // the reason.
    auto refused = [](QString why) {
        ServiceSecrets s{QByteArray()};
        s.m_problem = std::move(why);
        return s;
    };

    int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing file leads to creation. Any other open failure, such as a symbolic link
    // refused by O_NOFOLLOW or a permission error, is reported at the check below.
    if (fd < 0 && errno == ENOENT) {
        QByteArray key = QByteArray::fromBase64(settings.readString(SettingsKey, SettingsValue).toLatin1());
        // A legacy key is reused only if it decodes to exactly 32 bytes. Otherwise a new random
        // key is made, and values sealed under a different key will no longer open.
        if (key.size() != KeySize) {
            ensureSodium();
            key.resize(KeySize);
            randombytes_buf(key.data(), std::size_t(key.size()));
        }
        QString problem;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!createKeyFile(path, key, problem))
            return refused(problem);
        // The key has left the world-readable settings file for good.
        if (settings.contains(SettingsKey, SettingsValue)) {
            settings.removeValue(SettingsKey, SettingsValue);
            settings.sync();
        }
        // Reopening reads back whichever file ended up under the real name, including one another
        // program linked first.
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return refused(QStringLiteral("The key file \"%1\" could not be read: %2.")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));

    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const QByteArray text = statted ? readAll(fd) : QByteArray();
    ::close(fd);
    // The file must be a regular file owned by the effective user, with no group or other
    // permission bits set. For example, mode 0640 is refused because 0640 & 077 is 040.
    if (!statted || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return refused(QStringLiteral("The key file \"%1\" that seals service passwords may be read or changed by "
                                      "other users, so it is not used. Make it belong to you and readable by you "
                                      "only (chmod 600 \"%1\"), then start the program again.")
                           .arg(path));
    // trimmed drops the newline that createKeyFile writes after the base64.
    const QByteArray key = QByteArray::fromBase64(text.trimmed());
    if (key.size() != KeySize)
        return refused(QStringLiteral("The key file \"%1\" is damaged. Copy it again from another workstation of "
                                      "the practice.")
                           .arg(path));
    return ServiceSecrets(key);
}

QString ServiceSecrets::seal(const QString& secret) const
{
    if (secret.isEmpty())
        return {};
    if (!isValid())
        throw std::runtime_error(m_problem.isEmpty() ? std::string("No key to seal a service password with.")
                                                     : m_problem.toStdString());
    ensureSodium();
    const QByteArray plain = secret.toUtf8();
    // The layout is nonce, then MAC, then ciphertext as long as the plaintext. A 5-byte UTF-8
    // password gives 24 + 16 + 5 = 45 bytes, which is 60 base64 characters after the prefix.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          std::size_t(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    // open refuses any text that does not start with this prefix.
    return Prefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> ServiceSecrets::open(const QString& sealed) const
{
    if (sealed.isEmpty())
        return QString();
    // No key, or text without the prefix, gives nothing; this differs from empty text, which opens
    // as empty.
    if (!isValid() || !sealed.startsWith(Prefix))
        return std::nullopt;
    ensureSodium();
    const QByteArray in = QByteArray::fromBase64(sealed.mid(Prefix.size()).toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Text shorter than a nonce plus a MAC cannot hold a sealed value.
    if (in.size() < overhead)
        return std::nullopt;
    QByteArray plain(in.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData());
    // The length passed excludes only the nonce, because the MAC belongs to the combined input. A
    // wrong key or altered text fails verification, and nothing is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   std::size_t(in.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(m_key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
