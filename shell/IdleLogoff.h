#pragma once

#include <QDateTime>

// The idle log-off: after `interval` minutes without user activity the program locks itself
// behind the login window. The main window ticks it every TickSeconds.
class IdleLogoff
{
public:
    static constexpr int TickSeconds = 10;

    // Minutes; below 1 the log-off is off.
    void setInterval(int minutes) { m_minutes = minutes; }
    int interval() const { return m_minutes; }
    bool enabled() const { return m_minutes >= 1; }

    void activity(const QDateTime& now) { m_last = now; }
    const QDateTime& lastActivity() const { return m_last; }

    // The interval has passed since the last activity.
    bool due(const QDateTime& now) const { return enabled() && m_last.isValid() && m_last.addSecs(qint64(m_minutes) * 60) <= now; }

private:
    int m_minutes = 0;
    QDateTime m_last;
};
