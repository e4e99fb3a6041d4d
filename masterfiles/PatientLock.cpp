/*
 * Finds a chart's patient row and holds a record lock on it for the owner. The lock sits in a
 * unique pointer until release() or destruction. When the lock is refused, the message is shown as
 * a warning and kept for refusal().
 */
#include "PatientLock.h"

#include "MessageBoxes.h"
#include "TcpTable.h"

PatientLock::~PatientLock() = default;

QString PatientLock::openHereMessage(const QString& chart)
{
    return QStringLiteral("You currently have patient with chart number ") + chart + QStringLiteral(" open.");
}

QString PatientLock::inUseMessage(const QString& chart)
{
    return QStringLiteral("Patient with chart number ") + chart
           + QStringLiteral(" is in use by another user.  Please choose a different patient.");
}

bool PatientLock::acquire(const QString& chart, MessageBoxes& boxes)
{
    // Any lock from an earlier chart is dropped first, so one PatientLock holds at most one row.
    release();
    m_refusal.clear();
    TcpTable t(m_c);
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    // The chart is matched trimmed and upper-cased. A chart with no row is not refused, and
    // nothing is locked for it.
    if (!t.findKey({chart.trimmed().toUpper()}))
        return true;
    auto lock = std::make_unique<RecordLock>(m_c, t.def().name, t.recNo(), m_owner);
    switch (lock->result()) {
    case LockResult::Acquired:
        m_lock = std::move(lock);
        return true;
    case LockResult::HeldHere:
        m_refusal = openHereMessage(chart.trimmed());
        boxes.warning(m_refusal);
        return false;
    case LockResult::HeldElsewhere:
        m_refusal = inUseMessage(chart.trimmed());
        boxes.warning(m_refusal);
        return false;
    }
    return false;
}

void PatientLock::release()
{
    m_lock.reset();
}
