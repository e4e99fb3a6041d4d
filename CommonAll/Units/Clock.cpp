#include "Clock.h"

// The only place in the program that reads the system date and time.
QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QDateTime SystemClock::wallNow() const
{
    // The offset from UTC is looked up again at most once a minute (and at once when it would be
    // stale), instead of once per stamp.
    thread_local qint64 offsetValidUntil = 0;
    thread_local qint64 offsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc >= offsetValidUntil) {
        offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        offsetValidUntil = utc + 60 * 1000;
    }
    return QDateTime::fromMSecsSinceEpoch(utc + offsetMs, Qt::UTC);
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

FixedClock::FixedClock(QDateTime now)
    : m_now(std::move(now))
{
}
