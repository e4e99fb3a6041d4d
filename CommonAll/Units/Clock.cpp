#include "Clock.h"

// The only place in the program that reads the system date and time.
QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

FixedClock::FixedClock(QDateTime now)
    : m_now(std::move(now))
{
}
