#pragma once

#include "RowData.h"

#include <QList>
#include <cstdint>

class QTableWidget;
class QWidget;

// The grid of a claim's transactions (and of the candidates to add): Date From, Document,
// Procedure, Amount and, with `carriers`, Ins 1..3 Resp showing the case's carrier of each position
// the charge is billed to. The entry number rides on each row's first cell.
namespace ClaimTransactionGrid {

QTableWidget* make(QWidget* parent, const char* name);
void fill(QTableWidget* grid, const QList<RowData>& rows, bool carriers);
QList<std::int64_t> selected(const QTableWidget* grid);
// The entry of the current row; 0 without one.
std::int64_t current(const QTableWidget* grid);

} // namespace ClaimTransactionGrid
