#pragma once

#include "ReportDocument.h"
#include "WorkList.h"

class Session;

// Print List: the items the collection list shows (its filter and user restriction), in item
// order, with their balances and the total.
namespace WorkListReport {

inline const QString Title = QStringLiteral("Collection List");
inline const QString EmptyText = QStringLiteral("No collection list items match the list's filter.");

Report::Document document(Session& session, WorkList& list, int sliceRows = 1000);

} // namespace WorkListReport
