#pragma once

#include "Currency.h"
#include "RowData.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class Connection;

// One application of a payment (or adjustment) to a charge: a KVPAX row, or a row of the entry
// window that mirrors one (or is not saved yet, with temporary entry numbers).
struct ApplicationRow {
    std::int64_t paymentReference = 0;
    std::int64_t chargeReference = 0;
    Currency paymentAmount;      // with the payment's sign: negative for a payment
    QString whoPaid;             // "1", "2", "3", "G", "A"; blank for an adjustment
    std::int64_t depositId = 0;
    bool deleted = false;        // marked for removal at the next save (window rows only)

    bool operator==(const ApplicationRow&) const = default;
};

namespace Applications {

// Stored KVPAX rows of a charge or of a payment, in primary-key order. Temporary numbers have none.
QList<ApplicationRow> ofCharge(Connection& c, std::int64_t chargeEntry);
QList<ApplicationRow> ofPayment(Connection& c, std::int64_t paymentEntry);

// When an unsaved row is appended and gets its real entry number, the unsaved application rows
// that refer to its temporary number are rewritten to the real one.
void renumber(QList<ApplicationRow>& rows, std::int64_t temporaryEntry, std::int64_t realEntry);

// Writes the window's application rows to KVPAX: a row found by (payment, charge) is deleted when
// marked deleted, else given the row's payer, amount and deposit; a row not found is appended
// unless marked deleted. One unit.
void store(Connection& c, const QList<ApplicationRow>& rows);

// The paid columns of a charge as sums of its applications by payer.
struct PaidSums {
    Currency insurance1, insurance2, insurance3, guarantor, attorney, adjustment;
};
// Sums by Who Paid: "1", "2", "3", "G", "A"; blank goes to the adjustment sum; other letters are
// ignored. Rows marked deleted do not count.
PaidSums sumByPayer(const QList<ApplicationRow>& rows);
// Writes the sums into a charge row (Insurance n / Guarantor / Attorney Amount Paid, Adjustment Amount).
void writePaidSums(RowData& charge, const PaidSums& sums);

// Rebuilds a saved charge's paid columns from its KVPAX rows and posts it (after a save, for every
// charge an application touched). Nothing happens for a charge that is not in KVTRN.
void recomputeCharge(Connection& c, std::int64_t chargeEntry);
// Unapplied Amount of a saved payment: Amount minus what its KVPAX rows apply; always 0 for a
// deductible. Posted only when it changes.
void recomputeUnapplied(Connection& c, std::int64_t paymentEntry);
// The same for many saved rows at once, after a save: the charges' paid columns as the sums of
// their KVPAX rows by payer, and the payments' Unapplied Amount, read in blocks and posted only
// where they differ (or are null).
void recomputeTouched(Connection& c, const QList<std::int64_t>& charges, const QList<std::int64_t>& payments);

// The entry window's charge row with this entry number (marked edited by the window), or nullptr
// when the window does not hold it.
using WindowCharge = std::function<RowData*(std::int64_t entryNumber)>;

// Takes one application back off its charge: the amounts paid, paid flags, Guarantor Paid and the
// copay columns, as the removal of a payment's applications does for each of its rows.
// `windowRow`: the charge is a row of the entry window (an adjustment then leaves Adjustment Amount
// to the recomputation after the save).
void takeBack(RowData& charge, const ApplicationRow& row, QStringView paymentType, bool windowRow);

// Removes every KVPAX row of a saved payment (deleted, or its type or payer changed), in primary-
// key order, taking each back off its charge: the window's row when it holds the charge, else the
// KVTRN row (posted). A row whose charge is found nowhere is just deleted. One unit; answers the
// entry numbers of the charges changed.
QList<std::int64_t> removePaymentApplications(Connection& c, const RowData& payment,
                                              const WindowCharge& window = {});

} // namespace Applications
