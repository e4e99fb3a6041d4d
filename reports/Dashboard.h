#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Session;

// The figures of the "Administrative Dashboard": what the practice charged, collected and adjusted
// month by month, what is owed to it by age, where its claims stand, and how many days of
// charges its receivables amount to.
namespace Dashboard {

struct Month {
    QDate first;          // the first day of the month
    Currency charges;     // "A" to "H"
    Currency payments;    // "I" to "R" and take-backs "V"
    Currency adjustments; // "S", "T", "U", "W", "X"
    QString caption() const;   // "Jan 2026"
};

struct Aging {
    QStringList captions;      // the buckets, "0-30" ... "91+" with the default settings
    QList<Currency> amounts;   // one per caption
    Currency total() const;
};

struct StatusCount {
    QString status;            // "Hold", "Sent", ..., or "Other" for codes that are no status
    int count = 0;
};

struct Figures {
    QDate asOf;
    QList<Month> months;           // twelve, oldest first; the last is the month of asOf
    Aging patientAging;            // the charges' remainders in the patient aging buckets
    Currency patientUnapplied;     // payments and adjustments applied to no charge (a credit, negative)
    Aging insuranceAging;          // what carriers owe, primary, secondary and tertiary together
    QList<StatusCount> claims;     // every payer of a claim counts once, under its own status
    Currency receivables;          // every amount posted: what the practice is owed
    Currency charges90;            // the charges dated in the 90 days up to asOf
    std::optional<double> daysInReceivables;   // none without charges in those 90 days
};

// Dated by `asOf` (the program date when empty): the months end with its month, aging ages to it.
Figures compute(Session& session, const QDate& asOf = {});

// Days in receivables, one decimal: "42.3", or "--" when there were no charges to divide by.
QString daysText(const std::optional<double>& days);

} // namespace Dashboard
