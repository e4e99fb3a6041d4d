#include "InstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

QString InstanceGuard::lockPath(const QString& folder, const QString& caption)
{
    const QByteArray hash = QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("tollmark-%1.lock").arg(QString::fromLatin1(hash)));
}

InstanceGuard::InstanceGuard(const QString& folder, const QString& caption)
{
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(lockPath(folder, caption));
    // Stale only when the process that took it is gone, however long it has been held.
    m_lock->setStaleLockTime(0);
    m_first = m_lock->tryLock(0);
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::captionInUse(const QString& folder, const QString& caption)
{
    QLockFile probe(lockPath(folder, caption));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    // Only a live holder counts; a folder that cannot be written holds nobody's lock.
    return probe.error() == QLockFile::LockFailedError;
}
