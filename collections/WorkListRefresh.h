#pragma once

#include "BatchRun.h"

#include <QDateTime>
#include <QString>

class BatchProgress;
class Session;

// The balance refresh of the collection list, run when the list opens and on a timer: the open
// items of the people whose charges changed since the last refresh take their balances again
// (a guarantor's item the patient's remainder, a carrier's item what the carrier still owes on the
// claim), and the practice notes the server's time of this refresh in WL_Last_Update.
namespace WorkListRefresh {

inline const QString ProgressCaption = QStringLiteral("Updating Collection List Balances.");
inline const QString UpdatedMessage = QStringLiteral(
    "New payments/adjustments were applied to patient accounts. \rBalances have been recalculated and updated.");
inline const QString NothingMessage = QStringLiteral(
    "No new payments/adjustments were applied to patient accounts. \rNo balances were recalculated.");

struct Result {
    bool changes = false;     // some charge changed since the last refresh
    int charts = 0;           // charts whose open items were refreshed
    QDateTime stamp;          // the server time stored in WL_Last_Update (invalid when aborted)
    BatchRun::Outcome outcome;
};

// `report`: show the message that tells whether balances were recalculated. An aborted or failed
// run leaves WL_Last_Update as it was, so the next refresh goes over the same charts again.
Result run(Session& session, BatchProgress& progress, bool report);

} // namespace WorkListRefresh
