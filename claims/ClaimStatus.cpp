/*
 * Maps each ClaimStatus to its stored one-character code and display name through one table, so
 * code, fromCode and name all read the same entries. column builds the per-position status column
 * name.
 */
#include "ClaimStatus.h"

#include "StoredCodes.h"

namespace {
// One row per status: enum value, stored code, display name.
constexpr StoredCode<ClaimStatus> statuses[] = {
    {ClaimStatus::Hold, u'0', "Hold"},          {ClaimStatus::ReadyToSend, u'1', "Ready To Send"},
    {ClaimStatus::Sent, u'2', "Sent"},          {ClaimStatus::Rejected, u'3', "Rejected"},
    {ClaimStatus::Challenge, u'4', "Challenge"}, {ClaimStatus::Alert, u'5', "Alert"},
    {ClaimStatus::Done, u'6', "Done"},          {ClaimStatus::Pending, u'7', "Pending"},
};
} // namespace

namespace ClaimStatuses {

QString code(ClaimStatus status) { return StoredCodes::code(statuses, status); }
std::optional<ClaimStatus> fromCode(QStringView code) { return StoredCodes::fromCode(statuses, code); }
QString name(ClaimStatus status) { return StoredCodes::name(statuses, status); }
// The position is not range-checked; column(4) gives "Claim Status 4".
QString column(int position) { return QStringLiteral("Claim Status %1").arg(position); }

} // namespace ClaimStatuses
