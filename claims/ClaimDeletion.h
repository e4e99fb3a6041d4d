#pragma once

#include "BatchRun.h"
#include "ClaimCreation.h"

#include <QList>
#include <QString>
#include <cstdint>

class BatchProgress;
class Session;

// Deleting claims from the claim list: each claim is one unit that makes its transactions
// unbilled again, queues a claim update for every payer position that was sent, hands the claim to
// the event rules and deletes it. An abort or a failure never leaves a claim half deleted.
namespace ClaimDeletion {

// The Yes/No question before deleting one claim or several.
QString confirmText(qsizetype count);

struct Result {
    QList<std::int64_t> deleted;
    std::int64_t released = 0;       // transactions made unbilled
    BatchRun::Outcome outcome;
};

// Claims no longer on file are passed over.
Result remove(Session& session, ClaimCreation::Mode mode, const QList<std::int64_t>& claims, BatchProgress& progress);

} // namespace ClaimDeletion
