#pragma once

#include "ReportDocument.h"

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class Session;

// "Print Grid" of a window: the grid as it is shown (its column titles, its rows in their order,
// the texts of its cells) as a report, so every grid prints the same way. Columns whose cells the
// grid aligns right print aligned right; the column widths follow the longest text of each.
namespace GridReport {

Report::Document document(Session& session, const QString& title, const QAbstractItemModel& model,
                          const QStringList& lines = {});

} // namespace GridReport
