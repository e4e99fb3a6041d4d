/*
 * Each record lock pairs an engine lock with an entry in a process-wide hash guarded by one mutex.
 * The hash is keyed by connection scope, uppercased table and rowid, and each entry stores the
 * holding connection, owner, engine key and hold count. acquire consults the hash first, so a
 * repeat by the same owner on the same connection only raises the count, and a different local
 * owner gets HeldHere without touching the engine. release unlocks the engine only when the count
 * reaches zero. RecordLock ties acquire to construction and release to destruction.
 */
#include "RecordLock.h"

#include "Connection.h"
#include "EngineCommon.h"

#include <QHash>
#include <QMutex>

namespace {

struct Hold {
    Connection* connection;
    const LockOwner* owner;
    std::int64_t key;
    int count;
};

QMutex g_mutex;
QHash<QString, Hold>& registry()
{
    static QHash<QString, Hold> r;
    return r;
}

QString registryKey(Connection& c, const QString& table, std::int64_t rowid)
{
    // Newline separators keep scope, table and rowid from running together; uppercasing makes
    // "orders" and "ORDERS" one record.
    return c.scope() + u'\n' + table.toUpper() + u'\n' + QString::number(rowid);
}

} // namespace

LockResult RecordLocks::acquire(Connection& c, const QString& table, std::int64_t rowid, const LockOwner* owner)
{
    QMutexLocker guard(&g_mutex);
    const QString k = registryKey(c, table, rowid);
    auto it = registry().find(k);
    if (it != registry().end()) {
        // Same owner on a different Connection object with the same scope is still HeldHere.
        if (it->owner != owner || it->connection != &c)
            return LockResult::HeldHere;
        ++it->count;
        return LockResult::Acquired;
    }
    // The engine key is stored in the Hold so release unlocks exactly the key that was locked.
    const std::int64_t key = engine_detail::recordLockKey(c.scope(), table, rowid);
    if (!c.engine().tryLock(key))
        return LockResult::HeldElsewhere;
    registry().insert(k, Hold{&c, owner, key, 1});
    return LockResult::Acquired;
}

void RecordLocks::release(Connection& c, const QString& table, std::int64_t rowid, const LockOwner* owner)
{
    QMutexLocker guard(&g_mutex);
    const QString k = registryKey(c, table, rowid);
    auto it = registry().find(k);
    // Releasing a record that is unknown or held by another owner or connection does nothing.
    if (it == registry().end() || it->owner != owner || it->connection != &c)
        return;
    if (--it->count > 0)
        return;
    // The entry is erased before unlocking, so a throwing unlock still leaves the registry
    // consistent.
    const std::int64_t key = it->key;
    registry().erase(it);
    try {
        c.engine().unlock(key);
    } catch (...) {
        // A lost connection has freed the lock already.
    }
}

const LockOwner* RecordLocks::holder(Connection& c, const QString& table, std::int64_t rowid)
{
    QMutexLocker guard(&g_mutex);
    const auto it = registry().constFind(registryKey(c, table, rowid));
    return it == registry().constEnd() ? nullptr : it->owner;
}

void RecordLocks::releaseAll(Connection& c)
{
    QMutexLocker guard(&g_mutex);
    // Entries are only dropped here; no engine unlock is called.
    for (auto it = registry().begin(); it != registry().end();) {
        if (it->connection == &c)
            it = registry().erase(it);
        else
            ++it;
    }
}

RecordLock::RecordLock(Connection& c, QString table, std::int64_t rowid, const LockOwner* owner)
    : m_c(c), m_table(std::move(table)), m_rowid(rowid), m_owner(owner),
      m_result(RecordLocks::acquire(c, m_table, rowid, owner))
{}

RecordLock::~RecordLock() { release(); }

void RecordLock::release()
{
    if (m_result == LockResult::Acquired)
        RecordLocks::release(m_c, m_table, m_rowid, m_owner);
    // Marking the result HeldElsewhere makes a second release, or the destructor after an explicit
    // release, a no-op.
    m_result = LockResult::HeldElsewhere;
}
