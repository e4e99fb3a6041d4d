#pragma once

#include "RecordLock.h"

#include <QString>
#include <memory>

class Connection;
class MessageBoxes;

// The patient lock check of a window other than transaction entry that changes a chart's data: the
// patient row must be free, and is held by the window's owner while the change is written.
class PatientLock
{
public:
    PatientLock(Connection& c, const LockOwner* owner) : m_c(c), m_owner(owner) {}
    ~PatientLock();
    PatientLock(const PatientLock&) = delete;
    PatientLock& operator=(const PatientLock&) = delete;

    // True when the lock is held (or the chart has no patient row to lock). A patient held by another
    // window of this workstation or by another user is refused with its message.
    bool acquire(const QString& chart, MessageBoxes& boxes);
    void release();
    // The message of the last refusal.
    const QString& refusal() const { return m_refusal; }

    static QString openHereMessage(const QString& chart);
    static QString inUseMessage(const QString& chart);

private:
    Connection& m_c;
    const LockOwner* m_owner;
    std::unique_ptr<RecordLock> m_lock;
    QString m_refusal;
};
