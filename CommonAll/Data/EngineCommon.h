#pragma once

// Helpers shared by the two engine implementations (private to CommonAll/Data).

#include "TableDef.h"
#include "Value.h"

#include <QString>
#include <cstdint>

namespace engine_detail {

// Fast fixed-format parsers for what the engines hand back; an unexpected text gives a null value.
QDate parseIsoDate(const char* s, int len);
QTime parseIsoTime(const char* s, int len);
QDateTime parseIsoTimestamp(const char* s, int len);

QString formatDate(QDate d);
QString formatTime(QTime t);
QString formatTimestamp(const QDateTime& dt);

// A constant as an SQL literal (used only for column defaults in DDL).
QString literalSql(const Value& v, FieldType type, bool booleanWords);

// The 64-bit key of a record lock: the table name hashed into the high half, the row id below.
std::int64_t recordLockKey(const QString& scope, const QString& table, std::int64_t rowid);

} // namespace engine_detail
