#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
class MessageBoxes;

// The statement completion check: a statement whose bound transactions are paid off becomes Done
// ("4"), and a Done statement whose balance comes back returns to Sent ("2", when it has been billed)
// or Ready to Send ("1"). Called after payments, adjustments, write-offs and deletions, and after a
// saved change to a charge that is on a statement.
namespace StatementCompletion {

struct Result {
    bool changed = false;
    QString oldStatus, newStatus;
    QString message;      // empty when nothing changed
};

// Sums the remainders of every KVTRN row bound to the statement (rounding after each addition);
// stores the new status when there is one and, when `showMessage`, tells the user (information).
// `today` goes into the Done message. A statement number that is not in KVSTA changes nothing.
// A statement that is not Done also gets its Remainder Balance recomputed (by the practice's
// Copay_Remainder option: `copayRemainder`, read from the options when not given).
Result check(Connection& c, std::int64_t statementNumber, bool showMessage, MessageBoxes& boxes, const QDate& today,
             std::optional<bool> copayRemainder = std::nullopt);

// After a saved charge that is on a statement (Statement Number not 0) was changed: the check, with
// its message shown.
Result afterChargeChanged(Connection& c, std::int64_t statementNumber, MessageBoxes& boxes, const QDate& today);

// "Statement number:  " + n + " has been marked \"done\" on " + date + "."
QString doneMessage(std::int64_t statementNumber, const QDate& today);
// "Statement Number " + n + " Done status has been changed to " + "Sent" / "Ready to Send" + "."
QString reopenedMessage(std::int64_t statementNumber, bool billed);

} // namespace StatementCompletion
