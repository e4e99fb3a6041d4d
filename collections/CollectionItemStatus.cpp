/*
 * Translates collection item statuses and responsible types to and from their one-character stored
 * codes, and statuses to display names. Each namespace's functions pass a fixed table to the
 * shared StoredCodes lookups, so these tables are the only place the stored letters and names are
 * set.
 */
#include "CollectionItemStatus.h"

#include "StoredCodes.h"

namespace {
constexpr StoredCode<CollectionItemStatus> statuses[] = {
    {CollectionItemStatus::Open, u'0', "Open"},
    {CollectionItemStatus::Resolved, u'1', "Resolved"},
    {CollectionItemStatus::Deleted, u'D', "Deleted"},
};
constexpr StoredCode<ResponsibleType> types[] = {
    {ResponsibleType::Patient, u'P', "Patient"},
    {ResponsibleType::Insurance, u'I', "Insurance"},
};
} // namespace

namespace CollectionItemStatuses {

// Each function looks the value up in the table above, so a new enumerator needs a table row here
// as well.
QString code(CollectionItemStatus status) { return StoredCodes::code(statuses, status); }
std::optional<CollectionItemStatus> fromCode(QStringView code) { return StoredCodes::fromCode(statuses, code); }
QString name(CollectionItemStatus status) { return StoredCodes::name(statuses, status); }

} // namespace CollectionItemStatuses

namespace ResponsibleTypes {

QString code(ResponsibleType type) { return StoredCodes::code(types, type); }
std::optional<ResponsibleType> fromCode(QStringView code) { return StoredCodes::fromCode(types, code); }

} // namespace ResponsibleTypes
