#pragma once

#include <QDate>
#include <QDateTime>

// Where "today" and "now" come from. Logic asks the session's clock, never the system, so that
// tests can fix the date and time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QDate today() const { return now().date(); }
    // The local wall-clock time as a zone-less value (marked Qt::UTC, holding local date and time),
    // for stamping records. The system clock answers it without a time-zone lookup per call.
    virtual QDateTime wallNow() const
    {
        const QDateTime t = now();
        return QDateTime(t.date(), t.time(), Qt::UTC);
    }
};

// The workstation's local date and time.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    QDate today() const override;
    QDateTime wallNow() const override;
};

// A clock that stands still until told otherwise.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    QDateTime now() const override { return m_now; }

    void setNow(const QDateTime& now) { m_now = now; }
    // Moves to another day, keeping the time of day.
    void setToday(const QDate& date) { m_now.setDate(date); }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceDays(qint64 days) { m_now = m_now.addDays(days); }

private:
    QDateTime m_now;
};
