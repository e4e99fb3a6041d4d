#pragma once

#include "Applications.h"
#include "RowData.h"
#include "TableDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

class Connection;
class Statement;
class TcpTable;

// Small rules shared by the transaction entry window and its payment application dialog.
namespace EntryRules {

// The number the window's rows and application rows refer to a line by: its entry number, or the
// temporary number while it is not saved.
std::int64_t entryOf(const RowData& row);

// Who Paid of the applications of a line: the line's payer for a payment, blank for anything else
// (an adjustment applied to a charge).
QString applicationPayer(const QString& type, const QString& whoPaid);
// The charge column an application of this payer adds to (Adjustment Amount for a blank payer).
QString paidColumnOf(const QString& applicationPayer);

// Diagnosis columns n = 1..8 of a transaction line (1 to 4 and 5 to 8 are named differently).
QString diagnosisCodeColumn(int n);
QString diagnosisPointerColumn(int n);
QString diagnosisDescriptionColumn(int n);
// 1..8 when `column` is a diagnosis code column, else 0.
int diagnosisNumber(const QString& column);
// Description of a diagnosis code (KVDIA), cut to the width a transaction keeps; empty when unknown.
QString diagnosisDescription(Connection& c, const QString& code);

// The four modifiers of a line joined with blanks.
QString joinedModifiers(const RowData& row);
// "Last, First M" of a patient row.
QString personName(const RowData& patient);

inline std::span<const ApplicationRow> windowApplications(const QList<ApplicationRow>& rows)
{
    return {rows.constData(), std::size_t(rows.size())};
}

// Stable sort by one column (nulls first, text without regard to case), then by entry number.
void sortRows(QList<RowData>& rows, const QString& column, bool descending);

// Reads rows of one table into RowData quickly: every row starts as a copy of one blank row that
// already has all the table's columns (with their defaults) and the extra working columns, so
// filling it moves values only.
class RowReader
{
public:
    RowReader(Connection& c, const QString& table, const QStringList& extraColumns);
    // "[Chart Number], [Case Number], ...": every column of the table in its order.
    const QString& selectList() const { return m_select; }
    // Every column with its default (null when none), the extra columns null. Rows read and rows
    // copied from it keep its column positions.
    const RowData& blank() const { return m_blank; }
    int position(const QString& column) const { return m_blank.position(column); }
    // The current row of a statement selecting selectList().
    RowData read(Statement& st) const;
    // Writes a row read or copied from blank() into the table's edit or insert buffer, column by
    // column position; the auto-increment column and Date Modified are the table's own.
    void write(const RowData& row, TcpTable& table) const;

private:
    QList<FieldType> m_types;
    int m_autoInc = -1;
    int m_dateModified = -1;
    QStringList m_keys;
    QString m_select;
    RowData m_blank;
};

} // namespace EntryRules
