#pragma once

#include "RowData.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
class Statement;

// Reads the posting rules need: single rows by key, sums, and the column expressions that let a
// WHERE clause use the table's indexes on either engine.
namespace TransactionLookup {

// The expression the layer indexes `column` of `table` by (the key of a one-column index tag),
// so that "expression = ?" is answered from the index.
QString keyColumn(Connection& c, const QString& table, const QString& column, bool upper = false);

// KVPRO by code (PRIMARY is UPPER(Code 1)); nullopt for a blank or unknown code.
std::optional<RowData> findCode(Connection& c, const QString& code);
// KVCAS by Case Number.
std::optional<RowData> findCase(Connection& c, std::int64_t caseNumber);
// KVPAT by chart number.
std::optional<RowData> findPatient(Connection& c, const QString& chart);
// KVTRN by Entry Number; a temporary number (not saved yet) is never looked up.
std::optional<RowData> findTransaction(Connection& c, std::int64_t entryNumber);

// Every row of a statement in the program's dialect, as RowData.
QList<RowData> selectRows(Connection& c, const QString& sql, const QList<Value>& params = {});
std::optional<RowData> selectOne(Connection& c, const QString& sql, const QList<Value>& params = {});

// Runs a statement prepared once per connection and answers its first column of the first row
// (null when there is no row). For the aggregates that run after every save.
Value cachedScalar(Connection& c, const QString& sql, const QList<Value>& params);

} // namespace TransactionLookup
