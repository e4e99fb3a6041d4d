/*
 * Builds, fills and reads the read-only, whole-row-selecting grid of claim transactions. fill
 * rebuilds headers and rows from RowData and stores each row's Entry Number on the first cell
 * under Qt::UserRole. selected and current read that value back, so they depend on fill having set
 * column 0.
 */
#include "ClaimTransactionGrid.h"

#include "Dates.h"
#include "Formats.h"

#include <QHeaderView>
#include <QTableWidget>

namespace ClaimTransactionGrid {

QTableWidget* make(QWidget* parent, const char* name)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void fill(QTableWidget* grid, const QList<RowData>& rows, bool carriers)
{
    QStringList headers{QStringLiteral("Date From"), QStringLiteral("Document"), QStringLiteral("Procedure"), QStringLiteral("Amount")};
    if (carriers)
        headers << QStringLiteral("Ins 1 Resp") << QStringLiteral("Ins 2 Resp") << QStringLiteral("Ins 3 Resp");
    // Drops the old items and headers before the new column and row counts are set.
    grid->clear();
    grid->setColumnCount(headers.size());
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const RowData& r = rows[i];
        const QDate from = r.date(QStringLiteral("Date From"));
        QStringList cells{from.isValid() ? formatMdy(from) : QString(), r.text(QStringLiteral("Document Number")),
                          r.text(QStringLiteral("Procedure Code")), formatNumber(u"#,##0.00", r.money(QStringLiteral("Amount")))};
        // A carrier cell shows the carrier only when that position is responsible for the charge,
        // and is blank otherwise.
        for (int p = 1; carriers && p <= 3; ++p)
            cells << (r.flag(QStringLiteral("Insurance %1 Responsible").arg(p)) ? r.text(QStringLiteral("Carrier %1").arg(p)) : QString());
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Column 3 is Amount.
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Entry Number goes on column 0 only.
            if (c == 0)
                item->setData(Qt::UserRole, qlonglong(r.integer(QStringLiteral("Entry Number"))));
            grid->setItem(i, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

QList<std::int64_t> selected(const QTableWidget* grid)
{
    QList<std::int64_t> out;
    // Walks rows top to bottom, so entries come in grid order, not in the order they were clicked;
    // a row with no first cell is skipped.
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0) && grid->item(i, 0)->isSelected())
            out << grid->item(i, 0)->data(Qt::UserRole).toLongLong();
    return out;
}

std::int64_t current(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    // No current row (-1) or no first cell gives 0.
    return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(Qt::UserRole).toLongLong() : 0;
}

} // namespace ClaimTransactionGrid
