#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

class Connection;

// A patient's telephone numbers reaching the schedule: the future appointments that carry the
// home and cell numbers, the question asked when they change, and their update.
namespace AppointmentPhones {

// Which of the numbers the patient window changed, with their new values.
struct PhoneChange {
    bool home = false;
    bool cell = false;
    QString homePhone;
    QString cellPhone;
    bool any() const { return home || cell; }
};

// The future appointments of a chart: single ones (DQAPP) that start at or after `now` or are still
// running then (start plus length in minutes after now), and repeating ones (DQRPT) that end at or
// after now or never (empty end date). Times are compared to the second.
struct Future {
    QList<std::int64_t> single;      // Appointment ID
    QList<std::int64_t> repeating;   // Repeat ID
    int count() const { return int(single.size() + repeating.size()); }
};
// A practice without the scheduling tables has none.
Future futureAppointments(Connection& c, const QString& chart, const QDateTime& now);

// "Do you wish to update the home phone number for all future appointments?" and its cell and
// "home and cell" forms.
QString question(const PhoneChange& change);
inline const QString QuestionTitle = QStringLiteral("Confirm Phone Change");

// Writes the changed numbers into those appointments ("Phone" takes the home number, "cell phone"
// the cell number) with Date Modified = `modified`. Part of the caller's transaction.
void update(Connection& c, const Future& appointments, const PhoneChange& change, const QDateTime& modified);

} // namespace AppointmentPhones
