/*
 * Finds a chart's appointments that have not yet fully passed and writes changed home and cell
 * numbers into them. futureAppointments reads single appointments from DQAPP and repeating ones
 * from DQRPT by chart number, keeps the IDs whose time is not over, and returns them in a Future.
 * update takes that Future with a PhoneChange and runs one UPDATE per ID in each table. question
 * builds the confirmation text for the same PhoneChange.
 */
#include "AppointmentPhones.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TcpQuery.h"

namespace AppointmentPhones {

namespace {

// These names serve both as the hasTable existence checks and as the targets of the UPDATE
// statements.
const QString Single = QStringLiteral("DQAPP");
const QString Repeating = QStringLiteral("DQRPT");

// Drops the milliseconds, so a now of 10:00:00.500 compares equal to an appointment stored as
// starting at 10:00:00.
QDateTime toSecond(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// A null or invalid stored time counts as midnight, so an appointment on 3/10 with no start time
// is taken to start at 3/10 00:00.
QDateTime at(const QDate& date, const QTime& time)
{
    return QDateTime(date, time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0));
}

// Older data writes the empty end date of a repeating appointment as 12/31/1899.
bool emptyEndDate(const QDate& d)
{
    return !d.isValid() || d <= QDate(1899, 12, 31);
}

} // namespace

// A blank chart returns an empty Future without touching the database.
Future futureAppointments(Connection& c, const QString& chart, const QDateTime& nowFull)
{
    Future f;
    // Trimmed and uppercased to match the key column asked for with the upper-case flag in both
    // queries.
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return f;
    const QDateTime now = toSecond(nowFull);
    // A patient has a handful of appointments: read them by the chart index and decide here, which
    // keeps the start-plus-length arithmetic out of two SQL dialects.
    if (c.hasTable(Single)) {
        TcpQuery q(c);
        q.setSql(QStringLiteral("SELECT [Appointment ID], [Date], [Start Time], [length] FROM DQAPP WHERE %1 = ?")
                     .arg(RowQueries::keyColumn(c, Single, QStringLiteral("Chart Number"), true)));
        q.addParam(key);
        for (q.open(); !q.eof(); q.next()) {
            const QDate date = q.value(1).toDate();
            // Rows without a usable date cannot be placed in time and are left out.
            if (!date.isValid())
                continue;
            const QDateTime start = at(date, q.value(2).toTime());
            // Length is in minutes: a 09:00 start with length 30 ends at 09:30, so at 09:15 it is
            // kept because it is still running, and at 09:30 it is dropped.
            const QDateTime end = start.addSecs(q.value(3).toInt() * 60);
            // The start test keeps a zero-length appointment that starts exactly at now, since its
            // end equals now and fails the second test.
            if (start >= now || end > now)
                f.single << q.value(0).toInt();
        }
    }
    if (c.hasTable(Repeating)) {
        TcpQuery q(c);
        q.setSql(QStringLiteral("SELECT [Repeat ID], [End Date], [End Time] FROM DQRPT WHERE %1 = ?")
                     .arg(RowQueries::keyColumn(c, Repeating, QStringLiteral("Chart Number"), true)));
        q.addParam(key);
        for (q.open(); !q.eof(); q.next()) {
            const QDate endDate = q.value(1).toDate();
            // A repeating appointment ending 3/10 at 17:00 is kept at 16:59:59 and at 17:00:00. An
            // empty end date means it never ends, so it is always kept.
            if (emptyEndDate(endDate) || at(endDate, q.value(2).toTime()) >= now)
                f.repeating << q.value(0).toInt();
        }
    }
    return f;
}

QString question(const PhoneChange& change)
{
    // Both flags give the combined wording, home alone gives the home wording, and every other
    // case falls to the cell wording.
    const QString what = change.home && change.cell ? QStringLiteral("home and cell phone numbers")
                         : change.home               ? QStringLiteral("home phone number")
                                                     : QStringLiteral("cell phone number");
    return QStringLiteral("Do you wish to update the %1 for all future appointments?").arg(what);
}

void update(Connection& c, const Future& appointments, const PhoneChange& change, const QDateTime& modified)
{
    // With neither flag set nothing is written, not even Date Modified.
    if (!change.any())
        return;
    // sets and values grow in step, so the i-th placeholder in the SET clause takes the i-th
    // value, and Date Modified always comes last.
    QStringList sets;
    QList<Value> values;
    if (change.home) {
        sets << QStringLiteral("[Phone] = ?");
        values << Value(change.homePhone.trimmed());
    }
    if (change.cell) {
        sets << QStringLiteral("[cell phone] = ?");
        values << Value(change.cellPhone.trimmed());
    }
    sets << QStringLiteral("[Date Modified] = ?");
    values << Value(modified);
    // One SET clause serves both tables. An empty ID list issues no statement.
    const auto run = [&](const QString& table, const QString& idColumn, const QList<std::int64_t>& ids) {
        if (ids.isEmpty())
            return;
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE [%3] = ?").arg(table, sets.join(QStringLiteral(", ")), idColumn);
        for (std::int64_t id : ids) {
            // Each row gets a fresh copy of the values, so the ID is always the final parameter
            // and binds to the WHERE placeholder.
            QList<Value> params = values;
            params << Value(id);
            TcpQuery::exec(c, sql, params);
        }
    };
    run(Single, QStringLiteral("Appointment ID"), appointments.single);
    run(Repeating, QStringLiteral("Repeat ID"), appointments.repeating);
}

} // namespace AppointmentPhones
