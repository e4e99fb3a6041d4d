#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The Status of a collection list item (KVWRK) and its stored code: created Open, then Resolved or
// Deleted, reopened by a status change, gone only when a Deleted item is purged.
enum class CollectionItemStatus {
    Open,       // "0"
    Resolved,   // "1"
    Deleted,    // "D"
};

// Who is responsible for an item: the guarantor ("P") or an insurance carrier ("I").
enum class ResponsibleType {
    Patient,     // "P"
    Insurance,   // "I"
};

namespace CollectionItemStatuses {
QString code(CollectionItemStatus status);
// nullopt for a code that is not an item status.
std::optional<CollectionItemStatus> fromCode(QStringView code);
// "Open", "Resolved", "Deleted".
QString name(CollectionItemStatus status);
} // namespace CollectionItemStatuses

namespace ResponsibleTypes {
QString code(ResponsibleType type);
std::optional<ResponsibleType> fromCode(QStringView code);
} // namespace ResponsibleTypes
