/*
 * Reads one row by key from KVPRO, KVCAS, KVPAT or KVTRN through RowQueries::cachedOne, with
 * keyColumn naming the key column. Text keys are trimmed and uppercased first, and a blank key
 * returns nullopt without a query. Transaction numbers that are not positive, or are temporary,
 * are never queried either.
 */
#include "TransactionLookup.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TransactionTypes.h"

namespace TransactionLookup {

using RowQueries::keyColumn;
// Posting looks these up for every line it writes: each statement is prepared once per connection.
using RowQueries::cachedOne;

std::optional<RowData> findCode(Connection& c, const QString& code)
{
    // Trimming and uppercasing make " ab " and "AB" the same lookup.
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return cachedOne(c, QStringLiteral("SELECT * FROM KVPRO WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVPRO"), QStringLiteral("Code 1"), true)),
                     {key});
}

std::optional<RowData> findCase(Connection& c, std::int64_t caseNumber)
{
    // The case number goes to the query as given; zero and negative values are not filtered here.
    return cachedOne(c, QStringLiteral("SELECT * FROM KVCAS WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Case Number"))),
                     {caseNumber});
}

std::optional<RowData> findPatient(Connection& c, const QString& chart)
{
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return cachedOne(c, QStringLiteral("SELECT * FROM KVPAT WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                     {key});
}

std::optional<RowData> findTransaction(Connection& c, std::int64_t entry)
{
    if (entry <= 0 || EntryNumbers::isTemporary(entry))
        return std::nullopt;
    return cachedOne(c, QStringLiteral("SELECT * FROM KVTRN WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Entry Number"))),
                     {entry});
}

} // namespace TransactionLookup
