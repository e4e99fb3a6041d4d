#pragma once

#include "BatchRun.h"
#include "ClaimCreation.h"
#include "ClaimStatus.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class BatchProgress;
class Session;

// "Change Claim Status/Billing Method": moves the status and/or billing method of one payer
// position (or all three) of a batch's claims or of the selected ones. Each claim is a unit of its
// own: a claim another workstation holds is reported with the engine's lock message and left as it
// was, and the others are changed.
struct ClaimStatusChange {
    enum class Scope { Batch, Selected };
    Scope scope = Scope::Selected;
    std::int64_t batch = 0;                  // Batch: the batch number of the concerned positions
    QList<std::int64_t> selected;            // Selected: the claims
    int position = 0;                        // 1..3, or 0 for All
    bool anyFromStatus = false;              // "Any status type"
    std::optional<ClaimStatus> fromStatus, toStatus;
    std::optional<QString> fromMethod, toMethod;   // "P" or "E"

    // The dialog's refusals; nullopt when the change can be made.
    std::optional<QString> check() const;

    struct Result {
        QList<std::int64_t> changed;      // claims with at least one position changed
        QList<std::int64_t> challenged;   // claims set to Challenge in some position
        BatchRun::Outcome outcome;        // failures (a locked claim) are noted and the run goes on
    };
    Result apply(Session& session, ClaimCreation::Mode mode, BatchProgress& progress) const;
};
