#pragma once

#include <QString>
#include <cstdint>

class Connection;

// Who holds a record lock inside this process: a window or the logic behind it. The description
// names it for messages ("Transaction Entry").
struct LockOwner {
    QString description;
};

enum class LockResult {
    Acquired,       // this owner holds it now (again)
    HeldHere,       // another owner of this workstation holds it
    HeldElsewhere,  // another workstation or process holds it
};

// Record locks across processes and workstations, freed by the OS or the server when the holder
// dies. An in-process registry remembers which owner holds which record.
class RecordLocks
{
public:
    static LockResult acquire(Connection& c, const QString& table, std::int64_t rowid, const LockOwner* owner);
    // Releases one hold of owner; the lock goes when its last hold is released.
    static void release(Connection& c, const QString& table, std::int64_t rowid, const LockOwner* owner);
    // The owner of this process that holds the record, or nullptr.
    static const LockOwner* holder(Connection& c, const QString& table, std::int64_t rowid);
    // Forgets every lock of a connection that is closing.
    static void releaseAll(Connection& c);
};

// Holds one record lock for its lifetime.
class RecordLock
{
public:
    RecordLock(Connection& c, QString table, std::int64_t rowid, const LockOwner* owner);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    LockResult result() const { return m_result; }
    bool acquired() const { return m_result == LockResult::Acquired; }
    void release();

private:
    Connection& m_c;
    QString m_table;
    std::int64_t m_rowid;
    const LockOwner* m_owner;
    LockResult m_result;
};
