/*
 * Maps statement statuses and statement types to their stored one-character codes, and statuses
 * also to display names. It does the mapping both ways by handing a fixed table to the shared
 * StoredCodes lookups.
 */
#include "StatementStatus.h"

#include "StoredCodes.h"

namespace {
constexpr StoredCode<StatementStatus> statuses[] = {
    {StatementStatus::Hold, u'0', "Hold"},     {StatementStatus::ReadyToSend, u'1', "Ready to send"},
    {StatementStatus::Sent, u'2', "Sent"},     {StatementStatus::Failed, u'3', "Failed"},
    {StatementStatus::Done, u'4', "Done"},     {StatementStatus::Challenge, u'5', "Challenge"},
};
// Only code and fromCode read this table; no name lookup is offered for statement types.
constexpr StoredCode<StatementType> types[] = {
    {StatementType::Standard, u'S', "Standard"},
    {StatementType::Remainder, u'R', "Remainder"},
};
} // namespace

namespace StatementStatuses {

QString code(StatementStatus status) { return StoredCodes::code(statuses, status); }
std::optional<StatementStatus> fromCode(QStringView code) { return StoredCodes::fromCode(statuses, code); }
QString name(StatementStatus status) { return StoredCodes::name(statuses, status); }

} // namespace StatementStatuses

namespace StatementTypes {

QString code(StatementType type) { return StoredCodes::code(types, type); }
std::optional<StatementType> fromCode(QStringView code) { return StoredCodes::fromCode(types, code); }

} // namespace StatementTypes
