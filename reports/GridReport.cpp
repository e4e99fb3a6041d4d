/*
 * Turns any item model into a report: the orientation follows the column count, optional text
 * lines go above the table, each model column becomes a text column weighted by its longest cell,
 * and every row is copied as display text.
 */
#include "GridReport.h"

#include "PatientLedgerReport.h"
#include "ReportBuilder.h"

#include <QAbstractItemModel>
#include <algorithm>

using namespace Report;

namespace GridReport {

Document document(Session& session, const QString& title, const QAbstractItemModel& model, const QStringList& lines)
{
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    ReportBuilder b(title);
    // Grids with more than six columns print in landscape.
    if (columns > 6)
        b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, session, title, {});
    for (const QString& line : lines)
        b.text(line);
    if (!lines.isEmpty())
        b.spacer();

    TableBuilder& t = b.table();
    for (int c = 0; c < columns; ++c) {
        const QString heading = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // A wide grid shares the page by what its cells hold: a long heading over short values
        // ("EDI Receiver 1" over blanks) is what gets cut, not the values.
        qsizetype widest = rows > 0 ? 4 : std::max<qsizetype>(heading.size(), 4);
        // A column aligns right only when every non-empty cell is right-aligned in the model.
        // Empty cells are ignored, and a grid with no rows aligns left.
        bool right = rows > 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex at = model.index(r, c);
            const QString text = model.data(at, Qt::DisplayRole).toString();
            widest = std::max(widest, text.size());
            if (!text.isEmpty() && !(Qt::Alignment(model.data(at, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight))
                right = false;
        }
        t.column(heading, ColumnType::Text, double(std::min<qsizetype>(widest, 40)));
        if (right)
            t.align(Align::Right);
    }
    for (int r = 0; r < rows; ++r) {
        QList<Cell> cells;
        for (int c = 0; c < columns; ++c)
            cells << Cell(model.data(model.index(r, c), Qt::DisplayRole).toString());
        t.row(cells);
    }
    t.emptyText(QStringLiteral("There is no data for this report."));
    return b.build();
}

} // namespace GridReport
