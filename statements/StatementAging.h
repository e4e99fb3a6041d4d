#pragma once

#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class RowData;

// The aging box of a printed statement: a guarantor's charges put into four buckets by how long
// they have been owed (current, 30, 60 and 90 days past due, counted back from the billing date),
// with credits carried toward the newer buckets. Sums are kept in whole cents, each amount rounded
// to cents before it is added, so the box adds up to what the statement prints line by line.
namespace StatementAging {

enum class Mode {
    Standard,    // aged from the date of service
    Remainder,   // aged from the first statement date; never billed is current
};

struct Settings {
    Mode mode = Mode::Standard;
    // Printed from the statement list: open amounts net of every payment and adjustment, and the
    // insurance still pending is boxed too (remainder mode). Otherwise unapplied payments count in
    // the oldest bucket and a statement total is worked out.
    bool fromManagement = true;
    bool copayRemainder = false;
    QDate billingDate;
    QDateTime now;   // "current" for charges never billed in remainder mode
};

enum Bucket { Current = 0, Days30 = 1, Days60 = 2, Days90 = 3 };

struct Box {
    std::array<std::int64_t, 4> cents{};          // Current Due, Past Due 30/60/90 Days
    std::array<std::int64_t, 4> pendingCents{};   // Current Ins Pending, Ins Pending Past Due 30/60/90
    std::int64_t paymentCents = 0;                // payments and adjustments, summed apart
    std::int64_t totalCents = 0;                  // Statement Total (outside the statement list)

    Currency bucket(int i) const { return Currency::fromCents(cents[size_t(i)]); }
    Currency pending(int i) const { return Currency::fromCents(pendingCents[size_t(i)]); }
    Currency total() const { return Currency::fromCents(totalCents); }
    // "1" to "4": the oldest bucket that is not 0.
    QString dunningIndicator() const;
};

// Ages the rows of one guarantor (KVTRN columns: Transaction Type, Date From, Date of First
// Statement, the amount and paid columns, the insurance flags and the copayment columns).
Box age(const QList<RowData>& rows, const Settings& settings);

// Which bucket an aging date falls in for a billing date (30, 60 and 90 days, not the practice's
// aging columns).
Bucket bucketFor(const QDate& agingDate, const QDate& billingDate);

// The captions of the box, in bucket order.
const QList<QString>& captions();
const QList<QString>& pendingCaptions();

} // namespace StatementAging
