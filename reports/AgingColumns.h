#pragma once

#include "Currency.h"
#include "Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class PracticeOptions;
namespace Report {
class ReportBuilder;
}

// The aging buckets of the patient or the insurance reports, from the practice's aging column
// settings: each bucket ends on a number of days, the last one is open. A charge's age is the days
// from its aging date to the date the report ages to; an age at or below a bucket's end falls in
// it (with the defaults 30 days is still current, 31 is the second bucket). Dates after the
// aging date and ages below the first column's start count as current: there is nothing newer.
class AgingColumns
{
public:
    enum class Kind { Patient, Insurance };

    static AgingColumns patient(const PracticeOptions& options);
    static AgingColumns insurance(const PracticeOptions& options);
    // Start, then the last day of every bucket but the open one.
    AgingColumns(int start, QList<int> ends);

    int count() const { return int(m_ends.size()) + 1; }
    // "0-30", "31-60", "61-90", "91+" with the defaults.
    QStringList captions() const;
    // The bucket of an age in days, from 0.
    int bucketOf(int ageDays) const;
    // The bucket of an aging date; an empty date is current (a charge not yet billed).
    int bucketOf(const QDate& agingDate, const QDate& asOf) const;
    // The earliest aging date of each bucket but the last, for conditions in SQL: bucket i holds the
    // dates on or after cutoffs()[i] (and before the cutoff of the bucket before it).
    QList<QDate> cutoffs(const QDate& asOf) const;

    // One SUM per bucket, in SQL: `amount` of the rows meeting `condition` whose `date` (an empty
    // date counting as current) lies in the bucket; and the parameters they bind, in order.
    static QStringList bucketSumsSql(int buckets, const QString& date, const QString& condition, const QString& amount);
    static QList<Value> bucketParams(const QList<QDate>& cutoffs);

    // Each amount's share of their sum in hundredths of a percent, rounded so that the shares add
    // up to exactly 100.00 (largest remainders get the leftover hundredths). All zero when the sum
    // is zero.
    static QList<double> percentages(const QList<Currency>& amounts);

    // The summary after an aging table: "Report Aging Totals" and "Percent of Aging Total" under
    // `captions`, the last of which is the balance the others add up to. `amounts` is asked when an
    // output lays the summary out. `note` (if any) goes below it.
    static void addSummary(Report::ReportBuilder& b, const QStringList& captions, std::function<QList<Currency>()> amounts,
                           const QString& note = {});

private:
    int m_start = 0;
    QList<int> m_ends;
};
