/*
 * Answers the program date from the set date, or from the clock when none is set, and reads the
 * practice options only when none are held.
 */
#include "FixedSession.h"

#include "Clock.h"

QDate FixedSession::programDate() const
{
    return m_programDate.isValid() ? m_programDate : m_clock.today();
}

const PracticeOptions& FixedSession::options()
{
    if (!m_options)
        m_options = PracticeOptions::read(m_connection);
    return *m_options;
}
