/*
 * Counts visits against a case's authorization: addVisit rolls over to the letter nextSeries gives
 * and keeps the latest valid visit date.
 */
#include "VisitCounter.h"

bool VisitCounter::addVisit(const QDate& date)
{
    ++counter;
    // Computed before the rollover: with authorized 3, the third visit answers true, and the
    // fourth starts the next series at counter 1 and answers false.
    const bool last = authorized > 0 && counter == authorized;
    if (authorized > 0 && counter > authorized) {
        seriesId = nextSeries(seriesId);
        counter = 1;
    }
    if (date.isValid() && (!lastVisit.isValid() || date > lastVisit))
        lastVisit = date;
    return last;
}

void VisitCounter::removeVisit()
{
    if (--counter < 0)
        counter = 0;
}

QString VisitCounter::nextSeries(const QString& letter)
{
    const QString s = letter.trimmed().toUpper();
    if (s.isEmpty() || s.front() < u'A' || s.front() >= u'Y')
        return QStringLiteral("A");
    return QString(QChar(s.front().unicode() + 1));
}

QString VisitCounter::label() const
{
    // Without authorised visits there is nothing to count against: "of 0" would read as a limit.
    if (authorized <= 0)
        return QStringLiteral("Visit: %1").arg(counter);
    return QStringLiteral("Visit: %1 of %2").arg(counter).arg(authorized);
}
