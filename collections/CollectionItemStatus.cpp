#include "CollectionItemStatus.h"

namespace CollectionItemStatuses {

QString code(CollectionItemStatus status)
{
    switch (status) {
    case CollectionItemStatus::Open: return QStringLiteral("0");
    case CollectionItemStatus::Resolved: return QStringLiteral("1");
    case CollectionItemStatus::Deleted: return QStringLiteral("D");
    }
    return {};
}

std::optional<CollectionItemStatus> fromCode(QStringView code)
{
    code = code.trimmed();
    if (code == u"0")
        return CollectionItemStatus::Open;
    if (code == u"1")
        return CollectionItemStatus::Resolved;
    if (code == u"D")
        return CollectionItemStatus::Deleted;
    return std::nullopt;
}

QString name(CollectionItemStatus status)
{
    switch (status) {
    case CollectionItemStatus::Open: return QStringLiteral("Open");
    case CollectionItemStatus::Resolved: return QStringLiteral("Resolved");
    case CollectionItemStatus::Deleted: return QStringLiteral("Deleted");
    }
    return {};
}

} // namespace CollectionItemStatuses

namespace ResponsibleTypes {

QString code(ResponsibleType type)
{
    return type == ResponsibleType::Insurance ? QStringLiteral("I") : QStringLiteral("P");
}

std::optional<ResponsibleType> fromCode(QStringView code)
{
    code = code.trimmed();
    if (code == u"P")
        return ResponsibleType::Patient;
    if (code == u"I")
        return ResponsibleType::Insurance;
    return std::nullopt;
}

} // namespace ResponsibleTypes
