#pragma once

#include "RowData.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
class Statement;

// Single rows by key that the posting rules read (the generic reads are RowQueries).
namespace TransactionLookup {

// KVPRO by code (PRIMARY is UPPER(Code 1)); nullopt for a blank or unknown code.
std::optional<RowData> findCode(Connection& c, const QString& code);
// KVCAS by Case Number.
std::optional<RowData> findCase(Connection& c, std::int64_t caseNumber);
// KVPAT by chart number.
std::optional<RowData> findPatient(Connection& c, const QString& chart);
// KVTRN by Entry Number; a temporary number (not saved yet) is never looked up.
std::optional<RowData> findTransaction(Connection& c, std::int64_t entryNumber);

} // namespace TransactionLookup
